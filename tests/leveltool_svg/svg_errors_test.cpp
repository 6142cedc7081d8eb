// Errors a level maker gets for broken drawings, and hostile input.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "svg_test_util.h"

namespace {

using leveltool::SvgShapes;
using svgtest::parseBody;

struct ErrorCase {
    const char* body;  // inside <svg>, unless it starts with '!' (then the whole file)
    const char* where;
    const char* what;  // a part of the message
};

// The '!' is stripped before parsing, so a body of just "!" stands for an empty file.
SvgShapes parseCase(const char* body) {
    return body[0] == '!' ? leveltool::parseSvg(body + 1, "f.svg") : parseBody(body);
}

TEST(SvgErrors, NameTheFileTheElementAndTheFault) {
    // Elements are named by id, or else by kind, count and line. Character positions count from
    // one: in 'M0 0 L10' the L is the sixth. Coordinates are bounded at 3221225470.5 and
    // -3221225472, so 3221225472 is refused. The curve with control point 1e10 ends in range but
    // bulges to about 4.4e9, and 1e10 under scale(1e300) overflows a double.
    const ErrorCase cases[] = {
        {"!<svg><polygon points='0 0'></svg>", "f.svg:1", "XML"},
        {"!<svg>\n<g>\n</svg>", "f.svg:2", "XML"},
        {"!", "f.svg:0", "XML"},
        {"!<html/>", "f.svg", "not an SVG drawing: the root element is html"},
        {"<polygon id='p' points='0,0 10,10'/>", "f.svg: polygon 'p'", "too few points (2 distinct, at least 3 needed)"},
        {"<polygon id='p' points='0,0 10,10 0,0 10,10'/>", "f.svg: polygon 'p'", "too few points (2 distinct"},
        {"<polygon points='0,0 10,0 5'/>", "f.svg: polygon #1 (line 1)", "odd number of coordinates"},
        {"<polygon points='0,0 10,x 5,5'/>", "f.svg: polygon #1 (line 1)", "malformed number in 'points'"},
        {"<polyline points=''/>", "f.svg: polyline #1 (line 1)", "too few points: no outline"},
        {"<path id='q' d=''/>", "f.svg: path 'q'", "too few points: no outline"},
        {"<path id='q' d='M0 0 L10'/>", "f.svg: path 'q'", "malformed path data at character 6: missing or bad numbers after 'L'"},
        {"<path id='q' d='L0 0 10 10 0 10'/>", "f.svg: path 'q'", "must begin with a moveto"},
        {"<path id='q' d='M0 0 X 1 2'/>", "f.svg: path 'q'", "unexpected 'X'"},
        {"<path id='q' d='M0 0 L10 0 L5 5 Z 3'/>", "f.svg: path 'q'", "unexpected '3'"},
        {"<path id='q' d='M0 0 A10 10 0 2 0 5 5'/>", "f.svg: path 'q'", "malformed path data"},
        {"<path id='q' d='M0 0 L1e999 0 L0 5'/>", "f.svg: path 'q'", "malformed path data"},
        {"<path id='q' d='M0 0 L4e9 0 L0 10'/>", "f.svg: path 'q'", "coordinate out of range"},
        {"<path id='q' d='M0 0 L3221225472 0 L0 10'/>", "f.svg: path 'q'", "coordinate out of range"},
        {"<path id='q' d='M0 0 L-3221225474 0 L0 10'/>", "f.svg: path 'q'", "coordinate out of range"},
        {"<path id='q' d='M0 0 C0 0 1e10 0 10 10 Z'/>", "f.svg: path 'q'", "coordinate out of range"},
        {"<g transform='scale(1e300)'><path id='q' d='M0 0 L1e10 0 L0 10'/></g>", "f.svg: path 'q'",
         "coordinate out of range"},
        {"<path id='q' d='M0 0 L10 0 L10 10 Z M20 20 L30 30 Z'/>", "f.svg: path 'q'",
         "subpath 2: too few points (2 distinct"},
        {"<rect id='r' width='10'/>", "f.svg: rect 'r'", "positive width and height"},
        {"<rect id='r' width='10mm' height='5'/>", "f.svg: rect 'r'", "attribute 'width': unsupported unit"},
        {"<circle id='c' r='0'/>", "f.svg: circle 'c'", "positive r"},
        {"<ellipse id='e' rx='1'/>", "f.svg: ellipse 'e'", "positive rx and ry"},
        {"<g transform='translate(1 2 3)'><rect width='1' height='1'/></g>", "f.svg: g #1 (line 1)",
         "malformed transform: translate with 3 argument(s)"},
        {"<rect id='r' transform='spin(3)' width='1' height='1'/>", "f.svg: rect 'r'", "malformed transform"},
        {"<rect id='r' transform='scale(2' width='1' height='1'/>", "f.svg: rect 'r'", "malformed transform"},
        {"<use id='u' href='#nothing'/>", "f.svg: use 'u'", "refers to no element with id 'nothing'"},
        {"<use id='u'/>", "f.svg: use 'u'", "needs href='#id'"},
        {"<g id='g'><use id='u' href='#g'/></g>", "f.svg: use 'u'", "contains this use"},
        {"<use id='u' href='#u'/>", "f.svg: use 'u'", "contains this use"},
        {"<symbol id='s' viewBox='0 0 1 1'><rect width='1' height='1'/></symbol><use id='u' href='#s'/>",
         "f.svg: use 'u'", "symbols with a viewBox"},
        // Full circles of radius 1e9 need over 10^5 points each to stay within one unit.
        {"<path id='q' d='M0 0 a1e9 1e9 0 1 1 1 0 a1e9 1e9 0 1 1 -1 0 a1e9 1e9 0 1 1 1 0'/>", "f.svg: path 'q'",
         "too many points"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.body);
        SvgShapes r = parseCase(c.body);
        // Exactly one error: a fault must not set off further messages. The test stops here
        // otherwise, since errors[0] is read next.
        ASSERT_EQ(r.errors.size(), 1u);
        EXPECT_EQ(r.errors[0].where, c.where);
        EXPECT_NE(r.errors[0].what.find(c.what), std::string::npos) << r.errors[0].what;
        // A fault drops the whole element, even parts that were complete: 'M0 0 L10 0 L5 5 Z 3'
        // has a closed triangle before the stray 3, yet gives no shape.
        EXPECT_TRUE(r.shapes.empty());
    }
}

TEST(SvgErrors, EveryBadElementIsReportedAndGoodOnesStillRead) {
    SvgShapes r = parseBody(
        "<polygon id='a' points='0,0 1,1'/><rect width='5' height='5'/>"
        "<g transform='bad'><rect width='5' height='5'/></g><path id='b' d='M0 0 Q'/>");
    // Errors come in document order. The bad transform is reported once for the group and its rect
    // is left out, so the plain rect is the one shape remaining. The group is #1 although a
    // polygon and a rect precede it, because each kind is counted on its own.
    ASSERT_EQ(r.errors.size(), 3u);
    EXPECT_EQ(r.errors[0].where, "f.svg: polygon 'a'");
    EXPECT_EQ(r.errors[1].where, "f.svg: g #1 (line 1)");
    EXPECT_EQ(r.errors[2].where, "f.svg: path 'b'");
    EXPECT_EQ(r.shapes.size(), 1u);
}

TEST(SvgErrors, LargestFileCoordinatesStillFit) {
    // 2147483647 · 1.5 and −2147483648 · 1.5 are the extreme world coordinates.
    SvgShapes r = parseBody("<path d='M0 0 L3221225470.5 0 L-3221225472 10'/>");
    // Both limits are themselves accepted. The table of errors holds the values just past them,
    // 1.5 above the upper and 2 below the lower.
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(r.shapes.size(), 1u);
}

// Every shape handed on is fillable: three points or more, finite, in range.
void expectUsableShapes(const SvgShapes& r) {
    for (const auto& shape : r.shapes) {
        // ASSERT leaves just this helper, not the calling test, and compiles here because the
        // function returns void.
        ASSERT_GE(shape.outer.size(), 3u);
        for (const auto& p : shape.outer) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        for (const auto& hole : shape.holes) ASSERT_GE(hole.size(), 3u);
    }
}

TEST(SvgRobustness, HostileDrawingsEndWithAnErrorOrShapes) {
    std::string deep;
    // The groups are left open, so the text is both deeply nested and malformed.
    for (int i = 0; i < 5000; ++i) deep += "<g>";
    std::string many = "<path d='M0 0";
    // One subpath with 300001 points, to run into a limit on points rather than on nesting.
    for (int i = 0; i < 300000; ++i) many += " l1 0";
    many += "'/>";
    std::string subpaths = "<path d='";
    // Each subpath is a valid triangle, so their number is the difficulty: a search for holes that
    // compared each with each would take 36 million comparisons.
    for (int i = 0; i < 6000; ++i) subpaths += "M0 0 l1 0 0 1 z ";
    subpaths += "'/>";
    std::string longNumber = "<path d='M" + std::string(100000, '9') + " 0 L1 1 L2 0'/>";
    std::string clones = "<defs><g id='a0'/>";  // 10^8 visits of an empty group
    // Group k clones group k - 1 ten times, so about 80 short elements multiply to 10^8 visits.
    // Since the groups draw nothing, a limit on points or shapes would not stop this one.
    for (int k = 1; k <= 8; ++k) {
        clones += "<g id='a" + std::to_string(k) + "'>";
        for (int i = 0; i < 10; ++i) clones += "<use href='#a" + std::to_string(k - 1) + "'/>";
        clones += "</g>";
    }
    clones += "</defs><use href='#a8'/>";
    const std::string drawings[] = {deep, many, subpaths, longNumber, clones};
    for (const std::string& body : drawings) {
        SvgShapes r = parseBody(body);
        // Surviving is not enough: each of these must be refused with a message, while any shapes
        // still returned must be usable.
        EXPECT_FALSE(r.errors.empty());
        expectUsableShapes(r);
    }
}

TEST(SvgRobustness, MutatedDrawingsNeverBreakTheReader) {
    const std::string seed =
        "<svg xmlns='http://www.w3.org/2000/svg'><g transform='translate(3 4) rotate(10 1 1)'>"
        "<path id='p' d='M0 0 C10 -20 30 -20 40 0 S70 20 80 0 Q90 -10 100 0 T120 0 A20 10 30 1 0 0 0 Z "
        "m10 -2 h5 v-3 l-2 1 z'/><rect x='1' y='2' width='30' height='9' rx='3'/>"
        "<polygon id='t' points='0,0 5,0 5,5'/><circle cx='5' cy='5' r='4'/></g><use href='#t' x='9'/></svg>";
    const std::string alphabet = "<>/='\" 0123456789.-+eEMmLlHhVvCcSsQqTtAaZz(),gpr";
    // A fixed seed makes a failing round come up again on the next run.
    std::mt19937 rng(12345);
    for (int round = 0; round < 3000; ++round) {
        std::string text = seed;
        int edits = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < edits; ++k) {
            // The position may be the very end, which suits the insertions; erasing and
            // overwriting need a character there, hence their size tests.
            size_t at = rng() % (text.size() + 1);
            switch (rng() % 4) {
                case 0: text.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
                case 1: if (at < text.size()) text.erase(at, 1 + rng() % 8); break;
                // Any byte value may appear, including zero and bytes that are not valid UTF-8.
                case 2: if (at < text.size()) text[at] = static_cast<char>(rng() % 256); break;
                // Repeats up to 39 characters of the text itself, which can double attributes,
                // tags or commands. The modulus cannot be zero: at most four edits remove at most
                // eight characters each, far fewer than the seed has.
                default: text.insert(at, text.substr(rng() % text.size(), rng() % 40)); break;
            }
        }
        SvgShapes r = leveltool::parseSvg(text, "m.svg");
        // Errors are not checked, because an edit may leave the drawing valid; what matters is
        // that the call returns and its shapes are usable.
        expectUsableShapes(r);
    }
}

}  // namespace
