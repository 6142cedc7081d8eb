// skorva-level as level makers run it: exit codes, messages, and the files it
// writes.

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

#include "tests/support/e2e.h"
#include "tools/level/check.h"
#include "tools/level/compile.h"
#include "tools/level/level_file.h"
#include "tools/level/render.h"

using namespace leveltool;

namespace {

// Runs the real program with cwd as its working directory, so the tests can pass bare file names
// and find the same short names in its messages.
e2e::RunResult tool(const std::vector<std::string>& args, const std::string& cwd) {
    std::vector<std::string> argv{e2e::program("skorva-level")};
    argv.insert(argv.end(), args.begin(), args.end());
    return e2e::run(argv, cwd);
}

void writeText(const std::string& path, const std::string& text) { e2e::writeFileBytes(path, text); }

// Temporary files of the atomic replace are hidden: ".NAME.PID-XXXXXX".
bool temporaryFilesLeft(const e2e::TempDir& dir) {
    // An empty suffix matches every name, so this goes through all files in the directory.
    for (const std::string& name : dir.filesEndingWith(""))
        if (e2e::isTemporaryOutputName(name)) return true;
    return false;
}


// A floor under the start pose: world y 240 .. 300 across x -300 .. 900.
const std::vector<FileTriangle> floorUnderStart = {{-200, 160, 600, 160, 600, 200}, {-200, 160, 600, 200, -200, 200}};

}  // namespace

TEST(LevelTool, DumpThenBuildGivesBackTheSameBytes) {
    e2e::TempDir dir;
    std::vector<FileTriangle> full;
    for (int i = 0; i < 5000; ++i) full.push_back({i, -i, i + 7, 3 * i, -i, 11});
    // The levels cover what a text round trip could lose: an empty file, the ends of the 32-bit
    // range, repeated and flat triangles, and a full store of 5000. A dump that dropped or merged
    // odd triangles would fail here.
    const std::vector<std::vector<FileTriangle>> levels = {
        {},
        {{100, -20, 200, -20, 150, 40}},
        {{-2147483647 - 1, 2147483647, 0, 0, 5, 5}, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}},  // extremes, repeats, flat
        floorUnderStart,
        full,
    };
    for (std::size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        const std::string original = encodeLevelFile(levels[i]);
        e2e::writeFileBytes(dir.file("in.lev"), original);
        const e2e::RunResult dumped = tool({"dump", "in.lev"}, dir.path());
        ASSERT_EQ(dumped.exit.status, 0) << dumped.err;
        writeText(dir.file("dumped.level"), dumped.out);
        const e2e::RunResult built = tool({"build", "dumped.level", "-o", "out.lev"}, dir.path());
        ASSERT_EQ(built.exit.status, 0) << built.err;
        // The text stops before a plural s, so it fits a count of one as well as the others.
        EXPECT_NE(built.out.find(std::to_string(levels[i].size()) + " triangle"), std::string::npos) << built.out;
        // Comparing bytes rather than triangles also covers their order, the order of corners and
        // the count in front.
        EXPECT_EQ(e2e::readFileBytes(dir.file("out.lev")), original);
    }
}

TEST(LevelTool, BuildErrorsExitOneAndWriteNothing) {
    e2e::TempDir dir;
    // The first line is sound on purpose: a source that is only partly good must not leave a
    // partial level behind.
    writeText(dir.file("bad.level"), "tri 0 0 10 0 0 10\n# next one crosses itself\npoly 0 0 10 10 10 0 0 10\n");
    const e2e::RunResult r = tool({"build", "bad.level", "-o", "out.lev"}, dir.path());
    EXPECT_EQ(r.exit.status, 1);
    EXPECT_NE(r.err.find("bad.level:3: poly: the outline crosses itself"), std::string::npos) << r.err;
    EXPECT_FALSE(e2e::fileExists(dir.file("out.lev")));
    EXPECT_FALSE(temporaryFilesLeft(dir));
}

TEST(LevelTool, UsageErrorsExitTwoAndHelpExitsZero) {
    e2e::TempDir dir;
    writeText(dir.file("a.level"), "tri 0 0 10 0 0 10\n");
    // Each command line is wrong in itself: an unknown or missing command, a missing or extra
    // file, an option without its value or one that belongs to another command. a.level exists, so
    // a missing input cannot be what fails the cases built on it. The .lev files of the check case
    // do not exist. An unreadable file gives status 1, so status 2 there means that arguments are
    // judged before files are opened.
    const std::vector<std::vector<std::string>> usage = {
        {},
        {"frobnicate"},
        {"build", "a.level"},
        {"build", "-o", "out.lev"},
        {"build", "a.level", "b.level", "-o", "out.lev"},
        {"build", "a.level", "-o"},
        {"build", "a.level", "-o", "x.lev", "--width", "9"},
        {"dump"},
        {"check", "a.lev", "b.lev"},
        {"render", "a.level"},
        {"render", "a.level", "-o", "a.png", "--width", "wide"},
        {"watch", "a.level"},
    };
    for (const auto& args : usage) {
        std::string line;
        for (const std::string& a : args) line += a + " ";
        SCOPED_TRACE(line);
        const e2e::RunResult r = tool(args, dir.path());
        EXPECT_EQ(r.exit.status, 2);
        EXPECT_NE(r.err.find("skorva-level"), std::string::npos);
    }
    // The loop variable is a std::string, not a const char*, so that the expected text below can
    // be joined with +.
    for (const std::string command : {"build", "dump", "check", "render", "watch"}) {
        const e2e::RunResult r = tool({command, "--help"}, dir.path());
        EXPECT_EQ(r.exit.status, 0);
        EXPECT_NE(r.out.find("skorva-level " + command), std::string::npos) << r.out;
    }
    const e2e::RunResult whole = tool({"--help"}, dir.path());
    EXPECT_EQ(whole.exit.status, 0);
    EXPECT_NE(whole.out.find("render"), std::string::npos);
}

// Pins down the split between errors and warnings. A file of which the game would use less than
// announced, or nothing at all, gives status 1, while oddities that still load give warnings and
// status 0. The findings go to stdout in both cases.
TEST(LevelTool, CheckTellsWhatTheGameWillMakeOfAFile) {
    e2e::TempDir dir;
    const std::string good = encodeLevelFile(floorUnderStart);
    std::string tooMany = encodeLevelFile(std::vector<FileTriangle>(5001, FileTriangle{0, 0, 1, 0, 0, 1}));
    // The count says more than the store holds; the file holds what the game reads, or less.
    std::string fullStore = encodeLevelFile(std::vector<FileTriangle>(5000, FileTriangle{0, 0, 1, 0, 0, 1}));
    // The count is little-endian: 0x1770 is 6000. The explicit length 4 is needed because the
    // bytes contain zeros, at which a string built from the bare literal would end.
    fullStore.replace(0, 4, std::string("\x70\x17\x00\x00", 4));  // 6000
    // Four bytes of count and 24 for each triangle, so this cut leaves exactly 4000 whole
    // triangles. That is fewer than the 5000 the game would read for a count of 6000.
    const std::string shortStore = fullStore.substr(0, 4 + 24 * 4000);
    // A flat triangle inside the body point, then one that really covers wheel 2.
    const std::vector<FileTriangle> pointThenWheel = {{133, 66, 133, 66, 133, 66}, floorUnderStart[0], floorUnderStart[1],
                                                     {190, 120, 210, 120, 200, 140}};
    std::string negative = good;
    // Four 0xff bytes read as a signed 32-bit count give -1.
    negative.replace(0, 4, std::string("\xff\xff\xff\xff", 4));
    struct Case {
        const char* name;
        std::string bytes;
        int status;
        std::vector<std::string> says;
    };
    // Triangles are in file units and messages in world units, 1.5 times as large: x 190 to 210
    // becomes 285 to 315, which spans wheel 2 at 300. Dropping one byte from the two-triangle file
    // leaves 51 of 52 bytes, hence one whole triangle present. The repeated case lists the corners
    // of triangle 0 from another starting corner, so a repeat is found whatever corner comes
    // first.
    const std::vector<Case> cases = {
        {"well-formed", good, 0, {"2 triangles, x -300 to 900, y 240 to 300 (world units)"}},
        {"no count", "\x02\x00", 1, {"error: the file is shorter than its 4-byte triangle count"}},
        {"shorter than its count", good.substr(0, good.size() - 1), 1, {"error: the file is shorter than its count: 2 triangles announced, 1 present"}},
        {"above capacity", tooMany, 1, {"error: 5001 triangles announced, more than the 5000 the game holds: it uses the first 5000", "5001 triangles (the game uses 5000)"}},
        {"count above capacity, store full", fullStore, 1, {"error: 6000 triangles announced, more than the 5000 the game holds: it uses the first 5000"}},
        {"count above capacity, store short", shortStore, 1,
         {"error: the file is shorter than the 5000 of its count 6000 that the game reads, 4000 present; the game keeps the level it had"}},
        {"flat triangle at the start", encodeLevelFile(pointThenWheel), 0,
         {"warning: triangle 0 has zero area", "warning: triangle 3 overlaps the vehicle's start pose (wheel 2 at 300, 200)"}},
        {"trailing bytes", good + "xyz", 0, {"warning: 3 bytes after the last triangle"}},
        {"zero area", encodeLevelFile({floorUnderStart[0], floorUnderStart[1], {5, 5, 10, 10, 20, 20}}), 0, {"warning: triangle 2 has zero area"}},
        {"repeated", encodeLevelFile({floorUnderStart[0], floorUnderStart[1], {600, 200, -200, 160, 600, 160}}), 0, {"warning: triangle 2 repeats"}},
        {"start pose inside ground", encodeLevelFile({floorUnderStart[0], {60, 120, 80, 120, 70, 140}}), 0,
         {"warning: triangle 1 overlaps the vehicle's start pose (wheel 1 at 100, 200)"}},
        {"nothing below", encodeLevelFile({{400, 160, 600, 160, 600, 200}}), 0, {"warning: nothing lies below the start position"}},
        {"empty", encodeLevelFile({}), 0, {"warning: nothing lies below", "0 triangles"}},
        {"negative count", negative, 0, {"warning: the count is negative (-1)", "warning: nothing lies below"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::writeFileBytes(dir.file("x.lev"), c.bytes);
        const e2e::RunResult r = tool({"check", "x.lev"}, dir.path());
        EXPECT_EQ(r.exit.status, c.status) << r.out;
        for (const std::string& s : c.says) EXPECT_NE(r.out.find(s), std::string::npos) << r.out;
        // name is a const char*. Turning one side into a std::string compares the text instead of
        // the addresses.
        if (c.name == std::string("well-formed")) {
            EXPECT_EQ(r.out.find("warning"), std::string::npos) << r.out;
        }
        // The first case holds all 5000 triangles the game reads, so it must not be called short
        // although its count says 6000. In the second, triangle 0 lies inside the body point but
        // has no area, so it must not count as an overlap.
        if (c.name == std::string("count above capacity, store full") || c.name == std::string("flat triangle at the start")) {
            EXPECT_EQ(r.out.find("shorter"), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find("triangle 0 overlaps"), std::string::npos) << r.out;
        }
    }
    const e2e::RunResult missing = tool({"check", "absent.lev"}, dir.path());
    EXPECT_EQ(missing.exit.status, 1);
    EXPECT_NE(missing.out.find("cannot be read"), std::string::npos);
}

namespace {

// Reads a PNG as packed 8-bit RGB. Beginning the read fills in width and height, and the format
// has to be set before PNG_IMAGE_SIZE, which computes the buffer size from all three. When
// finishing fails, picture already has its new size, so callers must check the result before using
// it.
bool readPng(const std::string& path, Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

// Projects the point on the line and clamps t to 0 .. 1, so that beyond an end the distance is to
// that end. For the segment (0,0)-(10,0), point (5,3) gives t 0.5 and distance 3, while (13,4)
// gives t 1.3, clamped to 1, and distance 5. A segment of no length is treated as its start point,
// which avoids dividing by zero.
double distanceToSegment(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::fmax(0, std::fmin(1, ((px - ax) * dx + (py - ay) * dy) / len2)) : 0;
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

}  // namespace

// Checks the picture in two ways. The file must equal what renderLevel draws in this process, and
// the pixels must agree with geometry worked out here, which would catch a fault that both
// pictures share.
TEST(LevelTool, RenderDrawsEdgesInRedAtTheAskedWidth) {
    e2e::TempDir dir;
    const std::vector<FileTriangle> level = {floorUnderStart[0], floorUnderStart[1], {700, 100, 900, 150, 760, 190}};
    e2e::writeFileBytes(dir.file("x.lev"), encodeLevelFile(level));
    // A ride of 100 frames moving right along the floor.
    std::vector<FrameRecord> ride(100);
    for (int f = 0; f < 100; ++f) {
        // The body point runs from x 200 to 695 at y 220, just above the floor's top at 240. The
        // other points stay at the origin, so a path drawn from one of them would not match the
        // expected picture.
        ride[f].pos[0] = Vec2(200 + 5 * f, 220);
        ride[f].pos[1] = ride[f].pos[2] = ride[f].centre = Vec2(0, 0);
    }
    e2e::writeRecording(dir.file("ride.rec"), ride);

    const e2e::RunResult r = tool({"render", "x.lev", "-o", "x.png", "--width", "700", "--ride", "ride.rec"}, dir.path());
    ASSERT_EQ(r.exit.status, 0) << r.err;
    Picture png;
    ASSERT_TRUE(readPng(dir.file("x.png"), png));
    EXPECT_EQ(png.width, 700);

    std::vector<Point> path;
    for (const FrameRecord& f : ride) path.push_back({f.pos[0].x, f.pos[0].y});
    PictureFrame frame;
    // frame receives the origin and scale of the picture. They turn world positions into pixels
    // below as (world - origin) * scale.
    const Picture expected = renderLevel(level, path, 700, &frame);
    ASSERT_EQ(png.height, expected.height);
    EXPECT_TRUE(png.rgb == expected.rgb) << "the PNG holds the rendered picture";

    int red = 0, yellow = 0;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x) {
            const std::uint8_t* p = &png.rgb[(static_cast<std::size_t>(y) * png.width + x) * 3];
            if (p[0] == 255 && p[1] == 255 && p[2] == 0) ++yellow;
            if (!(p[0] == 255 && p[1] == 0 && p[2] == 0)) continue;
            ++red;
            // The body point's circle is red too, as in the game.
            const double bodyX = (startPose[0].x - frame.originX) * frame.scale, bodyY = (startPose[0].y - frame.originY) * frame.scale;
            // Starts from the distance to the body point's circle, so red pixels of that circle
            // pass without lying near an edge. The radius used is at least 2 pixels, however small
            // the scale makes the circle.
            double nearest = std::fabs(std::hypot(x - bodyX, y - bodyY) - std::max(2.0, startPose[0].radius * frame.scale));
            for (const FileTriangle& t : level)
                for (int k = 0; k < 3; ++k) {
                    const int n = (k + 1) % 3;
                    // Corners are in file units, so they are first multiplied by 1.5 into world
                    // units and then mapped to pixels like the body point.
                    auto sx = [&](double fileX) { return (1.5 * fileX - frame.originX) * frame.scale; };
                    auto sy = [&](double fileY) { return (1.5 * fileY - frame.originY) * frame.scale; };
                    nearest = std::fmin(nearest, distanceToSegment(x, y, sx(t[2 * k]), sy(t[2 * k + 1]), sx(t[2 * n]), sy(t[2 * n + 1])));
                }
            // One pixel of slack covers the rounding of lines to whole pixels. As an ASSERT it
            // ends the test at the first stray pixel instead of reporting thousands.
            ASSERT_LE(nearest, 1.0) << "red pixel off every edge at " << x << ", " << y;
        }
    // Every edge is drawn: the level's outline is several hundred pixels long.
    EXPECT_GT(red, 1500);
    EXPECT_GT(yellow, 100) << "the ride's path is drawn";
}

TEST(LevelTool, RenderDrawsTheStartPoseInTheGamesColours) {
    PictureFrame frame;
    // With no triangles and no ride, the start pose is all there is to draw, so no level edge can
    // cover the sampled points.
    const Picture picture = renderLevel({}, {}, 400, &frame);
    // Finds the pixel nearest to a world point with the origin and scale that renderLevel
    // reported. The index is not checked against the size, so only points inside the picture may
    // be asked for.
    auto colourAt = [&](double worldX, double worldY) {
        const long x = std::lround((worldX - frame.originX) * frame.scale), y = std::lround((worldY - frame.originY) * frame.scale);
        const std::uint8_t* p = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    using RGB = std::array<int, 3>;
    // The rightmost point of each circle, where drawing a circle begins.
    EXPECT_EQ(colourAt(startPose[0].x + startPose[0].radius, startPose[0].y), (RGB{255, 0, 0})) << "body point";
    EXPECT_EQ(colourAt(startPose[1].x + startPose[1].radius, startPose[1].y), (RGB{0, 0, 255})) << "wheel 1";
    EXPECT_EQ(colourAt(startPose[2].x + startPose[2].radius, startPose[2].y), (RGB{0, 0, 255})) << "wheel 2";
    EXPECT_EQ(colourAt(startPose[1].x + 20, startPose[1].y), (RGB{0, 255, 0})) << "drive marker around wheel 1";
    EXPECT_EQ(colourAt((startPose[0].x + startPose[2].x) / 2, (startPose[0].y + startPose[2].y) / 2), (RGB{100, 100, 100}))
        << "the triangle between body point and wheel 2";
}

TEST(LevelTool, RenderTakesTextSourcesToo) {
    e2e::TempDir dir;
    writeText(dir.file("a.level"), "poly 0 160 600 160 600 200 0 200\n");
    // Without --width the picture takes defaultPictureWidth, which is checked below.
    const e2e::RunResult r = tool({"render", "a.level", "-o", "a.png"}, dir.path());
    ASSERT_EQ(r.exit.status, 0) << r.err;
    Picture png;
    ASSERT_TRUE(readPng(dir.file("a.png"), png));
    EXPECT_EQ(png.width, defaultPictureWidth);
}

// check takes what build takes, told by content, and checks what it builds.
TEST(LevelTool, CheckTakesSourcesAsBuildDoes) {
    e2e::TempDir dir;
    const std::string floorText = "poly -200 160 600 160 600 200 -200 200\n";
    const std::string floorDrawing =
        "<svg xmlns='http://www.w3.org/2000/svg'><path d='M -300 240 L 900 240 L 900 300 L -300 300 Z'/></svg>\n";
    struct Case {
        const char* file;
        std::string content;
        int status;
        std::string says;
    };
    // course.txt and drawing have names that say nothing about their format, so only their content
    // can select the right reader. The text source is in file units and the drawing in world
    // units. Both describe the same floor, as 600 * 1.5 = 900 and 160 * 1.5 = 240, so the same
    // bounds are expected.
    const std::vector<Case> cases = {
        {"course.level", floorText, 0, "course.level: builds 2 triangles, x -300 to 900, y 240 to 300 (world units)"},
        {"course.txt", floorText, 0, "course.txt: builds 2 triangles"},
        {"hill.svg", floorDrawing, 0, "hill.svg: builds 2 triangles, x -300 to 900, y 240 to 300"},
        {"drawing", floorDrawing, 0, "drawing: builds 2 triangles"},
        {"high.level", "tri -200 160 600 160 600 200\ntri 120 50 150 50 135 80\n", 0,
         "warning: triangle 1 overlaps the vehicle's start pose (body point"},
        {"bad.level", "tri 1 2 3\n", 1, "bad.level:1: error: tri needs 6 numbers"},
        {"binary", encodeLevelFile(floorUnderStart), 0, "binary: 2 triangles, x -300 to 900"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        writeText(dir.file(c.file), c.content);
        const e2e::RunResult r = tool({"check", c.file}, dir.path());
        EXPECT_EQ(r.exit.status, c.status) << r.out << r.err;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        // The messages about a binary file's count speak of triangles announced. A text source
        // read as binary would have its first four letters taken for such a count.
        EXPECT_EQ(r.out.find("announced"), std::string::npos) << "read as a binary level: " << r.out;
    }
}

TEST(LevelTool, WatchReplacesOutAtomicallyAndKeepsTheLastGoodOne) {
    e2e::TempDir dir;
    const std::string source = dir.file("course.level"), out = dir.file("0.lev");
    // A polygon of many points, so that a level file takes a while to write.
    auto bumpyGround = [](int height) {
        std::string poly = "poly";
        // The top edge zigzags by 4 units over 2001 points. With the two bottom corners that makes
        // 2003 points and so 2001 triangles, well inside the 5000 limit.
        for (int k = 0; k <= 2000; ++k) poly += " " + std::to_string(k * 3) + " " + std::to_string(height + (k % 2) * 4);
        return poly + " 6000 400 0 400\n";
    };
    const std::string first = "tri 0 0 10 0 0 10\n", second = bumpyGround(200), third = bumpyGround(150);
    writeText(source, first);
    e2e::Child watch({e2e::program("skorva-level"), "watch", "course.level", "-o", "0.lev"}, dir.path());

    // Polls for up to 200 * 0.05 = 10 seconds until OUT holds exactly the bytes that the given
    // source compiles to in this process. A missing file or an older level just means waiting
    // longer.
    auto waitForOut = [&](const std::string& levelText) {
        const std::string wanted = encodeLevelFile(compileLevelText(levelText, "x").triangles);
        for (int i = 0; i < 200; ++i) {
            if (e2e::fileExists(out) && e2e::readFileBytes(out) == wanted) return true;
            e2e::sleepSeconds(0.05);
        }
        return false;
    };
    ASSERT_TRUE(waitForOut(first)) << watch.stderrText();

    // Meanwhile a reader, like the game's reload, must only ever see whole levels.
    std::atomic<bool> reading{true};
    std::atomic<int> reads{0}, partial{0};
    // Reads OUT again and again while it is replaced. A read is partial when the count is missing,
    // or when the size is not exactly 4 + 24 bytes for each triangle, or when the announced number
    // differs from the triangles found.
    std::thread reader([&] {
        while (reading) {
            const std::string bytes = e2e::readFileBytes(out);
            const LevelBytes level = decodeLevel(bytes);
            if (!level.hasCount || bytes.size() != 4 + 24 * level.triangles.size() ||
                level.triangles.size() != static_cast<std::size_t>(level.announced))
                ++partial;
            ++reads;
        }
    });
    struct stat before {};
    stat(out.c_str(), &before);
    writeText(source, second);
    // From here to the join, results are kept in variables and not asserted. An ASSERT would
    // return from the test with the reader still joinable, and destroying such a std::thread ends
    // the whole program.
    const bool sawSecond = waitForOut(second);
    struct stat after {};
    stat(out.c_str(), &after);

    // Three numbers instead of six. The error must show up on stderr first, and only then is OUT
    // compared with the second level, so the comparison happens after the failed rebuild.
    writeText(source, "tri 0 0 1\n");  // a broken edit
    bool reported = false;
    for (int i = 0; i < 200 && !reported; ++i) {
        reported = watch.stderrText().find("course.level:1: tri needs 6 numbers") != std::string::npos;
        e2e::sleepSeconds(0.05);
    }
    const bool secondKept = waitForOut(second);

    // An editor that saves by renaming a new file over the old one.
    writeText(dir.file("course.level.new"), third);
    // After the rename the path names a different file from the one the watch began with, so
    // following only the original file would miss this edit.
    std::rename(dir.file("course.level.new").c_str(), source.c_str());
    const bool sawThird = waitForOut(third);
    reading = false;
    reader.join();
    watch.signal(SIGTERM);
    const e2e::ExitResult ended = watch.wait(10);

    EXPECT_TRUE(sawSecond);
    // A replaced file has a new inode number, while one rewritten in place would keep its old one.
    EXPECT_NE(before.st_ino, after.st_ino) << "OUT is replaced, not rewritten in place";
    EXPECT_TRUE(reported) << watch.stderrText();
    EXPECT_TRUE(secondKept) << "a broken edit leaves the last good OUT";
    EXPECT_TRUE(sawThird);
    // Makes the next check mean something: no partial reads would prove little if the reader had
    // hardly run.
    EXPECT_GT(reads.load(), 10);
    EXPECT_EQ(partial.load(), 0);
    EXPECT_TRUE(ended.exited);
    // SIGTERM is an orderly way to stop: the watch must exit by itself with status 0, not be
    // killed by the signal.
    EXPECT_EQ(ended.status, 0);
    // One line per rebuild: three good builds on stdout, the broken one on stderr.
    const std::string lines = watch.stdoutText();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3) << lines;
    EXPECT_NE(watch.stderrText().find("0.lev unchanged"), std::string::npos);
    EXPECT_FALSE(temporaryFilesLeft(dir));
}

TEST(LevelTool, ShippedCourseChecksWithoutWarnings) {
    e2e::TempDir dir;
    const e2e::RunResult r = tool({"check", e2e::assetDir() + "/0.lev"}, dir.path());
    EXPECT_EQ(r.exit.status, 0) << r.out;
    EXPECT_EQ(r.out.find("warning"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("error"), std::string::npos) << r.out;
    // Several windows (1024 world units) wide.
    const LevelBytes course = decodeLevel(e2e::readFileBytes(e2e::assetDir() + "/0.lev"));
    // Both ends start at 0, so the span measured always includes x 0. Even indices of a triangle
    // are x coordinates.
    std::int32_t left = 0, right = 0;
    for (const FileTriangle& t : course.triangles)
        for (int k = 0; k < 3; ++k) {
            left = std::min(left, t[2 * k]);
            right = std::max(right, t[2 * k]);
        }
    // The width is turned into world units: more than 5120 of them, which is at least 3414 file
    // units.
    EXPECT_GT(1.5 * (right - left), 5 * 1024.0);
}

namespace {

// Inside or on a triangle of file units, at a point in world units?
bool groundAt(const std::vector<FileTriangle>& triangles, double worldX, double worldY) {
    for (const FileTriangle& t : triangles) {
        double s[3];
        for (int k = 0; k < 3; ++k) {
            const int n = (k + 1) % 3;
            // The cross product of an edge and the line from its start to the point, all in world
            // units. Its sign tells on which side of the edge the point lies, and zero means on
            // the edge's line.
            s[k] = (1.5 * t[2 * n] - 1.5 * t[2 * k]) * (worldY - 1.5 * t[2 * k + 1]) -
                   (1.5 * t[2 * n + 1] - 1.5 * t[2 * k + 1]) * (worldX - 1.5 * t[2 * k]);
        }
        // The point is inside when it lies on the same side of all three edges. Both signs are
        // accepted because the winding of the triangles is not fixed.
        if ((s[0] >= 0 && s[1] >= 0 && s[2] >= 0) || (s[0] <= 0 && s[1] <= 0 && s[2] <= 0)) return true;
    }
    return false;
}

}  // namespace

TEST(LevelTool, BuildsDrawingsInWorldUnitsWithTunnels) {
    e2e::TempDir dir;
    writeText(dir.file("hill.svg"),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2000\" height=\"800\">\n"
              "  <rect id=\"floor\" x=\"-300\" y=\"300\" width=\"1500\" height=\"90\"/>\n"
              "  <path id=\"hill\" d=\"M 1200 390 L 1200 150 L 1800 150 L 1800 390 Z\n"
              "                      M 1300 290 L 1700 290 L 1700 200 L 1300 200 Z\"/>\n"
              "</svg>\n");
    const e2e::RunResult r = tool({"build", "hill.svg", "-o", "hill.lev"}, dir.path());
    ASSERT_EQ(r.exit.status, 0) << r.err;
    const LevelBytes level = decodeLevel(e2e::readFileBytes(dir.file("hill.lev")));
    // A rectangle takes two triangles, the hill with its tunnel eight.
    EXPECT_EQ(level.triangles.size(), 10u);
    // World 300 is file 200: drawings are in world units.
    EXPECT_TRUE(std::any_of(level.triangles.begin(), level.triangles.end(), [](const FileTriangle& t) {
        return t[1] == 200 || t[3] == 200 || t[5] == 200;
    }));
    // World y grows downwards. At x 1500 the hill reaches from 150 to 390 and the tunnel from 200
    // to 290, so 170 and 340 are ground, while 245 and 100 are air.
    EXPECT_TRUE(groundAt(level.triangles, 0, 350));
    EXPECT_TRUE(groundAt(level.triangles, 1500, 340)) << "under the tunnel";
    EXPECT_TRUE(groundAt(level.triangles, 1500, 170)) << "above the tunnel";
    EXPECT_FALSE(groundAt(level.triangles, 1500, 245)) << "inside the tunnel";
    EXPECT_FALSE(groundAt(level.triangles, 1500, 100)) << "above the hill";
    // Checking the built file as well shows that the drawing's floor lies under the start pose and
    // does not touch it.
    const e2e::RunResult checked = tool({"check", "hill.lev"}, dir.path());
    EXPECT_EQ(checked.out.find("warning"), std::string::npos) << checked.out;
}
