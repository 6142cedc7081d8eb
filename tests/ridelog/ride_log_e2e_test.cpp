// The real game writing ride logs and replaying with them: a replay shows
// the level the rider saw at each frame, whatever "0.lev" holds by then, and
// the drive marker on the wheel that drove after Space.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>

#include "tests/support/e2e.h"
#include "tests/support/test_canvas.h"
#include "tests/support/test_game.h"

namespace {

// A floor, and a triangle hanging above the vehicle as it brakes to a stop:
// where it hangs tells the levels apart on the screen.
std::vector<FileTriangle> floorWithHanging(FileTriangle hanging) {
    std::vector<FileTriangle> level = e2e::flatFloor(300);
    level.push_back(hanging);
    return level;
}
const std::vector<FileTriangle> firstLevel = floorWithHanging({-100, 0, -20, 0, -60, 40});
const std::vector<FileTriangle> secondLevel = floorWithHanging({200, 0, 300, 0, 250, 40});
const std::vector<FileTriangle> thirdLevel = floorWithHanging({80, -60, 160, -60, 120, -20});

std::unique_ptr<Level> levelOf(const std::vector<FileTriangle>& triangles) {
    auto level = std::make_unique<Level>();
    loadLevelBytes(*level, encodeLevelFile(triangles));
    return level;
}

// A screenshot as the canvas's pixel values (red, green, blue from the high byte down).
std::vector<std::uint32_t> pixelValues(const e2e::Image& shot) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(shot.width) * shot.height);
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            pixels[y * shot.width + x] = static_cast<std::uint32_t>(shot.r(x, y)) << 16 | shot.g(x, y) << 8 | shot.b(x, y);
    return pixels;
}

struct Shot {
    double seconds;  // after the window appeared
    std::vector<std::uint32_t> pixels;
};

// Screenshots of a replay of recordCount records every `every` seconds, up
// to a second before it can end (it runs at most 60 frames a second).
std::vector<Shot> replayShots(const e2e::TempDir& dir, const std::string& recording, std::size_t recordCount,
                              double every) {
    const double lastShot = static_cast<double>(recordCount) / 60 - 1;
    e2e::Child replay({e2e::program("skorva"), recording}, dir.path());
    const auto window = e2e::waitForWindow(replay.pid());
    EXPECT_TRUE(window) << replay.stderrText();
    std::vector<Shot> shots;
    const auto start = std::chrono::steady_clock::now();
    const auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    while (window && replay.running()) {
        e2e::sleepSeconds(every);
        const double t = seconds();
        if (t >= lastShot) break;
        if (auto image = e2e::screenshot(*window))
            if (image->width == windowWidth && image->height == windowHeight) shots.push_back({t, pixelValues(*image)});
    }
    EXPECT_TRUE(replay.wait(60).exited) << "the replay did not end by itself";
    EXPECT_EQ(replay.stderrText(), "") << "a replay with its log has nothing to say";
    return shots;
}

// What a replay window shows at record k: the record drawn once on black
// over level, with the drive marker on wheel.
using PictureOf = std::function<std::vector<std::uint32_t>(std::size_t record)>;

PictureOf picturesOf(const std::vector<FrameRecord>& records, std::function<const Level&(std::size_t)> levelAt,
                     std::function<std::int32_t(std::size_t)> wheelAt) {
    return [=](std::size_t k) -> std::vector<std::uint32_t> {
        static MemoryCanvas* canvas = new MemoryCanvas;
        SimState sim;
        initSimState(sim);
        for (int b = 0; b < 3; ++b) sim.pos[b] = records[k].pos[b];
        sim.centre = records[k].centre;
        sim.driveWheel = wheelAt(k);
        testgame::drawOnBlack(canvas->canvas, levelAt(k), sim, false);
        return testcanvas::snapshot(canvas->canvas);
    };
}

// The record whose picture the shot shows, searched outward from where the
// replay should have been at 60 frames a second; -1 when none matches.
long recordShown(const Shot& shot, std::size_t recordCount, const PictureOf& pictureOf) {
    const long count = static_cast<long>(recordCount);
    const long guess = std::min<long>(static_cast<long>(shot.seconds * 60), count - 1);
    const auto shows = [&](long k) { return k >= 0 && k < count && pictureOf(static_cast<std::size_t>(k)) == shot.pixels; };
    for (long distance = 0; distance < count; ++distance) {
        if (shows(guess - distance)) return guess - distance;
        if (distance > 0 && shows(guess + distance)) return guess + distance;
    }
    return -1;
}

class RideLogEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        e2e::ensureDisplay();
        dir.copyAsset("nums.bmp");
    }

    // Starts a ride holding Down, so the vehicle brakes to a stop on the floor.
    void startBraking() {
        game.emplace(std::vector<std::string>{e2e::program("skorva")}, dir.path());
        window = e2e::waitForWindow(game->pid()).value_or("");
        ASSERT_FALSE(window.empty()) << game->stderrText();
        e2e::keyDown(window, "Down");
    }

    std::vector<FrameRecord> endRide() {
        game->signal(SIGTERM);
        EXPECT_TRUE(game->wait(20).exited);
        const std::vector<std::string> rides = dir.filesEndingWith(".rec");
        EXPECT_EQ(rides.size(), 1u);
        recording = rides.empty() ? "" : rides[0];
        return rides.empty() ? std::vector<FrameRecord>{} : e2e::readRecording(dir.file(recording));
    }

    RideLog logOfTheRide() {
        const RideLogRead read = readRideLogFile(dir.file(recording + ".ride"));
        EXPECT_TRUE(read.opened);
        EXPECT_FALSE(read.problem) << describeRideLogProblem(*read.problem);
        return read.log;
    }

    e2e::TempDir dir;
    std::optional<e2e::Child> game;
    std::string window;
    std::string recording;
};

TEST_F(RideLogEndToEnd, ReplayShowsEachFrameOverTheLevelInUseThenNotTheFoldersLevel) {
    e2e::writeLevel(dir.file("0.lev"), firstLevel);
    ASSERT_NO_FATAL_FAILURE(startBraking());
    ASSERT_GE(e2e::waitForRecords(dir, 300, 60).size(), 300u);
    e2e::writeLevel(dir.file("0.lev"), secondLevel);  // in use from the reload at frame 1000
    ASSERT_GE(e2e::waitForRecords(dir, 1250, 120).size(), 1250u);
    const std::vector<FrameRecord> records = endRide();
    e2e::writeLevel(dir.file("0.lev"), thirdLevel);  // what the folder holds when the ride is replayed

    const RideLog log = logOfTheRide();
    ASSERT_EQ(log.levels.size(), 2u);
    EXPECT_EQ(log.levels[1].firstFrame, 1000);
    ASSERT_TRUE(log.end);
    EXPECT_EQ(log.end->how, RideEnd::Signal);
    EXPECT_EQ(log.end->frameCount, static_cast<std::int32_t>(records.size()));

    const std::vector<Shot> shots = replayShots(dir, recording, records.size(), 1.0);
    const auto first = levelOf(firstLevel);
    const auto second = levelOf(secondLevel);
    const auto levelAtRecord = [&](std::size_t k) -> const Level& { return k < 1000 ? *first : *second; };
    const PictureOf pictureOf = picturesOf(records, levelAtRecord, [](std::size_t) { return 1; });
    const PictureOf overTheFirst = picturesOf(records, [&](std::size_t) -> const Level& { return *first; },
                                              [](std::size_t) { return 1; });
    bool before = false, after = false;
    for (const Shot& shot : shots) {
        const long k = recordShown(shot, records.size(), pictureOf);
        ASSERT_GE(k, 0) << "the window at " << shot.seconds << " s is no record drawn over its level";
        before |= k < 1000;
        if (k >= 1000) {
            after = true;
            ASSERT_NE(overTheFirst(k), shot.pixels) << "the levels must look different at record " << k;
        }
    }
    EXPECT_TRUE(before) << "no screenshot of the frames before the reload";
    EXPECT_TRUE(after) << "no screenshot of the frames after the reload";
}

TEST_F(RideLogEndToEnd, ReplayPutsTheDriveMarkerOnTheWheelThatDroveAfterSpace) {
    e2e::writeLevel(dir.file("0.lev"), e2e::flatFloor(300));
    ASSERT_NO_FATAL_FAILURE(startBraking());
    ASSERT_GE(e2e::waitForRecords(dir, 90, 60).size(), 90u);
    e2e::keyDown(window, "space");
    e2e::sleepSeconds(0.1);
    e2e::keyUp(window, "space");
    e2e::sleepSeconds(3);
    const std::vector<FrameRecord> records = endRide();

    std::int32_t pressed = -1;
    for (const RideKeyChange& change : logOfTheRide().keyChanges)
        if (change.code == key::space && change.down && pressed < 0) pressed = change.frame;
    ASSERT_GE(pressed, 90) << "the log holds no press of space";

    const std::vector<Shot> shots = replayShots(dir, recording, records.size(), 0.25);
    const auto floor = levelOf(e2e::flatFloor(300));
    const PictureOf pictureOf = picturesOf(records, [&](std::size_t) -> const Level& { return *floor; },
                                           [&](std::size_t k) { return static_cast<std::int32_t>(k) > pressed ? 2 : 1; });
    bool secondWheelShown = false;
    for (const Shot& shot : shots) {
        const long k = recordShown(shot, records.size(), pictureOf);
        ASSERT_GE(k, 0) << "the window at " << shot.seconds << " s shows the marker on the wrong wheel";
        secondWheelShown |= k > pressed;
    }
    EXPECT_TRUE(secondWheelShown) << "no screenshot after the press of space";
}

}  // namespace
