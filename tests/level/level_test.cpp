#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "level/level.h"
#include "tests/support/files.h"

namespace {

// A level file announcing `count` triangles followed by `stored` triangles
// whose integers are their vertex numbers (so every vertex is distinguishable).
std::string levelBytes(std::int32_t count, int stored) {
    std::string bytes;
    appendInt32LE(bytes, count);
    for (int v = 0; v < stored * 3; ++v) {
        appendInt32LE(bytes, 2 * v);
        appendInt32LE(bytes, -(2 * v + 1));
    }
    return bytes;
}

// A level already in use, so every case can tell "unchanged" from "replaced".
Level previousLevel() {
    Level level;
    level.triangleCount = 1;
    level.levelVerts[0] = Vec2(-7, -7);
    level.levelVerts[1] = Vec2(-8, -8);
    level.levelVerts[2] = Vec2(-9, -9);
    return level;
}

TEST(LevelLoader, ScalesFileUnitsByOneAndAHalf) {
    testfiles::TempDir dir;
    testfiles::writeLevel(dir.file("0.lev"), {{100, -20, 200, -20, 150, 40}});

    Level level;
    const LevelLoadResult result = loadLevel(level, dir.file("0.lev"));
    EXPECT_EQ(result.status, LevelLoadStatus::Loaded);
    ASSERT_EQ(level.triangleCount, 1);
    const Vec2 expected[3] = {{150, -30}, {300, -30}, {225, 60}};
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(level.levelVerts[j].x, expected[j].x);
        EXPECT_EQ(level.levelVerts[j].y, expected[j].y);
    }
}

struct LoadCase {
    const char* name;
    std::string bytes;  // file content; "missing" when no file is written
    bool writeFile;
    LevelLoadStatus status;
    std::int32_t countAfter;   // triangleCount after loading over previousLevel()
    bool keepsPrevious;        // the old vertices are still in place
    bool firstLoadSaysSomething;
};

// Test listings show a case by its name rather than its bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class LevelLoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LevelLoadTest, ReplacesAllOrNothing) {
    const LoadCase& c = GetParam();
    testfiles::TempDir dir;
    if (c.writeFile) testfiles::writeFileBytes(dir.file("0.lev"), c.bytes);

    Level level = previousLevel();
    const LevelLoadResult result = loadLevel(level, dir.file("0.lev"));
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(level.triangleCount, c.countAfter);
    EXPECT_LE(level.triangleCount, maxTriangles);
    EXPECT_EQ(result.stored, level.triangleCount);
    if (c.keepsPrevious) {
        EXPECT_EQ(level.levelVerts[0].x, -7);
        EXPECT_EQ(level.levelVerts[2].y, -9);
    }
    EXPECT_EQ(!describeLevelLoad(result, "0.lev").empty(), c.firstLoadSaysSomething);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LevelLoadTest,
    ::testing::Values(
        LoadCase{"Empty", levelBytes(0, 0), true, LevelLoadStatus::Loaded, 0, false, false},
        LoadCase{"Negative", levelBytes(-3, 2), true, LevelLoadStatus::Loaded, -3, false, false},
        LoadCase{"TrailingBytes", levelBytes(2, 2) + "junk", true, LevelLoadStatus::Loaded, 2, false, false},
        LoadCase{"AboveCapacity", levelBytes(5003, 5003), true, LevelLoadStatus::Clipped, 5000, false, true},
        LoadCase{"AboveCapacityShort", levelBytes(6000, 4000), true, LevelLoadStatus::Truncated, 1, true, true},
        LoadCase{"Truncated", levelBytes(3, 2) + "ab", true, LevelLoadStatus::Truncated, 1, true, true},
        LoadCase{"NoCount", "ab", true, LevelLoadStatus::NoCount, 1, true, true},
        LoadCase{"Missing", "", false, LevelLoadStatus::Unopened, 1, true, true}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST(LevelLoader, StoresFirstFiveThousandOfALargerFile) {
    testfiles::TempDir dir;
    testfiles::writeFileBytes(dir.file("0.lev"), levelBytes(5001, 5001));
    Level level;
    loadLevel(level, dir.file("0.lev"));
    // Vertex 14999 is the last one stored: integers 2 * 14999 and -(2 * 14999 + 1).
    EXPECT_EQ(level.levelVerts[14999].x, 1.5 * 29998);
    EXPECT_EQ(level.levelVerts[14999].y, 1.5 * -29999);
}

// A FIFO or a device in the level's place is not read, so a reload neither
// waits for a writer nor reads without end: the level in use stays.
TEST(LevelLoader, AFifoOrADeviceLeavesTheLevelInUse) {
    testfiles::TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo.lev").c_str(), 0600), 0);
    const int silentWriter = open(dir.file("fifo.lev").c_str(), O_RDWR);
    for (const std::string& path : {dir.file("fifo.lev"), std::string("/dev/zero")}) {
        Level level = previousLevel();
        EXPECT_EQ(loadLevel(level, path).status, LevelLoadStatus::Unopened) << path;
        EXPECT_EQ(level.triangleCount, 1);
        EXPECT_EQ(level.levelVerts[0].x, -7);
    }
    close(silentWriter);
}

TEST(LevelLoader, ReloadOfASmallerLevelReplacesTheCount) {
    testfiles::TempDir dir;
    testfiles::writeFileBytes(dir.file("0.lev"), levelBytes(4, 4));
    Level level;
    loadLevel(level, dir.file("0.lev"));
    testfiles::writeFileBytes(dir.file("0.lev"), levelBytes(1, 1));
    loadLevel(level, dir.file("0.lev"));
    EXPECT_EQ(level.triangleCount, 1);
    testfiles::writeFileBytes(dir.file("0.lev"), levelBytes(1, 0));  // editor mid-write
    loadLevel(level, dir.file("0.lev"));
    EXPECT_EQ(level.triangleCount, 1);
    EXPECT_EQ(level.levelVerts[1].x, 1.5 * 2);
}

// Reloads of the same file keep the boxes and grid; a file that moves one
// vertex, the count unchanged, must give that triangle its new box and list
// it where it now lies.
TEST(LevelLoader, ReloadThatMovesAVertexMovesItsTriangleInTheGrid) {
    testfiles::TempDir dir;
    std::string bytes = levelBytes(40, 40);
    testfiles::writeFileBytes(dir.file("0.lev"), bytes);
    Level level;
    loadLevel(level, dir.file("0.lev"));
    loadLevel(level, dir.file("0.lev"));
    const std::int32_t moved = 17;
    const std::string farX = [] {
        std::string x;
        appendInt32LE(x, 100000);
        return x;
    }();
    bytes.replace(4 + (3 * moved + 1) * 8, 4, farX);  // vertex 1 of triangle 17
    testfiles::writeFileBytes(dir.file("0.lev"), bytes);
    loadLevel(level, dir.file("0.lev"));

    ASSERT_EQ(level.levelVerts[3 * moved + 1].x, 150000.0);
    EXPECT_EQ(level.bounds[moved].maxX, 150000.0);
    EXPECT_EQ(level.grid.triangleCount, 40);
    const std::int32_t cell = gridCellOf(level.grid, level.levelVerts[3 * moved + 1]);
    const auto first = level.grid.triangles.begin() + level.grid.cellStart[cell];
    const auto last = level.grid.triangles.begin() + level.grid.cellStart[cell + 1];
    EXPECT_NE(std::find(first, last, moved), last);
}

}  // namespace
