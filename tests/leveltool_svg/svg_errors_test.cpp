// Errors a level maker gets for broken drawings, and hostile input.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>

#include "svg_test_util.h"

namespace {

using leveltool::SvgDrawing;
using svgtest::parseBody;

// Each row pairs one broken drawing with the single error it must give. The place is compared
// whole and the message only as a substring, so wording around the quoted part may change while
// the place may not. Faults in the XML itself are placed by file and line. Faults in an element
// are placed by its id, or by its number among its kind and its line when it has none.
struct ErrorCase {
    const char* body;  // inside <svg>, unless it starts with '!' (then the whole file)
    const char* where;
    const char* what;  // a part of the message
};

SvgDrawing parseCase(const char* body) {
    return body[0] == '!' ? leveltool::readSvg(body + 1, "f.svg") : parseBody(body);
}

TEST(SvgErrors, NameTheFileTheElementAndTheFault) {
    // World coordinates are divided by 1.5 to give 32-bit file units. 3221225472 / 1.5 =
    // 2147483648 is one past the largest, and -3221225474 / 1.5 is just below the smallest. 1e999
    // does not fit a double, so it counts as malformed, while 4e9 is read and then found out of
    // range. A curve is refused for its control point at 1e10 though both its ends fit. Two scales
    // of 1e300 multiply to more than a double holds, which is the fault of the transform and not
    // of a coordinate.
    const ErrorCase cases[] = {
        {"!<svg><polygon points='0 0'></svg>", "f.svg:1", "XML error: an end tag does not match"},
        {"!<svg>\n<g>\n</svg>", "f.svg:2", "XML error: an end tag does not match the element it closes"},
        {"!<svg>\n<rect x='1' x='2'/></svg>", "f.svg:2", "XML error: an attribute is not written properly"},
        {"!<svg>\n<!-- never closed </svg>", "f.svg:2", "XML error: a comment is not closed"},
        {"!", "f.svg:0", "XML error: the file holds no XML element"},
        {"!<html/>", "f.svg", "not an SVG drawing: the root element is html"},
        {"<polygon points='0,0 10,0 5'/>", "f.svg: polygon #1 (line 1)", "odd number of coordinates"},
        {"<polygon points='0,0 10,x 5,5'/>", "f.svg: polygon #1 (line 1)", "malformed number in 'points'"},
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
        {"<rect id='r' width='10qq' height='5'/>", "f.svg: rect 'r'", "attribute 'width': unsupported unit"},
        {"<rect id='r' transform='scale(1e300) scale(1e300)' width='1' height='1'/>", "f.svg: rect 'r'",
         "transform out of range"},
        {"<g transform='translate(1 2 3)'><rect width='1' height='1'/></g>", "f.svg: g #1 (line 1)",
         "malformed transform: translate with 3 argument(s)"},
        {"<rect id='r' transform='spin(3)' width='1' height='1'/>", "f.svg: rect 'r'", "malformed transform"},
        {"<rect id='r' transform='scale(2' width='1' height='1'/>", "f.svg: rect 'r'", "malformed transform"},
        {"<use id='u' href='#nothing'/>", "f.svg: use 'u'", "refers to no element with id 'nothing'"},
        {"<use id='u'/>", "f.svg: use 'u'", "needs href='#id'"},
        {"<g id='g'><use id='u' href='#g'/></g>", "f.svg: use 'u'", "contains this use"},
        {"<use id='u' href='#u'/>", "f.svg: use 'u'", "contains this use"},
        // Full circles of radius 1e9 need over 10^5 points each to stay within one unit.
        {"<path id='q' d='M0 0 a1e9 1e9 0 1 1 1 0 a1e9 1e9 0 1 1 -1 0 a1e9 1e9 0 1 1 1 0 "
         "a1e9 1e9 0 1 1 -1 0 a1e9 1e9 0 1 1 1 0'/>", "f.svg: path 'q'",
         "too many points"},
    };
    // The assertion on the error count sits in the test body itself, so the first row that fails
    // it ends the test and later rows do not run. The trace names the row by its body.
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.body);
        SvgDrawing r = parseCase(c.body);
        // One fault must give one line: a second error here would mean that a broken element is
        // reported again by its parent or by a later step. It also guards the use of errors[0]
        // below.
        ASSERT_EQ(r.errors.size(), 1u);
        EXPECT_EQ(r.errors[0].where, c.where);
        EXPECT_NE(r.errors[0].what.find(c.what), std::string::npos) << r.errors[0].what;
        // The broken element is the only source of shapes in its row, so a paint here would mean
        // that part of a refused element was handed on.
        EXPECT_TRUE(r.paints.empty());
    }
}

// Reading goes on after a fault. The errors come in document order: the polygon with three
// coordinates, the group with the bad transform, the path whose Q has no numbers.
TEST(SvgErrors, EveryBadElementIsReportedAndGoodOnesStillRead) {
    SvgDrawing r = parseBody(
        "<polygon id='a' points='0,0 1'/><rect width='5' height='5'/>"
        "<g transform='bad'><rect width='5' height='5'/></g><path id='b' d='M0 0 Q'/>");
    ASSERT_EQ(r.errors.size(), 3u);
    EXPECT_EQ(r.errors[0].where, "f.svg: polygon 'a'");
    EXPECT_EQ(r.errors[1].where, "f.svg: g #1 (line 1)");
    EXPECT_EQ(r.errors[2].where, "f.svg: path 'b'");
    // The one paint is the rect standing alone. The rect inside the bad group is dropped with its
    // group and gets no error of its own, so the count is neither 2 paints nor 4 errors.
    EXPECT_EQ(r.paints.size(), 1u);
}

// The two ends are not symmetrical: -3221225472 fits, while the same number without the sign is
// refused in the table above. A range check on the absolute value would break one of the two
// tests.
TEST(SvgErrors, LargestFileCoordinatesStillFit) {
    // 2147483647 · 1.5 and −2147483648 · 1.5 are the extreme world coordinates.
    SvgDrawing r = parseBody("<path d='M0 0 L3221225470.5 0 L-3221225472 10'/>");
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(r.paints.size(), 1u);
}

// Every paint handed on is usable: filled rings of three points or more,
// stroked lines of two, all finite; clips that exist.
void expectUsableShapes(const SvgDrawing& r) {
    // The assertions return from this helper only, so a caller looping over drawings goes on with
    // the next one after a failure.
    for (const auto& paint : r.paints) {
        for (const auto& ring : paint.fill) {
            // Fewer than three points enclose no area, so such a ring must be dropped by the
            // reader and not left to later steps.
            ASSERT_GE(ring.size(), 3u);
            for (const auto& p : ring) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        }
        // The two lists run side by side: closed[i] tells whether lines[i] returns to its start.
        // Different lengths would pair a line with the wrong flag.
        ASSERT_EQ(paint.lines.size(), paint.closed.size());
        for (const auto& line : paint.lines) ASSERT_GE(line.size(), 2u);
        // A clip is an index into the drawing's clips. The cast turns a negative index into a huge
        // number, so this one comparison catches -1 as well as an index past the end.
        for (int clip : paint.clips) ASSERT_LT(static_cast<size_t>(clip), r.clips.size());
    }
}

// The six bodies each make work grow in a different way: depth, points in one line, number of
// subpaths, length of one number, references to references, and markers on markers.
TEST(SvgRobustness, HostileDrawingsEndWithAnErrorOrShapes) {
    std::string deep;
    // The groups are never closed, so the reader meets both deep nesting and a broken end, and
    // must return an error without running out of stack.
    for (int i = 0; i < 5000; ++i) deep += "<g>";
    std::string many = "<path d='M0 0";
    for (int i = 0; i < 500000; ++i) many += " l1 0";
    many += "'/>";
    std::string subpaths = "<path d='";
    // Each round adds one closed triangle through (0,0), (1,0) and (1,1): the pair after the first
    // "l" target is read as a further relative line. Together they make 18,000 points, though no
    // ring has more than three.
    for (int i = 0; i < 6000; ++i) subpaths += "M0 0 l1 0 0 1 z ";
    subpaths += "'/>";
    std::string longNumber = "<path d='M" + std::string(100000, '9') + " 0 L1 1 L2 0'/>";
    std::string clones = "<defs><g id='a0'/>";  // 10^8 visits of an empty group
    // Group a1 uses a0 ten times, a2 uses a1 ten times, and so on, so a use of a8 reaches a0 10^8
    // times from a text of under a hundred uses. The groups paint nothing, so a limit on points
    // alone would not stop this.
    for (int k = 1; k <= 8; ++k) {
        clones += "<g id='a" + std::to_string(k) + "'>";
        for (int i = 0; i < 10; ++i) clones += "<use href='#a" + std::to_string(k - 1) + "'/>";
        clones += "</g>";
    }
    clones += "</defs><use href='#a8'/>";
    // Markers on the vertices of markers' content multiply the same way.
    std::string markers = "<marker id='m0'><rect width='1' height='1'/></marker>";
    const std::string tenVertices = "d='M0 0 l1 0 l1 0 l1 0 l1 0 l1 0 l1 0 l1 0 l1 0 l1 0'";
    // The path has ten vertices and each marker's path carries the marker one level down. The
    // outer path draws m8 ten times, m7 a hundred times and m0 10^9 times.
    for (int k = 1; k <= 8; ++k)
        markers += "<marker id='m" + std::to_string(k) + "'><path " + tenVertices + " style='marker:url(#m" +
                   std::to_string(k - 1) + ")'/></marker>";
    markers += "<path " + tenVertices + " style='marker:url(#m8)'/>";
    const std::string drawings[] = {deep, many, subpaths, longNumber, clones, markers};
    for (const std::string& body : drawings) {
        SvgDrawing r = parseBody(body);
        // Stopping early must be reported, since a drawing cut short without an error would look
        // complete. What was read up to that point is still checked below.
        EXPECT_FALSE(r.errors.empty());
        expectUsableShapes(r);
    }
}

TEST(SvgRobustness, ManySiblingsAreNotNestingAndOneCauseGivesOneLine) {
    std::string siblings;
    // These groups are opened and closed one after another, so the depth never grows. A nesting
    // limit that counted elements seen instead of elements open would refuse them.
    for (int i = 0; i < 100001; ++i) siblings += "<g/>";
    EXPECT_TRUE(parseBody(siblings + "<rect width='5' height='5'/>").errors.empty());

    std::string clones = "<defs><g id='a'><use href='#missing'/></g></defs>";
    // Each use walks into the same group and meets the same missing target, 10,000 times in all.
    // The fault belongs to the inner use, so it is listed once.
    for (int i = 0; i < 10000; ++i) clones += "<use href='#a'/>";
    SvgDrawing cloned = parseBody(clones);
    ASSERT_EQ(cloned.errors.size(), 1u);
    EXPECT_NE(cloned.errors[0].what.find("refers to no element with id 'missing'"), std::string::npos);

    // The token is 10 · 2^20 = 10,485,760 digits. It stands in both a bad width and a bad
    // transform, so the test covers two faults on one element as well as the length of the quoted
    // text.
    const std::string token(10 << 20, '7');
    SvgDrawing echoed = parseBody("<rect id='r' width='" + token + "x' height='5' transform='spin(" + token + ")'/>");
    ASSERT_EQ(echoed.errors.size(), 1u);
    EXPECT_LT(echoed.errors[0].what.size(), 200u) << echoed.errors[0].what.substr(0, 200);
}

TEST(SvgRobustness, AnElementWithAFloodOfAttributesIsRefusedBeforeParsing) {
    std::string attributes;
    // The names differ, a0 to a39999, so the element is refused for how many attributes it has and
    // not for a repeated one.
    for (int i = 0; i < 40000; ++i) attributes += " a" + std::to_string(i) + "='1'";
    // The clock starts after the long string is built, so only reading is timed.
    const auto start = std::chrono::steady_clock::now();
    SvgDrawing r = leveltool::readSvg("<svg>\n<rect" + attributes + "/></svg>", "f.svg");
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].where, "f.svg:2");
    EXPECT_NE(r.errors[0].what.find("40000 attributes"), std::string::npos) << r.errors[0].what;
    // tinyxml2 alone takes seconds on this; the scan takes microseconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // Quoted '=' and comments do not count.
    EXPECT_TRUE(leveltool::readSvg("<svg><!-- a=b=c --><rect title='x=1=2' width='1' height='1'/></svg>", "f.svg")
                    .errors.empty());
}

// Nothing is expected about errors, since an edit may leave the drawing valid. A round passes when
// the reader returns and whatever shapes it gives are usable.
TEST(SvgRobustness, MutatedDrawingsNeverBreakTheReader) {
    const std::string seed =
        "<svg xmlns='http://www.w3.org/2000/svg'><g transform='translate(3 4) rotate(10 1 1)'>"
        "<path id='p' d='M0 0 C10 -20 30 -20 40 0 S70 20 80 0 Q90 -10 100 0 T120 0 A20 10 30 1 0 0 0 Z "
        "m10 -2 h5 v-3 l-2 1 z'/><rect x='1' y='2' width='30' height='9' rx='3'/>"
        "<polygon id='t' points='0,0 5,0 5,5'/><circle cx='5' cy='5' r='4'/></g><use href='#t' x='9'/></svg>";
    const std::string alphabet = "<>/='\" 0123456789.-+eEMmLlHhVvCcSsQqTtAaZz(),gpr";
    // The fixed seed gives the same sequence of numbers on each run, so a failing round can be run
    // again.
    std::mt19937 rng(12345);
    for (int round = 0; round < 3000; ++round) {
        std::string text = seed;
        int edits = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < edits; ++k) {
            // The position may equal the length. Inserting there appends, but erasing or
            // overwriting needs a character, hence the tests in cases 1 and 2.
            size_t at = rng() % (text.size() + 1);
            switch (rng() % 4) {
                case 0: text.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
                case 1: if (at < text.size()) text.erase(at, 1 + rng() % 8); break;
                case 2: if (at < text.size()) text[at] = static_cast<char>(rng() % 256); break;
                // The remainder by text.size() needs a text that is not empty. Four edits remove
                // at most 32 characters of a seed of several hundred, so it cannot run out;
                // raising the number of edits a lot would need a check.
                default: text.insert(at, text.substr(rng() % text.size(), rng() % 40)); break;
            }
        }
        SvgDrawing r = leveltool::readSvg(text, "m.svg");
        expectUsableShapes(r);
    }
}

}  // namespace
