// skorva-level on inputs that are not what they should be: directories,
// devices, FIFOs, huge files, rides that cannot be drawn, outputs that are
// the input. Each run has a few seconds and a bounded amount of memory; it
// must end with its normal result or one clear line and status 1.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/badinput/limited_run.h"
#include "tests/support/e2e.h"
#include "tools/level/level_file.h"

namespace {

constexpr double secondsAllowed = 5;
constexpr long memoryLimitMiB = 1024;

e2e::RunResult limitedTool(const std::vector<std::string>& args, const e2e::TempDir& dir,
                           const std::string& stdoutTo = "") {
    return badinput::runLimited("skorva-level", args, dir.path(), {secondsAllowed, memoryLimitMiB}, "", stdoutTo);
}

const std::string floorText = "poly -200 160 600 160 600 200 -200 200\n";

// A ride along the floor whose later frames may be anywhere.
std::string rideBytes(const std::vector<std::array<double, 2>>& laterBodyPoints) {
    std::vector<FrameRecord> records(1 + laterBodyPoints.size());
    records[0].pos[0] = Vec2(200, 100);
    records[0].pos[1] = Vec2(100, 200);
    records[0].pos[2] = Vec2(300, 200);
    records[0].centre = Vec2(200, 166);
    for (std::size_t f = 0; f < laterBodyPoints.size(); ++f) {
        records[f + 1] = records[0];
        records[f + 1].pos[0] = Vec2(laterBodyPoints[f][0], laterBodyPoints[f][1]);
    }
    std::string bytes(records.size() * sizeof(FrameRecord), '\0');
    std::memcpy(bytes.data(), records.data(), bytes.size());
    return bytes;
}

std::string randomBytes(std::size_t size) {
    std::mt19937 random(19);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// A file of the given size that costs no disk.
void writeSparse(const std::string& path, const std::string& start, off_t size) {
    e2e::writeFileBytes(path, start);
    ASSERT_EQ(truncate(path.c_str(), size), 0);
}

int redPixels(const std::string& pngPath) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, pngPath.c_str())) return -1;
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return -1;
    int red = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) red += rgb[i] == 255 && rgb[i + 1] == 0 && rgb[i + 2] == 0;
    return red;
}

constexpr double hugest = std::numeric_limits<double>::max();

struct ToolCase {
    const char* name;
    std::function<void(const e2e::TempDir&)> prepare;
    std::vector<std::string> args;
    int status;
    std::string says;                       // in what the tool printed
    std::vector<std::string> keptFiles = {};  // must hold the same bytes afterwards
    std::string picture = "";                 // a PNG that must show the level's red edges
    std::string stdoutTo = "";                // appends the tool's standard output to this file
};

void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

auto files(std::vector<std::pair<std::string, std::string>> named) {
    return [named](const e2e::TempDir& dir) {
        for (const auto& [name, bytes] : named) e2e::writeFileBytes(dir.file(name), bytes);
    };
}

auto directory(const std::string& name) {
    return [name](const e2e::TempDir& dir) {
        files({{"floor.level", floorText}, {"ride.rec", rideBytes({})}})(dir);
        ASSERT_EQ(mkdir(dir.file(name).c_str(), 0755), 0);
    };
}

auto fifo(const std::string& name) {
    return [name](const e2e::TempDir& dir) { ASSERT_EQ(mkfifo(dir.file(name).c_str(), 0644), 0); };
}

auto floorAndLinks() {
    return [](const e2e::TempDir& dir) {
        files({{"floor.level", floorText}, {"ride.rec", rideBytes({{250, 100}})}})(dir);
        ASSERT_EQ(link(dir.file("floor.level").c_str(), dir.file("hard.lev").c_str()), 0);
        ASSERT_EQ(symlink("floor.level", dir.file("soft.lev").c_str()), 0);
    };
}

std::string svg(const std::string& body) { return "<svg xmlns='http://www.w3.org/2000/svg'>\n" + body + "</svg>\n"; }

// Random points in a square 4000 units wide: as an outline they cross
// themselves about n * n / 10 times.
std::string randomPoints(int count) {
    std::mt19937 random(4);
    std::uniform_int_distribution<int> coordinate(0, 4000);
    std::string list;
    for (int i = 0; i < count; ++i) list += std::to_string(coordinate(random)) + "," + std::to_string(coordinate(random)) + " ";
    return list;
}

std::string randomEvenOddPolygon(int points) {
    return svg("<polygon fill-rule='evenodd' points='" + randomPoints(points) + "'/>");
}

std::string randomStrokedLine(int points) {
    return svg("<polyline fill='none' stroke='black' stroke-width='4' points='" + randomPoints(points) + "'/>");
}

std::vector<ToolCase> toolCases() {
    const std::string floorRect = "<rect x='-300' y='240' width='1200' height='60'/>";
    std::string bigSheet = "<style>";
    for (int i = 0; i < 100000; ++i) bigSheet += ".c" + std::to_string(i) + "{fill:none}";
    bigSheet += "</style>";
    for (int i = 0; i < 5000; ++i) bigSheet += "<rect class='c" + std::to_string(i) + " ground' width='1' height='1'/>";
    bigSheet += floorRect;
    // Rules an index cannot tell apart: every one is tried on every element.
    std::string sameRules = "<style>", fatRule = "<style>.c{", longClassCloned = "<style>.q{fill:none}</style>";
    for (int i = 0; i < 200000; ++i) sameRules += "rect{fill:none}";
    sameRules += "</style>";
    for (int i = 0; i < 20000; ++i) sameRules += "<rect width='1' height='1'/>";
    for (int i = 0; i < 500000; ++i) fatRule += "p" + std::to_string(i) + ":1;";
    fatRule += "fill:none}</style>";
    for (int i = 0; i < 2000; ++i) fatRule += "<rect class='c' width='10' height='10'/>";
    fatRule += floorRect;
    longClassCloned += "<defs><rect id='r' width='1' height='1' class='";
    for (int i = 0; i < 300000; ++i) longClassCloned += "c" + std::to_string(i) + " ";
    longClassCloned += "'/></defs><g id='g'>";
    for (int i = 0; i < 1000; ++i) longClassCloned += "<use href='#r'/>";
    longClassCloned += "</g>";
    for (int i = 0; i < 900; ++i) longClassCloned += "<use href='#g'/>";
    std::string stackedSquares;  // all but on one another: every edge overlaps thousands in x and y
    for (int i = 0; i < 7000; ++i)
        stackedSquares += "<path d='M" + std::to_string(1000 + i / 10) + "." + std::to_string(i % 10) +
                          " 1000 L2000 1000 L2000 2000 L1000 2000 Z'/>";
    const std::string endlessMiter =
        "<polyline fill='none' stroke='black' stroke-width='10' stroke-miterlimit='1e308' points='0,0 100,0 50,0'/>";
    std::string manyAttributes, badClones = "<defs><g id='a'><use href='#missing'/></g></defs>", siblings, deep;
    for (int i = 0; i < 40000; ++i) manyAttributes += " a" + std::to_string(i) + "='1'";
    for (int i = 0; i < 10000; ++i) badClones += "<use href='#a'/>";
    for (int i = 0; i < 100001; ++i) siblings += "<g/>";
    for (int i = 0; i < 10000; ++i) deep += "<g>";
    for (int i = 0; i < 10000; ++i) deep += "</g>";
    std::string zigzag, hatch, walk;  // teeth 30,000 units tall; 200 by 200 crossing hairlines
    std::mt19937 steps(5);
    std::uniform_real_distribution<double> step(-1, 1);
    double x = 500, y = 500;
    walk = "<polyline fill='none' stroke='black' stroke-width='200' points='";
    for (int i = 0; i < 5000; ++i) walk += std::to_string(x += step(steps)) + "," + std::to_string(y += step(steps)) + " ";
    walk += "'/>";
    std::string bigClip = "<defs><clipPath id='c'><polygon points='";  // 25,000 edges, used 2,001 times
    for (int i = 0; i < 25000; ++i)
        bigClip += std::to_string(40000 + 40000 * std::cos(2 * M_PI * i / 25000)) + "," +
                   std::to_string(40000 + 40000 * std::sin(2 * M_PI * i / 25000)) + " ";
    bigClip += "'/></clipPath></defs>";
    for (int i = 0; i < 2001; ++i)
        bigClip += "<rect x='" + std::to_string(30000 + i % 50 * 150) + "' y='" + std::to_string(30000 + i / 50 * 150) +
                   "' width='50' height='50' clip-path='url(#c)'/>";
    for (int i = 0; i < 7000; ++i) zigzag += std::to_string(2 * i) + (i % 2 ? ",30000 " : ",0 ");
    zigzag = "<polyline fill='none' stroke='black' stroke-width='1' points='" + zigzag + "'/>";
    for (int i = 0; i < 200; ++i)
        hatch += "<line x1='0' y1='" + std::to_string(10 * i) + "' x2='2000' y2='" + std::to_string(10 * i) +
                 "' stroke='black'/><line x1='" + std::to_string(10 * i) + "' y1='0' x2='" + std::to_string(10 * i) +
                 "' y2='2000' stroke='black'/>";
    std::string saw = "<path d='M0 300";  // 6000 teeth 3 units deep along a floor
    for (int i = 0; i < 6000; ++i) saw += " L" + std::to_string(3 * i + 1.5) + " 3 L" + std::to_string(3 * i + 3) + " 0";
    saw += " L18000 300 Z'/>";
    const std::string floorLevel = encodeLevelFile({{-200, 160, 600, 160, 600, 200}, {-200, 160, 600, 200, -200, 200}});
    std::string manyBadLines;
    for (int i = 0; i < 100000; ++i) manyBadLines += "bogus 1 2 3\n";
    return {
        // Directories, devices and FIFOs are refused at once.
        {"CheckDirectory", directory("x.lev"), {"check", "x.lev"}, 1, "x.lev: error: cannot be read: it is a directory"},
        {"CheckDirectorySource", directory("x.level"), {"check", "x.level"}, 1, "it is a directory"},
        {"DumpDirectory", directory("x.lev"), {"dump", "x.lev"}, 1, "x.lev: cannot be read: it is a directory"},
        {"BuildDirectory", directory("x.level"), {"build", "x.level", "-o", "out.lev"}, 1, "x.level: cannot be read: it is a directory"},
        {"RenderDirectory", directory("x.lev"), {"render", "x.lev", "-o", "out.png"}, 1, "it is a directory"},
        {"RenderRideDirectory", directory("x.rec"), {"render", "floor.level", "-o", "out.png", "--ride", "x.rec"}, 1,
         "x.rec: cannot be read: it is a directory"},
        {"CheckDevZero", files({}), {"check", "/dev/zero"}, 1, "/dev/zero: error: cannot be read: it is a device"},
        {"BuildDevZero", files({}), {"build", "/dev/zero", "-o", "out.lev"}, 1, "it is a device"},
        {"RenderRideDevZero", files({{"floor.level", floorText}}), {"render", "floor.level", "-o", "o.png", "--ride", "/dev/zero"}, 1,
         "it is a device"},
        {"CheckFifoWithoutWriter", fifo("f.lev"), {"check", "f.lev"}, 1, "f.lev: error: cannot be read: it is a FIFO"},
        {"BuildFifoWithoutWriter", fifo("f.level"), {"build", "f.level", "-o", "out.lev"}, 1, "it is a FIFO"},

        // Huge regular files: a level is read only as far as the game reads
        // it, a source over the limit is refused.
        {"CheckLevelWithAGibibyteAfterIt", [floorLevel](const e2e::TempDir& dir) { writeSparse(dir.file("big.lev"), floorLevel, 1L << 30); },
         {"check", "big.lev"}, 0, "warning: " + std::to_string((1L << 30) - 52) + " bytes after the last triangle"},
        {"SourceOverTheLimit", [](const e2e::TempDir& dir) { writeSparse(dir.file("big.level"), floorText, 65L << 20); },
         {"build", "big.level", "-o", "out.lev"}, 1, "big.level: is larger than 64 MiB"},

        // Rides that cannot be drawn whole, and files that are no rides.
        {"RideSpanningMoreThanTheLargestDouble", files({{"floor.level", floorText}, {"ride.rec", rideBytes({{0, hugest}, {0, -hugest}})}}),
         {"render", "floor.level", "-o", "out.png", "--ride", "ride.rec"}, 0, "ride.rec: 2 of 3 frames lie farther than", {}, "out.png"},
        {"RideSpanningFarOnlyInX", files({{"floor.level", floorText}, {"ride.rec", rideBytes({{hugest, 100}, {-hugest, 100}, {1e300, 0}})}}),
         {"render", "floor.level", "-o", "out.png", "--ride", "ride.rec"}, 0, "3 of 4 frames lie farther than", {}, "out.png"},
        {"RideOfInfinitiesAndNaN", files({{"floor.level", floorText}, {"ride.rec", rideBytes({{INFINITY, NAN}, {NAN, 0}})}}),
         {"render", "floor.level", "-o", "out.png", "--ride", "ride.rec"}, 0, "2 of 3 frames", {}, "out.png"},
        {"RideOfRandomBytes", files({{"floor.level", floorText}, {"ride.rec", randomBytes(64 * 100)}}),
         {"render", "floor.level", "-o", "out.png", "--ride", "ride.rec"}, 1, "ride.rec: not a recording: its first frame"},
        {"RideThatIsALevel", files({{"floor.lev", floorLevel}}), {"render", "floor.lev", "-o", "out.png", "--ride", "floor.lev"}, 1,
         "floor.lev: not a recording: 52 bytes is not a whole number of 64-byte records"},
        {"RideStartingWithNaN", files({{"floor.level", floorText}, {"ride.rec", rideBytes({{0, 0}}).replace(8, 8, std::string(8, '\xff'))}}),
         {"render", "floor.level", "-o", "out.png", "--ride", "ride.rec"}, 1, "not a recording: its first frame"},

        // An output that is an input, by name or through a link, is refused
        // and the input stays as it was.
        {"BuildOverItsSource", floorAndLinks(), {"build", "floor.level", "-o", "floor.level"}, 1,
         "the output floor.level is the input floor.level (the same file)", {"floor.level"}},
        {"BuildOverAHardLinkToItsSource", floorAndLinks(), {"build", "floor.level", "-o", "hard.lev"}, 1, "(the same file)", {"floor.level"}},
        {"BuildOverASymlinkToItsSource", floorAndLinks(), {"build", "floor.level", "-o", "soft.lev"}, 1, "(the same file)", {"floor.level"}},
        {"BuildThroughADotPath", floorAndLinks(), {"build", "floor.level", "-o", "./floor.level"}, 1, "(the same file)", {"floor.level"}},
        {"RenderOverItsSource", floorAndLinks(), {"render", "floor.level", "-o", "floor.level"}, 1, "(the same file)", {"floor.level"}},
        {"RenderOverItsRide", floorAndLinks(), {"render", "floor.level", "-o", "ride.rec", "--ride", "ride.rec"}, 1,
         "(the same file)", {"ride.rec"}},
        {"WatchOverItsSource", floorAndLinks(), {"watch", "floor.level", "-o", "soft.lev"}, 1, "(the same file)", {"floor.level"}},
        // Outputs that are no files are never replaced by one.
        {"BuildOntoAFifo", [](const e2e::TempDir& dir) { files({{"floor.level", floorText}})(dir); fifo("out.lev")(dir); },
         {"build", "floor.level", "-o", "out.lev"}, 1, "cannot replace \"out.lev\": it is a FIFO, not a file"},
        {"RenderOntoADirectory", directory("out.png"), {"render", "floor.level", "-o", "out.png"}, 1,
         "cannot replace \"out.png\": it is a directory, not a file"},
        {"DumpOfATextSource", files({{"floor.level", floorText}}), {"dump", "floor.level"}, 1,
         "floor.level: is a source, not a built level"},
        {"DumpIntoItsLevel", files({{"floor.lev", floorLevel}}), {"dump", "floor.lev"}, 1, "standard output is floor.lev itself",
         {"floor.lev"}, "", "floor.lev"},

        // Text sources: a byte-order mark is no command; error text stays short.
        {"ByteOrderMark", files({{"bom.level", "\xEF\xBB\xBF" + floorText}}), {"build", "bom.level", "-o", "out.lev"}, 0,
         "out.lev: 2 triangles written"},
        {"TenMegabyteToken", files({{"long.level", "tri " + std::string(10 << 20, '7') + " 1 2 3 4 5\n"}}),
         {"build", "long.level", "-o", "out.lev"}, 1, "long.level:1: coordinate '7777777777"},
        {"ErrorOnEveryLine", files({{"bad.level", manyBadLines}}), {"build", "bad.level", "-o", "out.lev"}, 1, "... and 99980 more errors"},

        // Drawings: work is bounded before the XML reader starts, one cause
        // gives one line, and echoed text stays short.
        {"SvgElementWithFortyThousandAttributes", files({{"a.svg", svg("<rect" + manyAttributes + "/>")}}),
         {"build", "a.svg", "-o", "out.lev"}, 1, "a.svg:2: an element has 40000 attributes"},
        {"SvgRotatedByTenToThe308", files({{"r.svg", svg(floorRect + "<rect width='9' height='9' transform='rotate(1e308)'/>")}}),
         {"build", "r.svg", "-o", "out.lev"}, 0, "out.lev: 4 triangles written"},
        {"SvgOneBadCloneUsedTenThousandTimes", files({{"c.svg", svg(badClones)}}), {"build", "c.svg", "-o", "out.lev"}, 1,
         "c.svg: use #1 (line 2) in use #2 (line 2): refers to no element with id 'missing'"},
        {"SvgTenMegabyteToken", files({{"t.svg", svg("<rect id='r' height='5' width='" + std::string(10 << 20, '7') + "x'/>")}}),
         {"build", "t.svg", "-o", "out.lev"}, 1, "t.svg: rect 'r': attribute 'width'"},
        {"SvgHundredThousandSiblingGroups", files({{"g.svg", svg(siblings + floorRect)}}), {"build", "g.svg", "-o", "out.lev"}, 0,
         "out.lev: 2 triangles written"},
        {"SvgNestedTenThousandDeep", files({{"n.svg", svg(deep)}}), {"build", "n.svg", "-o", "out.lev"}, 1,
         "too deeply"},
        {"SvgSawOverTheCap", files({{"saw.svg", svg(saw)}}), {"build", "saw.svg", "-o", "out.lev"}, 1,
         "saw.svg: the drawing needs 12000 triangles, more than the 5000 the game uses; build with --simplify"},
        {"SvgSawSimplified", files({{"saw.svg", svg(saw)}}), {"build", "saw.svg", "-o", "out.lev", "--simplify", "4"}, 0,
         "triangles written (simplified from 12000 to "},
        {"SvgCloneOfItsOwnGroup", files({{"l.svg", svg("<g id='g'><use href='#g'/></g>")}}), {"build", "l.svg", "-o", "out.lev"}, 1,
         "refers to an element that contains this use"},
        // A sheet of 100,000 rules over 5,000 elements: matched through an
        // index, not rule by rule for every element (which took over a minute).
        {"SvgHundredThousandRulesOverFiveThousandElements", files({{"s.svg", svg(bigSheet)}}),
         {"build", "s.svg", "-o", "out.lev"}, 0, "out.lev: 2 triangles written"},
        // Rules an index cannot tell apart (200,000 on rect over 20,000
        // rects took minutes) are bounded, rules times elements; a rule's
        // declarations nobody reads (half a million) and a class attribute of
        // 300,000 names on an element cloned 900,000 times cost nothing later.
        {"SvgTwoHundredThousandRulesOnRect", files({{"s.svg", svg(sameRules)}}), {"build", "s.svg", "-o", "out.lev"}, 1,
         "s.svg: its style sheet's rules would be tried on its elements more than 20000000 times"},
        {"SvgRuleOfHalfAMillionDeclarations", files({{"s.svg", svg(fatRule)}}), {"build", "s.svg", "-o", "out.lev"}, 0,
         "out.lev: 2 triangles written"},
        {"SvgHugeClassAttributeClonedOften", files({{"s.svg", svg(longClassCloned)}}), {"build", "s.svg", "-o", "out.lev"}, 1,
         "too many points"},
        // A NUL byte makes no drawing a text source, named .svg or not.
        {"SvgWithANulByte", files({{"nul.svg", svg("<rect width='10' height='10'/>" + std::string(1, '\0'))}}),
         {"build", "nul.svg", "-o", "out.lev"}, 1, "nul.svg:1: XML error"},
        {"DrawingWithANulByteAndNoExtension", files({{"nul", svg("<rect width='10' height='10'/>" + std::string(1, '\0'))}}),
         {"build", "nul", "-o", "out.lev"}, 1, "nul:1: XML error"},
        // A line turning straight back under an endless miter limit: Clipper's
        // miter lies past its coordinate range, and it throws.
        {"SvgEndlessMiterOnALineTurningBack", files({{"m.svg", svg(endlessMiter)}}), {"build", "m.svg", "-o", "out.lev"}, 1,
         "m.svg: polyline #1 (line 2): its outlines reach beyond what Clipper can join"},
        // Outlines crossing themselves millions of times, which their point
        // count does not tell (the 20,000 points took minutes and gigabytes
        // to join): their crossings are counted first, up to a cap, the
        // outlines of strokes as Clipper makes them.
        {"SvgRandomEvenOddPolygonOf4000Points", files({{"eo.svg", randomEvenOddPolygon(4000)}}),
         {"build", "eo.svg", "-o", "out.lev"}, 1,
         "eo.svg: the drawing's outlines cross each other more than 100000 times, more than the level tool joins"},
        {"SvgRandomEvenOddPolygonOf8000Points", files({{"eo.svg", randomEvenOddPolygon(8000)}}),
         {"build", "eo.svg", "-o", "out.lev"}, 1, "the drawing's outlines cross each other more than 100000 times"},
        {"SvgRandomEvenOddPolygonOf20000Points", files({{"eo.svg", randomEvenOddPolygon(20000)}}),
         {"build", "eo.svg", "-o", "out.lev", "--simplify", "8"}, 1, "the drawing's outlines cross each other more than 100000 times"},
        {"SvgRandomStrokeOf5000Points", files({{"st.svg", randomStrokedLine(5000)}}), {"build", "st.svg", "-o", "out.lev"}, 1,
         "st.svg: the drawing's outlines cross each other more than 100000 times"},
        // A wide stroke along a random walk of short steps folds over itself
        // at every step (5,000 steps took 29 s to join).
        {"SvgWideStrokeAlongARandomWalk", files({{"w.svg", svg(walk)}}), {"build", "w.svg", "-o", "out.lev"}, 1,
         "w.svg: the drawing's outlines cross each other more than 100000 times"},
        // Under the cap the union is made, and the drawing refused for what it needs.
        {"SvgRandomEvenOddPolygonUnderTheCrossingCap", files({{"eo.svg", randomEvenOddPolygon(700)}}),
         {"build", "eo.svg", "-o", "out.lev"}, 1, "eo.svg: the drawing needs"},
        {"SvgRandomStrokeUnderTheCrossingCap", files({{"st.svg", randomStrokedLine(400)}}), {"build", "st.svg", "-o", "out.lev"}, 1,
         "st.svg: the drawing needs"},
        // Each element's own crossings are few, the ground of them all has many.
        {"SvgHatchOfCrossingHairlines", files({{"h.svg", svg(hatch)}}), {"build", "h.svg", "-o", "out.lev"}, 1,
         "h.svg: the drawing's outlines cross each other more than 100000 times"},
        // Counting crossings compares every pair of edges beside each other
        // (7,000 squares stacked almost on one another took 6 s to count).
        {"SvgSevenThousandStackedSquares", files({{"q.svg", svg(stackedSquares)}}), {"build", "q.svg", "-o", "out.lev"}, 1,
         "q.svg: the drawing's outlines lie too close side by side"},
        // Every use of a clip path joins all its edges again (2,400 uses of
        // one of 88,000 edges took 13.6 s).
        {"SvgLargeClipUsedTwoThousandTimes", files({{"c.svg", svg(bigClip)}}), {"build", "c.svg", "-o", "out.lev"}, 1,
         "c.svg: the drawing's clip paths have more than 20000000 edges in all its uses"},
        // Joining a stroke's bands side by side costs far more than a fill's
        // edges (a zigzag of 12,400 teeth took 3.3 s).
        {"SvgStrokedZigzagOfTallTeeth", files({{"z.svg", svg(zigzag)}}), {"build", "z.svg", "-o", "out.lev"}, 1,
         "z.svg: polyline #1 (line 2): its outlines have 6999 stroked segments with up to 6999 side by side"},
    };
}

// Running out of memory anywhere in a build ends it with one line and
// status 1, the old output untouched, at every limit (Clipper fails inside
// and carries on half torn down unless allocation failures never reach it).
// The polygon crosses itself below the crossing cap, so its union is made,
// and then the unions of its simplified outlines, in some 50 MiB (the first
// union in 16); the tool alone runs in 8. AddressSanitizer runs under no
// address-space limit, so this is the normal build's test.
TEST(BadLevelToolMemory, RunningOutOfMemoryInTheUnionLeavesTheOutputAsItWas) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limits here";
#endif
    e2e::TempDir dir;
    e2e::writeFileBytes(dir.file("eo.svg"), randomEvenOddPolygon(800));
    for (long mib : {12, 20, 28, 36}) {
        SCOPED_TRACE(std::to_string(mib) + " MiB");
        e2e::writeFileBytes(dir.file("out.lev"), "the old level");
        const e2e::RunResult r =
            badinput::runLimited("skorva-level", {"build", "eo.svg", "-o", "out.lev", "--simplify", "2"}, dir.path(),
                                 {secondsAllowed, mib});
        ASSERT_TRUE(r.exit.exited);
        EXPECT_EQ(r.exit.status, 1) << r.err;
        EXPECT_EQ(r.err, "skorva-level: not enough memory for this work; no output was written\n");
        EXPECT_EQ(e2e::readFileBytes(dir.file("out.lev")), "the old level");
    }
}

class BadLevelToolInput : public ::testing::TestWithParam<ToolCase> {};

TEST_P(BadLevelToolInput, EndsInTimeWithItsResultOrOneLine) {
    const ToolCase& c = GetParam();
    e2e::TempDir dir;
    c.prepare(dir);
    std::vector<std::string> kept;
    for (const std::string& name : c.keptFiles) kept.push_back(e2e::readFileBytes(dir.file(name)));

    const e2e::RunResult r = limitedTool(c.args, dir, c.stdoutTo.empty() ? "" : dir.file(c.stdoutTo));
    const std::string said = r.out + r.err;
    std::printf("skorva-level %-38s exited %-3s status %d; said: %.200s\n", c.name, r.exit.exited ? "yes" : "no",
                r.exit.status, said.c_str());
    ASSERT_TRUE(r.exit.exited) << "still running after " << secondsAllowed << " s";
    EXPECT_EQ(r.exit.status, c.status) << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(e2e::readFileBytes(dir.file(c.keptFiles[i])), kept[i]) << c.keptFiles[i] << " changed";
    }
    if (!c.picture.empty()) {
        EXPECT_GT(redPixels(dir.file(c.picture)), 100) << "the level is not in the picture";
    }
    if (c.status != 0) {
        // One line; a source with an error on every line shows its first ones.
        const std::size_t lines = static_cast<std::size_t>(std::count(said.begin(), said.end(), '\n'));
        EXPECT_LE(lines, c.name == std::string("ErrorOnEveryLine") ? 22u : 1u) << said;
        EXPECT_LT(said.size(), 40u * 1000) << "error text without bound";
    }
    for (const std::string& name : dir.filesEndingWith("")) {
        EXPECT_FALSE(e2e::isTemporaryOutputName(name)) << "temporary file left: " << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, BadLevelToolInput, ::testing::ValuesIn(toolCases()),
                         [](const ::testing::TestParamInfo<ToolCase>& info) { return info.param.name; });

// watch keeps watching whatever a save holds: a drawing that makes Clipper
// throw, or one that needs more memory than watch may take, costs that one
// build, and the next good save is built.
TEST(BadLevelToolWatch, ASaveThatFailsInsideClipperOrOutOfMemoryCostsOneBuild) {
    e2e::TempDir dir;
    e2e::writeFileBytes(dir.file("floor.level"), floorText);
    const std::string good = svg("<rect x='-300' y='240' width='1200' height='60'/>");
    e2e::writeFileBytes(dir.file("d.svg"), good);
#if defined(__SANITIZE_ADDRESS__)
    const std::string limit = "";
#else
    const std::string limit = "ulimit -v " + std::to_string(12 * 1024) + "; ";
#endif
    e2e::Child watch({"/bin/sh", "-c", limit + "exec \"$0\" watch d.svg -o 0.lev", e2e::program("skorva-level")}, dir.path());
    auto waitFor = [&](const std::function<bool()>& done) {
        for (int tries = 0; tries < 1000 && !done(); ++tries) e2e::sleepSeconds(0.01);
        return done();
    };
    ASSERT_TRUE(waitFor([&] { return e2e::fileExists(dir.file("0.lev")); })) << watch.stderrText();
    const std::string built = e2e::readFileBytes(dir.file("0.lev"));
    const auto save = [&](const std::string& text) {
        e2e::writeFileBytes(dir.file("next"), text);
        ASSERT_EQ(rename(dir.file("next").c_str(), dir.file("d.svg").c_str()), 0);
    };
    save(svg("<polyline fill='none' stroke='black' stroke-width='10' stroke-miterlimit='1e308' points='0,0 100,0 50,0'/>"));
    EXPECT_TRUE(waitFor([&] { return watch.stderrText().find("Clipper can join") != std::string::npos; })) << watch.stderrText();
#if !defined(__SANITIZE_ADDRESS__)
    save(randomEvenOddPolygon(800));
    EXPECT_TRUE(waitFor([&] { return watch.stderrText().find("not enough memory") != std::string::npos; }))
        << watch.stderrText();
#endif
    EXPECT_TRUE(watch.running()) << watch.stderrText();
    EXPECT_EQ(e2e::readFileBytes(dir.file("0.lev")), built) << "the last good level stays";
    save(svg("<rect x='-300' y='240' width='600' height='60'/><rect x='500' y='240' width='100' height='60'/>"));
    EXPECT_TRUE(waitFor([&] { return e2e::readFileBytes(dir.file("0.lev")) != built; })) << watch.stderrText();
    watch.signal(SIGTERM);
    const e2e::ExitResult exit = watch.wait(secondsAllowed);
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.status, 0) << watch.stderrText();
}

// watch keeps watching when its source is replaced by a directory, says so,
// and builds again when a file is back.
TEST(BadLevelToolWatch, SourceReplacedByADirectory) {
    e2e::TempDir dir;
    e2e::writeFileBytes(dir.file("floor.level"), floorText);
    e2e::Child watch({e2e::program("skorva-level"), "watch", "floor.level", "-o", "0.lev"}, dir.path());
    auto waitFor = [&](const std::function<bool()>& done) {
        for (int tries = 0; tries < 300 && !done(); ++tries) e2e::sleepSeconds(0.01);
        return done();
    };
    ASSERT_TRUE(waitFor([&] { return e2e::fileExists(dir.file("0.lev")); })) << watch.stderrText();
    const std::string built = e2e::readFileBytes(dir.file("0.lev"));

    ASSERT_EQ(mkdir(dir.file("new").c_str(), 0755), 0);
    ASSERT_EQ(unlink(dir.file("floor.level").c_str()), 0);
    ASSERT_EQ(rename(dir.file("new").c_str(), dir.file("floor.level").c_str()), 0);
    EXPECT_TRUE(waitFor([&] { return watch.stderrText().find("it is a directory") != std::string::npos; })) << watch.stderrText();
    EXPECT_TRUE(watch.running()) << watch.stderrText();
    EXPECT_EQ(e2e::readFileBytes(dir.file("0.lev")), built) << "the last good level stays";

    ASSERT_EQ(rmdir(dir.file("floor.level").c_str()), 0);
    e2e::writeFileBytes(dir.file("next"), "tri 0 160 600 160 600 200\n");
    ASSERT_EQ(rename(dir.file("next").c_str(), dir.file("floor.level").c_str()), 0);
    EXPECT_TRUE(waitFor([&] { return e2e::readFileBytes(dir.file("0.lev")).size() == 4 + 24; })) << watch.stderrText();

    watch.signal(SIGTERM);
    const e2e::ExitResult exit = watch.wait(secondsAllowed);
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.status, 0) << watch.stderrText();
}

}  // namespace
