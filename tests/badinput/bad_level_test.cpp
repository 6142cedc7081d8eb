// The game on levels that are hostile or broken: it must still ride, record
// whole frames and end within a second of SIGTERM with status 0.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/badinput/rides.h"
#include "tests/support/e2e.h"

namespace {

constexpr double endSeconds = 1.0;

std::string levelBytes(std::int32_t count, const std::vector<e2e::FileTriangle>& triangles) {
    std::string bytes;
    appendInt32LE(bytes, count);
    for (const e2e::FileTriangle& t : triangles)
        for (std::int32_t v : t) appendInt32LE(bytes, v);
    return bytes;
}

std::string levelBytes(const std::vector<e2e::FileTriangle>& triangles) { return encodeLevelFile(triangles); }

// A floor under the start, in file units (world / 1.5).
const std::vector<e2e::FileTriangle> floorUnderStart = {{-2000, 200, 2000, 200, 2000, 400},
                                                        {-2000, 200, 2000, 400, -2000, 400}};

// 5000 small triangles in a 100 x 50 grid below the start, every one within
// the drawn box around the vehicle's centre.
std::vector<e2e::FileTriangle> gridInView() {
    std::vector<e2e::FileTriangle> grid;
    for (int row = 0; row < 50; ++row)
        for (int column = 0; column < 100; ++column) {
            const std::int32_t x = -200 + 6 * column;
            const std::int32_t y = 180 + 4 * row;
            grid.push_back({x, y, x + 5, y, x, y + 3});
        }
    return grid;
}

struct LevelCase {
    const char* name;
    std::string bytes;
};

std::vector<LevelCase> levelCases() {
    constexpr std::int32_t lo = INT_MIN;
    constexpr std::int32_t hi = INT_MAX;
    std::vector<e2e::FileTriangle> clipped = gridInView();
    clipped.push_back({-2000, 200, 2000, 200, 0, 400});
    return {
        // A floor reaching to the ends of the 32-bit range, and triangles
        // made only of the extremes.
        {"CoordinatesAtThe32BitLimits",
         levelBytes({{lo, 200, hi, 200, hi, hi}, {lo, 200, hi, hi, lo, hi}, {hi, hi, hi, hi, hi, hi},
                     {lo, lo, lo, lo, lo, lo}, {lo, lo, hi, lo, 0, hi}, {hi, lo, lo, hi, hi, hi}})},
        {"HugeCountWithTwoTriangles", levelBytes(hi, floorUnderStart)},
        {"CountOneAboveTheStore", levelBytes(clipped)},
        {"CountOfMinusOne", levelBytes(-1, floorUnderStart)},
        {"MostNegativeCount", levelBytes(lo, floorUnderStart)},
        {"ZeroCount", levelBytes(0, floorUnderStart)},
        {"DegenerateTriangles",
         levelBytes({{100, 150, 100, 150, 100, 150}, {0, 150, 100, 150, 200, 150}, {-2000, 200, 2000, 200, 2000, 400}})},
        {"EmptyFile", ""},
    };
}

void expectRodeAndEnded(const badinput::RideOutcome& ride, const std::string& what) {
    std::printf("bad level %-40s recorded %-3s ended %-3s status %d after %.3f s, %zu records; said: %s\n",
                what.c_str(), ride.recorded ? "yes" : "no", ride.endedInTime ? "yes" : "no", ride.status,
                ride.secondsToEnd, ride.recordingBytes / 64, ride.out.c_str());
    EXPECT_TRUE(ride.recorded) << what << ": no frames reached the recording\n" << ride.out;
    EXPECT_TRUE(ride.endedInTime) << what << ": still running " << endSeconds << " s after SIGTERM";
    EXPECT_EQ(ride.status, 0) << what << "\n" << ride.out;
    EXPECT_EQ(ride.recordingBytes % 64, 0u) << what << ": a partial record";
    EXPECT_GE(ride.recordingBytes, 64u * 60) << what;
}

// Test listings show a case by its name rather than its bytes.
void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

class BadLevel : public ::testing::TestWithParam<LevelCase> {
protected:
    void SetUp() override { e2e::ensureDisplay(); }
};

TEST_P(BadLevel, GameRidesAndEndsOnSigterm) {
    const std::unique_ptr<e2e::TempDir> dir = badinput::rideDirectory(GetParam().bytes);
    const std::vector<badinput::RideOutcome> rides = badinput::rideAll({dir.get()}, endSeconds);
    expectRodeAndEnded(rides[0], GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Levels, BadLevel, ::testing::ValuesIn(levelCases()),
                         [](const ::testing::TestParamInfo<LevelCase>& info) { return info.param.name; });

// A FIFO in the level's place, without a writer or with one that never
// writes, is no level: the game says so and rides on an empty level instead
// of waiting in the open before its window.
TEST(BadLevelFile, AFifoInTheLevelsPlaceIsNeverWaitedFor) {
    e2e::ensureDisplay();
    const std::unique_ptr<e2e::TempDir> lonely = badinput::rideDirectory("");
    const std::unique_ptr<e2e::TempDir> silent = badinput::rideDirectory("");
    for (const e2e::TempDir* dir : {lonely.get(), silent.get()}) {
        ::unlink(dir->file("0.lev").c_str());
        ASSERT_EQ(::mkfifo(dir->file("0.lev").c_str(), 0600), 0);
    }
    // A writer that holds the FIFO open and writes nothing.
    const int writer = ::open(silent->file("0.lev").c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    const std::vector<badinput::RideOutcome> rides = badinput::rideAll({lonely.get(), silent.get()}, endSeconds);
    ::close(writer);
    for (const badinput::RideOutcome& ride : rides) {
        expectRodeAndEnded(ride, "0.lev is a FIFO");
        EXPECT_NE(ride.out.find("0.lev\" cannot be opened"), std::string::npos) << ride.out;
    }
}

int redPixels(const e2e::Image& image) {
    int count = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.r(x, y) > 200 && image.g(x, y) < 50 && image.b(x, y) < 50) ++count;
    return count;
}

// A full store of triangles, every one in view, so every frame erases and
// draws all 15000 edges.
TEST(BadLevelFile, FiveThousandTrianglesInViewAreRiddenAndDrawn) {
    e2e::ensureDisplay();
    const std::unique_ptr<e2e::TempDir> dir = badinput::rideDirectory(levelBytes(gridInView()));
    e2e::Child game({e2e::program("skorva")}, dir->path());
    const std::optional<std::string> window = e2e::waitForWindow(game.pid());
    ASSERT_TRUE(window) << game.stdoutText();
    for (int tries = 0; tries < 1000 && badinput::recordingIn(*dir).empty(); ++tries) e2e::sleepSeconds(0.02);
    for (int tries = 0; tries < 1000 && e2e::readFileBytes(badinput::recordingIn(*dir)).empty(); ++tries)
        e2e::sleepSeconds(0.02);
    const std::optional<e2e::Image> picture = e2e::screenshot(*window);
    ASSERT_TRUE(picture);
    // Each small triangle shows some twenty pixels of red edge.
    EXPECT_GT(redPixels(*picture), 5000 * 10);

    const auto signalled = std::chrono::steady_clock::now();
    game.signal(SIGTERM);
    const e2e::ExitResult exit = game.wait(endSeconds);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    std::printf("bad level %-40s red pixels %d, ended %-3s status %d after %.3f s\n", "5000 triangles in view",
                redPixels(*picture), exit.exited ? "yes" : "no", exit.status, seconds);
    ASSERT_TRUE(exit.exited) << "still running " << endSeconds << " s after SIGTERM";
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(e2e::readFileBytes(badinput::recordingIn(*dir)).size() % 64, 0u);
}

// A level cut short at every length up to 60 bytes: the count alone, the
// count and part of a triangle, two and a half triangles. Rides run a few at
// a time.
TEST(BadLevelFile, TruncatedAtEveryLengthUpTo60Bytes) {
    e2e::ensureDisplay();
    std::vector<e2e::FileTriangle> level = floorUnderStart;
    level.push_back({-100, 100, 100, 100, 0, 150});
    const std::string whole = levelBytes(level);
    ASSERT_GT(whole.size(), 60u);

    for (std::size_t first = 0; first <= 60; first += badinput::ridesAtOnce()) {
        std::vector<std::unique_ptr<e2e::TempDir>> dirs;
        std::vector<const e2e::TempDir*> batch;
        for (std::size_t length = first; length <= 60 && length < first + badinput::ridesAtOnce(); ++length) {
            dirs.push_back(badinput::rideDirectory(whole.substr(0, length)));
            batch.push_back(dirs.back().get());
        }
        const std::vector<badinput::RideOutcome> rides = badinput::rideAll(batch, endSeconds);
        for (std::size_t k = 0; k < rides.size(); ++k)
            expectRodeAndEnded(rides[k], "truncated to " + std::to_string(first + k) + " bytes");
    }
}

}  // namespace
