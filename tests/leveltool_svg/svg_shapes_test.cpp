// Straight-edged elements, transforms, clones and what is not painted, as
// the reader hands them to the ground builder.

#include <gtest/gtest.h>

#include "svg_test_util.h"

namespace {

using leveltool::Point;
using leveltool::Ring;
using svgtest::onlyOuter;
using svgtest::parseBody;
using svgtest::ringIs;

// The points in outer stand in drawing order from the first one drawn, as ringIs compares index by
// index; the same shape begun at another vertex fails.
struct ElementCase {
    const char* name;
    const char* body;
    std::vector<Point> outer;
};

// In the compact path a sign or a second point ends a number, so M-1-2L.5.5 1e1,0 reads as
// (-1,-2), (0.5,0.5) and, by an implicit lineto, (10,0). A last point equal to the first is
// dropped, so no expected outline repeats its start.
TEST(SvgElements, EachKindGivesTheDrawnOutline) {
    const ElementCase cases[] = {
        {"polygon", "<polygon points='0,0 10,0 10,10'/>", {{0, 0}, {10, 0}, {10, 10}}},
        {"polyline is filled as closed, its repeated end dropped", "<polyline points='0 0 10 0 10 10 0 0'/>",
         {{0, 0}, {10, 0}, {10, 10}}},
        {"rect", "<rect x='1' y='2' width='3' height='4'/>", {{1, 2}, {4, 2}, {4, 6}, {1, 6}}},
        {"rect in px, defaults of x and y", "<rect width='3px' height='4'/>", {{0, 0}, {3, 0}, {3, 4}, {0, 4}}},
        {"svg: prefix", "<svg:polygon points='0,0 10,0 10,10'/>", {{0, 0}, {10, 0}, {10, 10}}},
        {"path absolute M L H V Z", "<path d='M0 0 L10 0 H20 V10 Z'/>", {{0, 0}, {10, 0}, {20, 0}, {20, 10}}},
        {"path relative m l h v z", "<path d='m5 5 l10 0 h5 v10 z'/>", {{5, 5}, {15, 5}, {20, 5}, {20, 15}}},
        {"implicit lineto after M", "<path d='M0 0 10 0 10 10'/>", {{0, 0}, {10, 0}, {10, 10}}},
        {"implicit relative lineto after m", "<path d='m1 1 10 0 0 10'/>", {{1, 1}, {11, 1}, {11, 11}}},
        {"repeated H and v", "<path d='M0 0 H5 10 v3 4'/>", {{0, 0}, {5, 0}, {10, 0}, {10, 3}, {10, 7}}},
        {"compact numbers", "<path d='M-1-2L.5.5 1e1,0'/>", {{-1, -2}, {0.5, 0.5}, {10, 0}}},
        {"exponents and signs", "<path d='M+1E+1 0 L2e-1-3 L0 5.E1'/>", {{10, 0}, {0.2, -3}, {0, 50}}},
        {"consecutive duplicates dropped", "<path d='M0 0 L0 0 10 0 10 0 10 10 0 0 Z'/>",
         {{0, 0}, {10, 0}, {10, 10}}},
        {"open path is filled as closed", "<path d='M0 0 L10 0 L10 10'/>", {{0, 0}, {10, 0}, {10, 10}}},
    };
    for (const ElementCase& c : cases) {
        // The checks inside onlyOuter know nothing of the case; the trace puts its name into their
        // failures.
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(ringIs(onlyOuter(c.body), c.outer));
    }
}

// Z puts the current point back at the subpath's start, (0,0). With no moveto after it, l0 -10 and
// l-10 0 open a second ring from there. Measured from the last drawn point (10,10), that ring
// would be (10,10), (10,0), (0,0).
TEST(SvgElements, DrawingAfterCloseStartsAtTheSubpathStart) {
    auto r = parseBody("<path d='M0 0 L10 0 L10 10 Z l0 -10 l-10 0'/>");
    ASSERT_TRUE(r.errors.empty());
    ASSERT_EQ(r.paints.size(), 1u);
    ASSERT_EQ(r.paints[0].fill.size(), 2u);
    EXPECT_TRUE(ringIs(r.paints[0].fill[1], {{0, 0}, {0, -10}, {-10, -10}}));
}

// The number counts elements of one kind, those with an id included, so the second path is #2. Its
// line comes from the newline in the body, as parseBody's wrapper adds none.
TEST(SvgElements, ShapesAreNamedByIdOrByKindAndPosition) {
    auto r = parseBody("<path id='ridge' d='M0 0 L10 0 L10 10'/>\n<path d='M0 0 L10 0 L10 10'/>");
    ASSERT_EQ(r.paints.size(), 2u);
    EXPECT_EQ(r.paints[0].origin, "f.svg: path 'ridge'");
    EXPECT_EQ(r.paints[1].origin, "f.svg: path #2 (line 2)");
}

struct TransformCase {
    const char* transform;
    std::vector<Point> outer;  // of the triangle (0,0) (10,0) (0,10)
};

// In a list the rightmost transform acts first: translate(10,0) scale(2) takes the corner (10,0)
// to (20,0) and then (30,0), the other order to (20,0) and then (40,0). A single argument leaves y
// alone in translate but scales both axes in scale. The matrix gives x + 3y + 5 and 2x + 4y + 6,
// so (0,10) lands on (35,46).
TEST(SvgTransforms, GroupTransformMovesTheTriangle) {
    const TransformCase cases[] = {
        {"translate(5 7)", {{5, 7}, {15, 7}, {5, 17}}},
        {"translate(5)", {{5, 0}, {15, 0}, {5, 10}}},
        {"scale(2 3)", {{0, 0}, {20, 0}, {0, 30}}},
        {"scale(2)", {{0, 0}, {20, 0}, {0, 20}}},
        {"rotate(90)", {{0, 0}, {0, 10}, {-10, 0}}},
        {"rotate(90 10 0)", {{10, -10}, {10, 0}, {0, -10}}},
        {"matrix(1 2 3 4 5 6)", {{5, 6}, {15, 26}, {35, 46}}},
        {"skewX(45)", {{0, 0}, {10, 0}, {10, 10}}},
        {"skewY(45)", {{0, 0}, {10, 10}, {0, 10}}},
        {"translate(10,0) scale(2)", {{10, 0}, {30, 0}, {10, 20}}},
        {"scale(2),translate(10,0)", {{20, 0}, {40, 0}, {20, 20}}},
        {" rotate( 180 ) ", {{0, 0}, {-10, 0}, {0, -10}}},
    };
    for (const TransformCase& c : cases) {
        SCOPED_TRACE(c.transform);
        std::string body = std::string("<g transform='") + c.transform + "'><polygon points='0,0 10,0 0,10'/></g>";
        EXPECT_TRUE(ringIs(onlyOuter(body), c.outer));
    }
}

TEST(SvgTransforms, ComposeThroughNestedGroupsAndTheElement) {
    // The element's own transform acts first, then the inner group's, then the outer's.
    Ring outer = onlyOuter(
        "<g transform='translate(10 0)'><a><g transform='scale(2)'>"
        "<polygon transform='translate(1 1)' points='0,0 10,0 0,10'/></g></a></g>");
    // Traced for (10,0): the polygon's translate gives (11,1), the scale (22,2), the outer
    // translate (32,2).
    EXPECT_TRUE(ringIs(outer, {{12, 2}, {32, 2}, {12, 22}}));
}

// In the switch the first child whose conditions hold is drawn and the rest are dropped, so
// 'chosen' keeps the plain rect after it out. A child may set visibility back inside a hidden
// group, as 'shown' does, whereas display none takes the children with it.
TEST(SvgElements, OnlyWhatARendererPaintsIsRead) {
    auto r = parseBody(
        "<defs><polygon points='0,0 10,0 0,10'/></defs>"
        "<clipPath><rect width='5' height='5'/></clipPath>"
        "<mask><rect width='5' height='5'/></mask>"
        "<symbol><rect width='5' height='5'/></symbol>"
        "<pattern><rect width='5' height='5'/></pattern>"
        "<marker><rect width='5' height='5'/></marker>"
        "<g style='display:none'><rect width='5' height='5'/></g>"
        "<g style='fill:red; display : none'><rect width='5' height='5'/></g>"
        "<rect display='none' width='5' height='5'/>"
        "<line x1='0' y1='0' x2='10' y2='10'/><text x='0' y='0'>hi</text><image width='9' height='9'/>"
        "<rect width='5' height='5' fill='none'/><rect width='5' height='5' opacity='0'/>"
        "<rect width='5' height='5' style='fill-opacity:0'/><rect width='0' height='5'/>"
        "<path d='M0 0 L10 10'/><path d='M5 5'/><rect width='5' height='5' visibility='hidden'/>"
        "<switch><g requiredExtensions='http://example.org/x'><rect width='5' height='5'/></g>"
        "<g systemLanguage='de'><rect width='5' height='5'/></g>"
        "<g systemLanguage='fr, en-GB'><rect id='chosen' width='5' height='5'/></g>"
        "<rect width='5' height='5'/></switch>"
        "<g visibility='hidden'><rect id='shown' visibility='visible' width='5' height='5'/></g>"
        "<g style='display:inline'><rect id='ground' width='5' height='5'/></g>");
    EXPECT_TRUE(r.errors.empty());
    std::vector<std::string> origins;
    for (const auto& p : r.paints) origins.push_back(p.origin);
    // A shape painted by mistake turns up here under its kind and position, as the ones meant to
    // stay out have no id.
    EXPECT_EQ(origins, (std::vector<std::string>{"f.svg: rect 'chosen'", "f.svg: rect 'shown'", "f.svg: rect 'ground'"}));
}

// Paints come in document order: box through the first use, grp through the second, which names a
// target further on, then grp's own polygon, then sym through the third. Being in defs, box and
// sym appear only through their uses.
TEST(SvgClones, UseDrawsItsTargetAgainMovedByXAndY) {
    auto r = parseBody(
        "<defs><rect id='box' width='10' height='10' transform='translate(1 0)'/>"
        "<symbol id='sym'><polygon points='0,0 1,0 0,1'/></symbol></defs>"
        "<g transform='scale(2)'><use id='u' href='#box' x='5' transform='translate(0 3)'/></g>"
        "<use xlink:href='#grp' x='100' y='1'/><g id='grp'><polygon points='0,0 10,0 0,10'/></g>"
        "<use href='#sym' x='7'/>");
    ASSERT_TRUE(r.errors.empty()) << r.errors[0].where << ": " << r.errors[0].what;
    // In the first paint the corner (0,0) goes to (1,0) by the rect's transform, (6,0) by x, (6,3)
    // by the use's transform and (12,6) by the outer scale.
    ASSERT_EQ(r.paints.size(), 4u);
    // The use's transform, then its x and y, then the target's own transform.
    EXPECT_TRUE(ringIs(r.paints[0].fill[0], {{12, 6}, {32, 6}, {32, 26}, {12, 26}}));
    EXPECT_EQ(r.paints[0].origin, "f.svg: rect 'box' in use 'u'");
    EXPECT_TRUE(ringIs(r.paints[1].fill[0], {{100, 1}, {110, 1}, {100, 11}}));
    // The polygon inside the symbol comes earlier in the document, so this one is #2.
    EXPECT_EQ(r.paints[1].origin, "f.svg: polygon #2 (line 1) in use #2 (line 1)");
    EXPECT_TRUE(ringIs(r.paints[2].fill[0], {{0, 0}, {10, 0}, {0, 10}}));
    EXPECT_TRUE(ringIs(r.paints[3].fill[0], {{7, 0}, {8, 0}, {7, 1}}));
}

}  // namespace
