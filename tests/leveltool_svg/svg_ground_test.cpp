// The ground a drawing builds: what a renderer paints, measured by the area
// the level's triangles cover and by which points they cover.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "tools/level/level_file.h"
#include "tools/level/svg_ground.h"

namespace {

using leveltool::CompiledLevel;

// The other options keep their defaults. With simplify left at 0 a drawing over the triangle cap
// is an error, which the tests of the cap rely on.
CompiledLevel build(const std::string& svg, double simplify = 0) {
    leveltool::SvgBuildOptions options;
    options.simplify = simplify;
    return leveltool::compileSvg(svg, "f.svg", options);
}

// The root has no width, height or viewBox, so one unit in a body is one world unit and the
// expected areas can be worked out from the numbers in the path.
std::string inSvg(const std::string& body) { return "<svg xmlns='http://www.w3.org/2000/svg'>" + body + "</svg>"; }

// A triangle is six file units, x and y of each corner in turn, and levelScale turns them into
// world units. The area is half the cross product of two sides, with the sign dropped so that
// either winding counts. A right triangle with two world sides of 90 gives 8100 / 2 = 4050, half
// of the usual test square.
double worldArea(const FileTriangle& t) {
    const double k = levelScale;
    return std::fabs((t[2] - t[0]) * k * (t[5] - t[1]) * k - (t[3] - t[1]) * k * (t[4] - t[0]) * k) / 2;
}

// Overlaps are counted twice here, so triangles lying on each other make the total too large
// instead of going unnoticed.
double totalArea(const CompiledLevel& level) {
    double sum = 0;
    for (const FileTriangle& t : level.triangles) sum += worldArea(t);
    return sum;
}

// How many triangles hold the world point (nudged off round numbers) inside: 1 for ground,
// 0 for none; never 2, since the ground is one union.
int coverCount(const CompiledLevel& level, double x, double y) {
    // A point is inside when it lies on the same side of the three edges. The corners are scaled
    // to world units first, so the point needs no conversion.
    const double k = levelScale;
    x += 0.0123;  // off the edges that run through round points
    y += 0.0371;
    int count = 0;
    for (const FileTriangle& t : level.triangles) {
        int positive = 0, negative = 0;
        for (int e = 0; e < 3; ++e) {
            // The next corner, with 2 wrapping round to 0 to close the triangle.
            const int f = (e + 1) % 3;
            // The cross product of the edge from e to f with the line from e to the point; its
            // sign tells the side. For the triangle (0,0), (90,0), (90,90) and the point (60,30),
            // nudged, it is about 2703, 2699 and 2698: three positives, so inside.
            const double c = (t[2 * f] * k - t[2 * e] * k) * (y - t[2 * e + 1] * k) -
                             (t[2 * f + 1] * k - t[2 * e + 1] * k) * (x - t[2 * e] * k);
            // A point exactly on an edge gives 0 and adds to neither count, so it is inside
            // neither of two triangles sharing that edge. The nudge above keeps test points away
            // from this.
            positive += c > 0;
            negative += c < 0;
        }
        // Three of either sign will do, so the winding of the file's triangles does not matter.
        count += positive == 3 || negative == 3;
    }
    return count;
}

// The result is empty when there are no errors, so it can be put in a failure message or searched
// without a check first.
std::string firstError(const CompiledLevel& level) {
    return level.errors.empty() ? "" : level.errors[0].where + ": " + level.errors[0].what;
}

// One drawing with its expected ground. The body goes inside the svg element. The area is worked
// out by hand, and the points tell apart grounds that have the same area in different places.
struct GroundCase {
    const char* name;
    const char* body;
    double area;      // world units², within areaSlack
    // Straight shapes on the grid need about 1. Curves need more, since they are built as
    // polygons, and so do slanted edges whose crossings snap to file units.
    double areaSlack;
    std::vector<std::pair<double, double>> ground, empty;  // points that must be covered / not covered
};

// Squares are drawn on multiples of 3, which snap exactly to file units.
// Where rings touch, the ground grows by a few square units (see fillPieces).
void expectGround(const GroundCase& c) {
    SCOPED_TRACE(c.name);
    const CompiledLevel level = build(inSvg(c.body));
    // This returns from the helper only, so the remaining cases of the calling test still run.
    ASSERT_TRUE(level.errors.empty()) << firstError(level);
    EXPECT_NEAR(totalArea(level), c.area, c.areaSlack);
    // Exactly one triangle is asked for: 2 would mean overlapping ground, which a generous area
    // slack could hide.
    for (auto [x, y] : c.ground) EXPECT_EQ(coverCount(level, x, y), 1) << "at " << x << ", " << y;
    for (auto [x, y] : c.empty) EXPECT_EQ(coverCount(level, x, y), 0) << "at " << x << ", " << y;
}

// The same outlines appear under both fill rules where the result differs, so a change that mixes
// up the rules fails in one of the pair.
TEST(SvgGround, FillsFollowTheirFillRuleAndResolveCrossings) {
    const std::string ccwInner = "M30 30 V60 H60 V30 Z";
    // With nonzero, the four nested squares have windings 1, 2, 1 and 0 from the outside in, so
    // only the 18 by 18 middle is empty. With evenodd the rings alternate: 8100 - 5184 + 2916 -
    // 324. The bow tie crosses at (45,45) and leaves two triangles of 90 · 45 / 2 = 2025. The
    // star's two areas differ by its centre, 2477 - 1713 = 764. The rounded rect's ry of 20 is cut
    // to half its height, 15, while rx stays 40, hence the 40 · 15 in its area.
    const GroundCase cases[] = {
        {"nonzero: a same-way inner square is filled", "<path d='M0 0 H90 V90 H0 Z M30 30 H60 V60 H30 Z'/>", 8100, 1,
         {{45, 45}, {10, 10}}, {}},
        {"nonzero: an inner square drawn the other way is a hole", "<path d='M0 0 H90 V90 H0 Z M30 30 V60 H60 V30 Z'/>",
         7200, 1, {{10, 10}}, {{45, 45}}},
        {"evenodd: any inner square is a hole",
         "<path fill-rule='evenodd' d='M0 0 H90 V90 H0 Z M30 30 H60 V60 H30 Z'/>", 7200, 1, {{10, 10}}, {{45, 45}}},
        {"an island in a hole is ground again",
         "<path fill-rule='evenodd' d='M0 0 H90 V90 H0 Z M15 15 H75 V75 H15 Z M36 36 H54 V54 H36 Z'/>",
         8100 - 3600 + 324, 1, {{45, 45}, {5, 5}}, {{20, 20}}},
        {"nonzero: windings add up through nested rings (+1 +1 -1 -1: only the innermost is empty)",
         "<path d='M0 0 H90 V90 H0 Z M9 9 H81 V81 H9 Z M18 18 V72 H72 V18 Z M36 36 V54 H54 V36 Z'/>", 8100 - 324, 1,
         {{12, 12}, {25, 25}, {40, 30}}, {{45, 45}}},
        {"evenodd: islands in holes in islands, in separate elements too",
         "<path fill-rule='evenodd' d='M0 0 H90 V90 H0 Z M9 9 H81 V81 H9 Z M18 18 V72 H72 V18 Z M36 36 V54 H54 V36 Z'/>"
         "<rect x='120' width='30' height='30'/>",
         8100 - 5184 + 2916 - 324 + 900, 1, {{5, 5}, {25, 25}, {130, 10}}, {{12, 12}, {45, 45}, {100, 10}}},
        {"a bow tie crossing itself", "<path d='M0 0 L90 90 L90 0 L0 90 Z'/>", 4050, 2, {{10, 45}, {80, 45}},
         {{45, 10}, {45, 80}}},
        {"a star: nonzero fills its centre",
         "<path d='M45 0 L72 84 L0 30 L90 30 L18 84 Z'/>", 2477, 60, {{45, 45}}, {{5, 80}}},
        {"a star: evenodd leaves its centre", "<path fill-rule='evenodd' d='M45 0 L72 84 L0 30 L90 30 L18 84 Z'/>",
         1713, 40, {{45, 20}}, {{45, 45}}},
        {"overlapping elements become one ground", "<rect width='60' height='60'/><rect x='30' y='30' width='60' height='60'/>",
         3600 * 2 - 900, 1, {{45, 45}, {10, 10}, {80, 80}}, {{80, 10}}},
        {"a hole touching its outline at a corner",
         "<path fill-rule='evenodd' d='M0 0 H90 V90 H0 Z M0 45 L45 30 L45 60 Z'/>", 8100 - 675, 30, {{60, 45}}, {{30, 45}}},
        {"a figure eight touching itself", "<path d='M0 0 H30 V30 H60 V60 H30 V30 H0 Z'/>", 1800, 10, {{15, 15}, {45, 45}},
         {{45, 15}}},
        {"noise: a relative path closing just past its start",
         "<path d='m 0 0 l 90 0 l 0 90 l -90 0 l 0 -90.000000000000004 z'/>", 8100, 1, {{45, 45}}, {}},
        {"a rounded rect whose rx is more than half its height", "<rect width='90' height='30' rx='40' ry='20'/>",
         2700 - (4 - 3.14159265) * 40 * 15, 25, {{45, 15}}, {{1, 1}}},
        {"two-point paths, movetos and empty shapes paint nothing",
         "<rect width='90' height='90'/><path d='M0 200 L100 200'/><path d='M5 5'/><rect width='0' height='9'/>"
         "<ellipse rx='0' ry='3'/>",
         8100, 1, {{45, 45}}, {}},
    };
    for (const GroundCase& c : cases) expectGround(c);
}

// The width belongs to the element's own space. Under scale(3 1) a horizontal line of 30 becomes
// 90 long and stays 6 wide, while a vertical one stays 30 long and becomes 18 wide: 540 each. A
// width below one file unit is raised to it, so 0.1 gives 90 · 1.5 = 135.
TEST(SvgGround, StrokesAreBandsOfTheirWidthJoinsAndCaps) {
    // Two round caps add up to one circle of radius 6, or 36π. A round join adds a quarter circle
    // of radius 3, or 9π/4.
    const double pi = 3.14159265358979;
    // The right angle shows how joins add up. Its two bands of 60 by 6 share 3 by 3, so they cover
    // 720 - 9 = 711; a miter fills the outer 3 by 3 corner for 720, and a bevel fills half of it
    // for 715.5. The line that comes back to its start without Z has two butt ends there and lacks
    // that corner: 96 · 66 - 84 · 54 - 9 = 1791. Square caps add 6 at each end, 102 · 12 = 1224.
    const GroundCase cases[] = {
        {"a line with butt caps", "<line x1='0' y1='30' x2='90' y2='30' stroke='red' stroke-width='12'/>", 1080, 1,
         {{45, 30}}, {{93, 30}}},
        {"square caps reach half the width further",
         "<line x1='0' y1='30' x2='90' y2='30' stroke='red' stroke-width='12' stroke-linecap='square'/>", 1224, 1,
         {{93, 30}}, {{99, 30}}},
        {"round caps", "<path d='M0 30 H90' stroke='#000' stroke-width='12' stroke-linecap='round' fill='none'/>",
         1080 + pi * 36, 20, {{93, 30}}, {{-5.5, 24.5}}},
        {"an outline without fill is a frame", "<rect x='30' y='30' width='60' height='60' fill='none' stroke='black' "
                                               "stroke-width='12'/>",
         72 * 72 - 48 * 48, 1, {{30, 60}}, {{60, 60}}},
        {"fill and stroke together",
         "<rect x='30' y='30' width='60' height='60' stroke='black' stroke-width='12'/>", 72 * 72, 1, {{60, 60}}, {}},
        {"an open path is stroked open", "<path d='M0 0 H60 V60' fill='none' stroke='black' stroke-width='6'/>",
         720, 1, {{60, 30}}, {{10, 55}}},
        {"round joins cut the miter's corner",
         "<path d='M0 0 H60 V60' fill='none' stroke='black' stroke-width='6' stroke-linejoin='round'/>",
         711 + pi * 9 / 4, 4, {{60, 30}}, {{62.8, -2.8}}},
        {"a hairline is built one file unit (1.5 world units) wide, the narrowest band the grid holds",
         "<line x1='0' y1='30' x2='90' y2='30' stroke='red' stroke-width='0.1'/>", 135, 1, {{45, 30}}, {{45, 32}}},
        {"hairlines crossing each other many times still build",
         "<path d='M0 0 L90 3 L0 6 L90 9 L0 12 L90 15 L0 18 L90 21 M0 21 L90 0' fill='none' stroke='#000' "
         "stroke-width='0.2'/>",
         (7 * 90 + 92.4) * 1.5, 60, {{45, 1.5}, {45, 10.5}}, {{45, 3}}},
        {"the stroke width scales with its element",
         "<g transform='scale(2)'><line x1='0' y1='30' x2='45' y2='30' stroke='red' stroke-width='6'/></g>", 1080, 1,
         {{45, 60}}, {}},
        {"a stretching transform stretches the band only across its direction",
         "<g transform='scale(3 1)'><line x1='0' y1='30' x2='30' y2='30' stroke='red' stroke-width='6'/>"
         "<line x1='20' y1='40' x2='20' y2='70' stroke='red' stroke-width='6'/></g>",
         540 + 540, 4, {{60, 30}, {52, 55}}, {{60, 34}, {49, 55}}},
        {"past the miter limit a line turning back ends flat there, not squared out beyond the turn",
         "<path d='M0 30 H90 H30' fill='none' stroke='black' stroke-width='12'/>", 1080, 1, {{87, 30}}, {{92, 30}}},
        {"a closed outline with one corner past the miter limit keeps its whole band",
         "<path d='M0 0 L90 6 L0 12 Z' fill='none' stroke='black' stroke-width='6'/>", 990, 10,
         {{45, 3}, {0, 6}, {45, 9}}, {{92, 6}, {30, 6}}},
        {"a miter limit below 2 bevels a right angle",
         "<path d='M0 0 H60 V60' fill='none' stroke='black' stroke-width='6' stroke-miterlimit='1.2'/>", 715.5, 1,
         {{60, 30}, {61, -1}}, {{62.5, -2.5}}},
        {"an open line coming back to its start strokes its last segment",
         "<path d='M0 0 H90 V60 H0 V0' fill='none' stroke='black' stroke-width='6'/>", 1791, 1, {{0, 30}},
         {{-2, -2}}},
        {"units are read in any case",
         "<line x1='0' y1='30' x2='90' y2='30' stroke='red' style='stroke-width:6PX'/>"
         "<line x1='0' y1='60' x2='90' y2='60' stroke='red' stroke-width='6Px'/>",
         1080, 1, {{45, 32}, {45, 62}}, {}},
        {"style and inheritance choose the paint",
         "<g style='stroke:blue;stroke-width:12px;fill:none'><line x1='0' y1='30' x2='90' y2='30'/>"
         "<rect width='9' height='9' stroke='none' fill='#fff'/></g>",
         1080 + 81, 1, {{45, 30}, {4, 4}}, {}},
    };
    for (const GroundCase& c : cases) expectGround(c);
}

// The cases differ in which space the clip is measured in: that of the clipped element, or the
// unit square of its box.
TEST(SvgGround, ClipPathsBoundWhatTheyClip) {
    const double pi = 3.14159265358979;
    // The group is moved down by 30 and its clip moves with it, then right by 30 through the
    // clip's own transform. The clip spans x from 30 to 60, which leaves 30 by 30 of the band. In
    // box units, x = 0.5 on a box from 30 to 90 is 30 + 0.5 · 60 = 60, so the right half remains,
    // 30 · 90 = 2700. A reference to a missing clip is ignored: the square is painted whole and no
    // error is given.
    const GroundCase cases[] = {
        {"a circle clips a square",
         "<clipPath id='c'><circle cx='45' cy='45' r='30'/></clipPath><rect width='90' height='90' clip-path='url(#c)'/>",
         pi * 900, 70, {{45, 45}}, {{5, 5}}},
        {"on a group, in the group's user space, with the clip's own transform",
         "<clipPath id='c' transform='translate(30 0)'><rect width='30' height='90'/></clipPath>"
         "<g transform='translate(0 30)' clip-path='url(#c)'><rect width='90' height='30'/></g>",
         900, 1, {{45, 45}}, {{15, 45}, {75, 45}}},
        {"clip-rule evenodd cuts a hole",
         "<clipPath id='c'><path clip-rule='evenodd' d='M0 0 H90 V90 H0 Z M30 30 H60 V60 H30 Z'/></clipPath>"
         "<rect width='90' height='90' style='clip-path:url(#c)'/>",
         7200, 1, {{10, 10}}, {{45, 45}}},
        {"in the units of the clipped shape's box",
         "<clipPath id='c' clipPathUnits='objectBoundingBox'><rect x='0.5' width='0.5' height='1'/></clipPath>"
         "<rect x='30' width='60' height='90' clip-path='url(#c)'/>",
         2700, 1, {{75, 45}}, {{45, 45}}},
        {"a clip naming nothing clips nothing", "<rect width='90' height='90' clip-path='url(#none)'/>", 8100, 1, {}, {}},
    };
    for (const GroundCase& c : cases) expectGround(c);
}

// A mask is reduced to an area that is either let through or not, with no half-transparent ground.
// Its paints take effect in order, so a later black one takes away what an earlier white one let
// through.
TEST(SvgGround, MasksKeepWhatTheyPaintBrighterThanBlack) {
    // The stroked mask rect lets through a band from 12 to 78 outside and 18 to 72 inside, 66² -
    // 54² = 1440. In box units a width of 0.5 on a box 60 wide is 30, so 30 · 90 = 2700 remains.
    // In the case with huge numbers the path 9e14 long under a scale of 1e-13 comes out 90 long
    // with almost no width at its ends, and still adds 90 · 1.5. Where a mask names itself, only
    // the inner reference is dropped and the outer one still masks.
    const GroundCase cases[] = {
        {"a white rect lets through what it covers",
         "<mask id='m'><rect width='45' height='90' fill='white'/></mask><rect width='90' height='90' mask='url(#m)'/>",
         4050, 1, {{20, 45}}, {{70, 45}}},
        {"a gradient lets through where it is drawn, however dark its start",
         "<linearGradient id='g'><stop offset='0'/><stop offset='1' stop-color='#fff'/></linearGradient>"
         "<mask id='m'><rect width='45' height='90' fill='url(#g)'/></mask><rect width='90' height='90' mask='url(#m)'/>",
         4050, 1, {{20, 45}}, {{70, 45}}},
        {"black paint (the default fill) hides what was let through before it",
         "<mask id='m'><rect width='90' height='90' fill='#fff'/><rect width='45' height='90'/></mask>"
         "<rect width='90' height='90' mask='url(#m)'/>",
         4050, 1, {{70, 45}}, {{20, 45}}},
        {"a white stroke lets through its band, the black fill inside it hides",
         "<mask id='m'><rect x='15' y='15' width='60' height='60' fill='black' stroke='white' stroke-width='6'/></mask>"
         "<rect width='90' height='90' mask='url(#m)'/>",
         66 * 66 - 54 * 54, 1, {{15, 45}}, {{45, 45}, {5, 5}}},
        {"mask-type alpha lets through any paint, black too",
         "<mask id='m' style='mask-type:alpha'><rect width='45' height='90'/></mask>"
         "<rect width='90' height='90' mask='url(#m)'/>",
         4050, 1, {{20, 45}}, {{70, 45}}},
        {"a rectangle in user space bounds the mask",
         "<mask id='m' maskUnits='userSpaceOnUse' x='0' y='0' width='90' height='45'>"
         "<rect width='90' height='90' fill='white'/></mask><rect width='90' height='90' mask='url(#m)'/>",
         4050, 1, {{45, 20}}, {{45, 70}}},
        {"content in the masked shape's box units, on a group in its user space",
         "<mask id='m' maskContentUnits='objectBoundingBox'><rect width='0.5' height='1' fill='white'/></mask>"
         "<rect x='30' width='60' height='90' mask='url(#m)'/>"
         "<mask id='n'><rect y='30' width='30' height='30' fill='white'/></mask>"
         "<g transform='translate(0 90)' mask='url(#n)'><rect y='30' width='90' height='30'/></g>",
         2700 + 900, 1, {{45, 45}, {15, 135}}, {{75, 45}, {45, 135}}},
        {"mask and marker rectangles far past the file's range bound nothing more; a squeezed stroke is a hairline",
         "<mask id='k' maskUnits='userSpaceOnUse' x='-1e300' width='1e305'><rect width='48' height='90' "
         "fill='#fff'/></mask><rect width='90' height='90' mask='url(#k)'/>"
         "<marker id='m' markerWidth='1e300' markerHeight='1e300' orient='45'><rect width='9' height='9'/></marker>"
         "<path d='M60 6 L60 30' marker-end='url(#m)'/>"
         "<g transform='scale(1e-13 1)'><path d='M0 150 H9e14' stroke='#000' stroke-width='4' fill='none'/></g>",
         48 * 90 + 81 + 90 * 1.5, 20, {{20, 45}, {60, 33}, {80, 150.5}}, {{70, 45}}},
        {"a mask that masks its own content is dropped",
         "<mask id='m'><rect width='45' height='90' fill='white' mask='url(#m)'/></mask>"
         "<rect width='90' height='90' mask='url(#m)'/>",
         4050, 1, {{20, 45}}, {{70, 45}}},
    };
    for (const GroundCase& c : cases) expectGround(c);
}

// The marked paths mostly have two points and no stroke, so they paint nothing themselves and the
// measured area is that of the markers.
TEST(SvgGround, MarkersArePaintedAtTheVertices) {
    // The viewBox case uses the default marker size of 3, times the stroke width 6, so the box of
    // 10 maps to 18 by 18 around (30,30), and the rect reaching outside the box is cut to it. In
    // the first case the second line points down, so its marker is turned to cover x from 135 to
    // 165 below y = 60. The inherited stroke of 3 on a rect of 30 makes a frame of 33² - 27² =
    // 360; its empty middle shows that the path's red fill did not reach the content.
    const GroundCase cases[] = {
        {"marker-end at the last vertex, turned with the line",
         "<marker id='m' orient='auto' markerUnits='userSpaceOnUse' markerWidth='30' markerHeight='30' refY='15'>"
         "<rect width='30' height='30'/></marker>"
         "<path d='M0 45 H60' marker-end='url(#m)'/><path d='M60 0 V60' transform='translate(90 0)' "
         "marker-end='url(#m)'/>",
         900 + 900, 1, {{75, 45}, {150, 75}}, {{45, 45}, {165, 45}}},
        {"scaled by the stroke width, its viewBox mapped and its overflow clipped",
         "<marker id='m' viewBox='0 0 10 10' refX='5' refY='5'><rect x='-10' width='30' height='10'/></marker>"
         "<path d='M30 30 L90 30' stroke-width='6' marker-start='url(#m)'/>",
         18 * 18, 1, {{30, 30}, {23, 37}}, {{42, 30}, {60, 30}}},
        {"the CSS shorthand marks every vertex; there is no marker attribute",
         "<marker id='d' markerUnits='userSpaceOnUse' markerWidth='6' markerHeight='6' refX='3' refY='3'>"
         "<rect width='6' height='6'/></marker>"
         "<path d='M0 0 H30 V30' fill='none' style='marker:url(#d)'/><path d='M60 0 H90' marker='url(#d)'/>",
         3 * 36, 1, {{0, 0}, {30, 0}, {30, 30}}, {{15, 0}, {60, 0}}},
        {"the content inherits from the marker's ancestors, not from the shape",
         "<g fill='none' stroke='#000' stroke-width='3'><marker id='o' markerUnits='userSpaceOnUse' markerWidth='40' "
         "markerHeight='40' refX='20' refY='20'><rect x='6' y='6' width='30' height='30'/></marker></g>"
         "<path d='M45 45 H46' fill='red' marker-start='url(#o)'/>",
         33 * 33 - 27 * 27, 40, {{31, 45}}, {{45, 45}}},
    };
    for (const GroundCase& c : cases) expectGround(c);
}

// The hidden shapes stand apart from the shown ones, at x = 300 or 600, so a rule applied wrongly
// changes both the area and a point.
TEST(SvgGround, StyleSheetsHideAndShowByElementClassAndId) {
    // Three precedences meet in the second case: the id rule beats the class rule, the style
    // attribute beats rect.y, and the plain fill attribute loses to rect.y. Two squares remain,
    // 16200. In the third, a child may become visible again inside a hidden group, and the rule
    // for print must not apply, or nothing would be left.
    const GroundCase cases[] = {
        {"a class rule hides guides",
         "<style>.guide { display: none }</style><rect width='90' height='90'/>"
         "<rect class='layer guide' x='300' width='90' height='90'/>",
         8100, 1, {}, {{345, 45}}},
        {"an id rule beats a class rule, the style attribute beats both",
         "<style><![CDATA[ #keep { display: inline } .x { display: none } rect.y { fill: none } ]]></style>"
         "<rect id='keep' class='x' width='90' height='90'/>"
         "<rect class='y' x='300' width='90' height='90' style='fill:black'/>"
         "<rect class='y' x='600' width='90' height='90' fill='black'/>",
         16200, 1, {{45, 45}, {345, 45}}, {{645, 45}}},
        {"visibility from a sheet, overridden by a child",
         "<style>g { visibility: hidden } /* comment */ @media print { rect { display: none } }</style>"
         "<g><rect width='90' height='90'/><rect x='300' width='90' height='90' visibility='visible'/></g>",
         8100, 1, {{345, 45}}, {{45, 45}}},
    };
    for (const GroundCase& c : cases) expectGround(c);
}

TEST(SvgGround, DocumentUnitsAndViewportsAreAppliedAsABrowserDoes) {
    // CSS fixes an inch at 96 pixels and 25.4 mm, so one mm is about 3.78 units.
    const double mm = 96 / 25.4;
    // These rows hold the whole file instead of a body, since the root's own width, height and
    // viewBox are what is tested.
    struct UnitCase {
        const char* name;
        const char* svg;
        double area;
        std::pair<double, double> inside, outside;
    };
    // 100 mm come to about 378 units, so x = 370 is inside and 390 outside. A 10 by 10 viewBox in
    // a page of 300 by 100 takes the smaller scale, 10, and its square is centred from 100 to 200;
    // with preserveAspectRatio none the scales are 30 and 10 and the square fills the page. The
    // nested svg would paint 200 by 200 of its own units if its viewport did not cut it to 60 by
    // 60.
    const UnitCase cases[] = {
        {"an Inkscape page in mm is drawn at its size",
         "<svg xmlns='http://www.w3.org/2000/svg' width='210mm' height='297mm' viewBox='0 0 210 297'>"
         "<rect width='100' height='10'/></svg>",
         100 * mm * 10 * mm, {370, 30}, {390, 30}},
        {"lengths in mm without a viewBox",
         "<svg xmlns='http://www.w3.org/2000/svg'><rect width='100mm' height='10mm'/></svg>", 100 * mm * 10 * mm,
         {370, 30}, {390, 30}},
        {"a viewBox fitted into a wider page is centred",
         "<svg xmlns='http://www.w3.org/2000/svg' width='300' height='100' viewBox='0 0 10 10'>"
         "<rect width='10' height='10'/></svg>",
         10000, {150, 50}, {90, 50}},
        {"preserveAspectRatio none stretches",
         "<svg xmlns='http://www.w3.org/2000/svg' width='300' height='100' viewBox='0 0 10 10' "
         "preserveAspectRatio='none'><rect width='10' height='10'/></svg>",
         30000, {10, 50}, {310, 50}},
        {"a nested svg maps its viewBox and clips to its viewport",
         "<svg xmlns='http://www.w3.org/2000/svg'><svg x='30' y='30' width='60' height='60' viewBox='0 0 6 6'>"
         "<rect x='-100' y='-100' width='200' height='200'/></svg></svg>",
         3600, {60, 60}, {20, 20}},
        {"a symbol with a viewBox fills the use's size",
         "<svg xmlns='http://www.w3.org/2000/svg'><symbol id='s' viewBox='0 0 1 1'><rect width='1' height='1'/>"
         "</symbol><use href='#s' x='30' width='60' height='60'/></svg>",
         3600, {60, 30}, {20, 30}},
    };
    for (const UnitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CompiledLevel level = build(c.svg);
        ASSERT_TRUE(level.errors.empty()) << firstError(level);
        // The slack is one part in a hundred because sizes in mm do not fall on the grid of file
        // units.
        EXPECT_NEAR(totalArea(level), c.area, c.area * 0.01);
        EXPECT_EQ(coverCount(level, c.inside.first, c.inside.second), 1);
        EXPECT_EQ(coverCount(level, c.outside.first, c.outside.second), 0);
    }
}

// A saw of many teeth: far more outline points than 5000 triangles.
std::string saw(int teeth) {
    // The outline starts at the bottom left, runs along the teeth from left to right, and drops to
    // the bottom right before closing.
    std::string d = "M0 100";
    // Each tooth adds two corners: the first gives (1.5, 3) and (3, 0). With the two bottom
    // corners, 6000 teeth have 12,002 corners, and a simple polygon needs two triangles fewer than
    // its corners, so 12,000. 15,000 teeth give 30,002 corners.
    for (int i = 0; i < teeth; ++i) d += " L" + std::to_string(i * 3 + 1.5) + " " + " 3 L" +
                                         std::to_string(i * 3 + 3) + " 0";
    d += " L" + std::to_string(teeth * 3) + " 100 Z";
    return inSvg("<path d='" + d + "'/>");
}

// Joining outlines costs their points times the edges side by side: a saw
// of 30,000 points is refused before that work, while as many points in a
// column of separate squares are joined (and then found over the cap).
// Clipper answers "nothing joined" when it is given no ring of three
// corners, which is no failure: a drawing that paints nothing builds an
// empty level, and a hairline star whose slivers are opened away to nothing
// (at 1000 units across, as the corpus builds it) builds the rest.
TEST(SvgGround, NothingLeftToJoinIsAnEmptyResult) {
    // Text is not read as ground and a rect of width 0 has no area, so no ring at all reaches the
    // joining step.
    const CompiledLevel nothing = build(inSvg("<text>no ground</text><rect width='0' height='9'/>"));
    EXPECT_TRUE(nothing.errors.empty()) << firstError(nothing);
    EXPECT_TRUE(nothing.triangles.empty());

    std::string d = "M";  // the star {86/9}
    // Corner k lies 9k/86 of a turn round a circle of radius 40 about (50,50). Since 9 and 86 have
    // no common factor, the line visits each of the 86 corners once before it closes, crossing
    // itself many times on the way.
    for (int k = 0; k < 86; ++k) {
        char corner[64];
        // Ten decimals keep the crossings where the drawing puts them. The longest corner takes
        // about 28 characters, well within the buffer.
        std::snprintf(corner, sizeof corner, " %.10f,%.10f", 50 + 40 * std::sin(2 * M_PI * 9 * k / 86),
                      50 + 40 * std::cos(2 * M_PI * 9 * k / 86));
        d += corner;
    }
    const std::string star = "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'><path d='" + d +
                             " Z' fill='none' stroke='black' stroke-width='0.1' transform='matrix(1 0 0 -1 0 100)'/></svg>";
    leveltool::SvgBuildOptions options;
    // The drawing of 100 becomes 1000 units across and the stroke of 0.1 becomes 1 world unit,
    // still thinner than one file unit of 1.5. That makes it a hairline and leaves slivers between
    // the lines.
    options.scale = 10;
    for (double simplify : {0.0, 2.0, 4.0}) {
        options.simplify = simplify;
        const CompiledLevel level = leveltool::compileSvg(star, "star.svg", options);
        // Only a failure of the joining step is ruled out. Another error, such as too many
        // triangles, would still pass here.
        EXPECT_EQ(firstError(level).find("Clipper"), std::string::npos) << simplify << ": " << firstError(level);
    }
}

// A stroke's outline crosses itself at every corner as Clipper builds it (on
// the inner side the moved segments overlap), which is no tangle: a thick
// stroke along a wave of 8,000 points a unit apart, its band covering some
// forty of them at each, builds.
TEST(SvgGround, AThickStrokeAlongASmoothCurveOfManyPointsBuilds) {
    std::string points;
    // The wave bends gently: its tightest radius is 200² / 100 = 400 units, far more than the 10
    // units of half the stroke. The band therefore never folds over itself because of the curve,
    // only at the joints between its short segments.
    for (int i = 0; i < 8000; ++i) points += std::to_string(i) + "," + std::to_string(300 + 100 * std::sin(i / 200.0)) + " ";
    // The tolerance of 2 is needed as well: 8000 points give an outline with about as many on each
    // side, far over the triangle cap until it is simplified.
    const CompiledLevel level = build(inSvg("<polyline fill='none' stroke='black' stroke-width='20' points='" + points + "'/>"), 2);
    EXPECT_TRUE(level.errors.empty()) << firstError(level);
    EXPECT_FALSE(level.triangles.empty());
}

// Both drawings have about 30,000 outline points, so a limit on points alone could not tell them
// apart. What differs is how many edges lie beside each other.
TEST(SvgGround, PointsSideBySideAreRefusedBeforeJoining) {
    // A level line through the teeth crosses some 30,000 edges, two for each tooth.
    const CompiledLevel sawed = build(saw(15000));
    ASSERT_EQ(sawed.errors.size(), 1u);
    EXPECT_NE(sawed.errors[0].what.find("side by side"), std::string::npos) << sawed.errors[0].what;

    std::string squares;
    // The squares are 3 high and 6 apart, so a level line meets two edges at most. They make 7500
    // · 4 = 30,000 points and, at two triangles each, the 15,000 named in the error below. That
    // error comes from counting triangles, which shows that the joining was done.
    for (int i = 0; i < 7500; ++i) squares += "<rect y='" + std::to_string(6 * i) + "' width='3' height='3'/>";
    const CompiledLevel column = build(inSvg(squares));
    ASSERT_EQ(column.errors.size(), 1u);
    EXPECT_NE(column.errors[0].what.find("needs 15000 triangles"), std::string::npos) << column.errors[0].what;
}

TEST(SvgGround, ADrawingOverTheCapIsSimplifiedOnlyWhenAsked) {
    // 12,000 triangles are needed, over the cap of 5000, yet the outline is short enough to get
    // past the check on edges side by side.
    const std::string big = saw(6000);
    const CompiledLevel refused = build(big);
    ASSERT_EQ(refused.errors.size(), 1u);
    EXPECT_NE(refused.errors[0].what.find("needs"), std::string::npos) << refused.errors[0].what;
    // The message must name the option, so that a level maker learns what to do about the refusal.
    EXPECT_NE(refused.errors[0].what.find("--simplify"), std::string::npos);

    // The teeth are 3 high, so a tolerance of 3 may flatten them completely and what remains is
    // close to a plain rectangle.
    const CompiledLevel simplified = build(big, 3);
    ASSERT_TRUE(simplified.errors.empty()) << firstError(simplified);
    EXPECT_LE(simplified.triangles.size(), 5000u);
    // A drawing changed by simplifying must say so: the level builds without errors, and this note
    // is the only sign that the outline moved.
    ASSERT_EQ(simplified.notes.size(), 1u);
    EXPECT_NE(simplified.notes[0].find("at most"), std::string::npos) << simplified.notes[0];
    // The outline moved by no more than the tolerance: the area changed by at
    // most tolerance times its length (about 2 · 18000 units).
    EXPECT_NEAR(totalArea(simplified), 18000 * 100, 3 * 2 * 18000);

    // A hundredth of a unit cannot remove teeth 3 units high, so asking for simplification does
    // not help and the message differs from the one given without it.
    const CompiledLevel tooStrict = build(big, 0.01);
    ASSERT_EQ(tooStrict.errors.size(), 1u);
    EXPECT_NE(tooStrict.errors[0].what.find("even simplified"), std::string::npos) << tooStrict.errors[0].what;
}

TEST(SvgGround, OnlyAFillsOwnRingsShownApartAreTrustedWithoutAFurtherCheck) {
    // The filler leaves out its own check of touching edges when the ground
    // says its rings are shown apart: the ground may say so only for one
    // fill's rings, unstroked, unclipped and not unioned with others.
    const std::string apart = "<path fill-rule='evenodd' d='M0 0 H90 V90 H0 Z M30 30 H60 V60 H30 Z'/>";
    // The expected flag stands beside each drawing. A paint with no ground does not count as a
    // second one, so the flag survives it. The two paints of the last row lie 30 units apart and
    // still lose it: the flag depends on how the rings came about, not on whether they happen to
    // touch.
    const struct {
        const char* name;
        std::string body;
        bool trusted;
    } cases[] = {
        {"a fill with a hole", apart, true},
        {"the same beside a paint with no ground", apart + "<rect width='0' height='9'/>", true},
        {"a hole touching its outline", "<path fill-rule='evenodd' d='M0 0 H90 V90 H0 Z M0 45 L45 30 L45 60 Z'/>", false},
        {"stroked", "<path fill-rule='evenodd' stroke='red' d='M0 0 H90 V90 H0 Z M30 30 H60 V60 H30 Z'/>", false},
        {"clipped", "<clipPath id='c'><rect width='60' height='90'/></clipPath>"
                    "<path clip-path='url(#c)' fill-rule='evenodd' d='M0 0 H90 V90 H0 Z M30 30 H60 V60 H30 Z'/>",
         false},
        {"two paints", apart + "<rect x='120' width='30' height='30'/>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reader and the ground step are called directly, since the flag belongs to the ground
        // handed to the filler and does not appear in a compiled level.
        const leveltool::SvgDrawing drawing = leveltool::readSvg(inSvg(c.body), "f.svg");
        ASSERT_TRUE(drawing.errors.empty());
        const leveltool::Ground ground = leveltool::groundOf(drawing, "f.svg");
        ASSERT_TRUE(ground.errors.empty());
        // Both directions are checked: a wrong true would skip a check that the rings need, and a
        // wrong false would repeat one that they do not.
        EXPECT_EQ(ground.ringsShownApart, c.trusted);
    }
}

}  // namespace
