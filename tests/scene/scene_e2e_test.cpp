// The game replaying recordings in a real window: what the window shows is
// exactly the surface as drawn, and frames stay bounded whatever the level
// and the recording hold.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>

#include "game/frame.h"
#include "game/scene.h"
#include "tests/support/test_canvas.h"
#include "tests/support/test_game.h"
#include "tests/support/e2e.h"
#include "tests/support/replay_picture.h"

namespace {

using replaypicture::drawnInProcess;
using replaypicture::expectSamePicture;
using testcanvas::Rgb;

// Replays `records` over the level and returns a screenshot taken while it runs,
// after checking that the replay then ends by itself.
e2e::Image replayAndCapture(const e2e::TempDir& dir, const std::vector<FrameRecord>& records,
                            double captureAfterSeconds = 1.0) {
    e2e::writeRecording(dir.file("ride.rec"), records);
    e2e::ensureDisplay();
    e2e::Child game({e2e::program("skorva"), dir.file("ride.rec")}, dir.path());
    const auto window = e2e::waitForWindow(game.pid());
    EXPECT_TRUE(window.has_value());
    e2e::Image shot;
    if (window) {
        e2e::sleepSeconds(captureAfterSeconds);
        if (auto image = e2e::screenshot(*window)) shot = *image;
    }
    // n records take n + 2 frames of 16 ms; the limit only catches a hang.
    const e2e::ExitResult exit = game.wait(90);
    EXPECT_TRUE(exit.exited) << "the replay did not end by itself";
    EXPECT_EQ(exit.status, 0);
    return shot;
}

FrameRecord vehicleRecord(Vec2 centre) {
    FrameRecord record;
    record.pos[0] = centre + Vec2{-10, -45};
    record.pos[1] = centre + Vec2{-60, 30};
    record.pos[2] = centre + Vec2{55, 35};
    record.centre = centre;
    return record;
}

// A replay whose frames all hold `record` shows what drawing it in-process shows.
void expectReplayShowsDrawnState(const std::vector<e2e::FileTriangle>& level, const FrameRecord& record) {
    e2e::TempDir dir;
    e2e::writeLevel(dir.file("0.lev"), level);
    const std::vector<Rgb> drawn = drawnInProcess(dir.file("0.lev"), record);
    expectSamePicture(replayAndCapture(dir, std::vector<FrameRecord>(500, record)), drawn);
}

TEST(SceneEndToEnd, ReplayShowsTheSurfaceAsDrawn) {
    // A floor, a ramp cut by the window's right edge and one crossing the
    // HUD corner, all in file units.
    std::vector<e2e::FileTriangle> level = e2e::flatFloor(150);
    level.push_back({200, 90, 500, -100, 520, 100});
    level.push_back({-400, -300, -250, -200, -380, -150});
    expectReplayShowsDrawnState(level, vehicleRecord({120.3, 40.7}));
}

// The window is sent only the pixels each frame drew, so what it shows after
// a ride that scrolled, turned and erased a lot must still be the surface.
TEST(SceneEndToEnd, ReplayOfARideShowsWhatPresentingTheWholeSurfaceWould) {
    e2e::TempDir dir;
    dir.copyAsset("0.lev");
    auto ride = testgame::recordingGame();
    ASSERT_EQ(loadLevel(ride->level, dir.file("0.lev")).status, LevelLoadStatus::Loaded);
    std::vector<FrameRecord> records;
    for (int frame = 0; frame < 200; ++frame) {
        runRecordFrame(*ride, testcanvas::canvas(), testgame::scriptedRideKeys(frame));
        FrameRecord record;
        for (int k = 0; k < 3; ++k) record.pos[k] = ride->sim.pos[k];
        record.centre = ride->sim.centre;
        records.push_back(record);
    }
    // The ride's last pose held for ten seconds: the screenshot is taken then.
    records.insert(records.end(), 600, records.back());
    e2e::writeRecording(dir.file("ride.rec"), records);

    // The replay's frames, drawn in this process on a canvas in memory.
    Game replay;
    replay.recordMode = false;
    loadLevel(replay.level, dir.file("0.lev"));
    ASSERT_TRUE(openPlayer(replay.player, dir.file("ride.rec")));
    initSimState(replay.sim);
    Canvas& screen = testcanvas::canvas();
    testcanvas::fill(screen, 0);
    for (int frame = 0; frame < 210; ++frame) runReplayFrame(replay, screen, Keys{});

    expectSamePicture(replayAndCapture(dir, records, 6.0), replaypicture::pictureOf(screen));
}

TEST(SceneEndToEnd, LevelLinesBillionsOfUnitsLongStayFast) {
    // Each triangle has a vertex in view and others up to 2.1e9 world units
    // away; the one-unit walk of such a line takes seconds per frame.
    const std::vector<e2e::FileTriangle> level = {
        {10, 20, 1000000000, 300000000, -1000000000, 1000000000},
        {-50, -60, 1400000000, -1400000000, 3, 1400000000},
        {100, -100, 2147483647, 0, -2147483647, -2147483647},  // beyond int32 once scaled
    };
    expectReplayShowsDrawnState(level, vehicleRecord({0, 0}));
}

TEST(SceneEndToEnd, ReplayOfNonFiniteValuesEndsNormally) {
    e2e::TempDir dir;
    e2e::writeLevel(dir.file("0.lev"), e2e::flatFloor(150));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<FrameRecord> records;
    for (double v : {nan, inf, -inf, 1e300, -1e300, 5e9, -3e9, 1e-300}) {
        records.push_back(vehicleRecord({v, 0}));
        records.push_back(vehicleRecord({0, v}));
        FrameRecord mixed = vehicleRecord({0, 0});
        mixed.pos[1] = {v, v};  // one far corner, the rest in view
        records.push_back(mixed);
    }
    // Bytes of a file that is no recording at all.
    std::mt19937_64 bits(7);
    for (int i = 0; i < 60; ++i) {
        FrameRecord noise;
        std::uint64_t words[8];
        for (std::uint64_t& w : words) w = bits();
        std::memcpy(&noise, words, sizeof noise);
        records.push_back(noise);
    }
    std::vector<FrameRecord> ride;
    for (int round = 0; round < 3; ++round) ride.insert(ride.end(), records.begin(), records.end());
    replayAndCapture(dir, ride);
}

}  // namespace
