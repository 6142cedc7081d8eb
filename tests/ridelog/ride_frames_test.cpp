// The game's frames with a ride log: a recording ride logs its levels and
// keys in step with its recording, a level change erases the level drawn
// before, and a replay draws each record over its logged level with the
// drive marker on the wheel that drove.

#include <gtest/gtest.h>

#include <functional>

#include "game/frame.h"
#include "tests/support/files.h"
#include "tests/support/test_canvas.h"
#include "tests/support/test_game.h"

namespace {

using testfiles::TempDir;

// The floor the vehicle rides on, and a triangle hanging above it.
std::vector<FileTriangle> floorWith(std::vector<FileTriangle> extra) {
    std::vector<FileTriangle> level = testfiles::flatFloor(300);
    level.insert(level.end(), extra.begin(), extra.end());
    return level;
}
// Above the vehicle, on screen while it brakes to a stop below them.
const std::vector<FileTriangle> levelA = floorWith({{-100, 0, -20, 0, -60, 40}});
// Same floor as levelA and only the hanging triangle moved, from x -100..-20 to 200..300, so a
// switch between the two changes the picture but not what the wheels stand on.
const std::vector<FileTriangle> levelB = floorWith({{200, 0, 300, 0, 250, 40}});

// One triangle more than the game keeps. The floor comes first and the fillers start at x = 90000,
// far from the vehicle, so losing the last one to the cap doesn't change the ride.
std::vector<FileTriangle> overTheCap() {
    std::vector<FileTriangle> level = floorWith({});
    for (int i = 0; level.size() < static_cast<std::size_t>(maxTriangles) + 1; ++i)
        level.push_back({90000 + 10 * i, 0, 90005 + 10 * i, 0, 90000 + 10 * i, 5});
    return level;
}

std::vector<std::uint32_t> pictureOnBlack(const Level& level, const SimState& drawn, bool recordMode) {
    // The expected picture gets a canvas of its own, made on the first call and kept until the
    // process ends. Drawing it on testcanvas::canvas() would destroy the picture being tested,
    // which the next frame also has to erase from.
    static MemoryCanvas* reference = [] {
        auto* made = new MemoryCanvas;
        made->loadDigitStrip(testcanvas::digitStripPath().c_str());
        return made;
    }();
    testgame::drawOnBlack(reference->canvas, level, drawn, recordMode);
    return testcanvas::snapshot(reference->canvas);
}

// What the frame just run drew: the state it kept for the next erase.
SimState drawnState(const SimState& sim) {
    // After a frame, pos, centre and driveWheel may already be ahead of the picture, so these
    // three are taken from their prev fields. The rest is copied as it stands.
    SimState drawn = sim;
    for (int k = 0; k < 3; ++k) drawn.pos[k] = sim.prevPos[k];
    drawn.centre = sim.prevCentre;
    drawn.driveWheel = sim.prevDriveWheel;
    return drawn;
}

std::unique_ptr<Level> levelFrom(const std::vector<FileTriangle>& triangles) {
    auto level = std::make_unique<Level>();
    loadLevelBytes(*level, encodeLevelFile(triangles));
    return level;
}

Keys rideKeys(std::int32_t frame) {
    Keys keys{};
    // Space is down for a single frame at 10 and for two in a row at 20 and 21, so the log has to
    // tell a tap from a longer press. From frame 53 on no key is down.
    keys[key::space] = frame == 10 || frame == 20 || frame == 21;
    keys[key::up] = frame >= 30 && frame < 40;
    keys[key::d] = frame >= 50 && frame < 53;
    return keys;
}

// Rides 3100 frames while the level file is rewritten under the game, then reads the log back and
// holds it against the keys and wheels of each frame. The length takes the ride past the reload at
// 3000, where the third level comes in.
TEST(RecordedRide, LogsEachChangedLevelAndItsKeysInStepWithItsRecording) {
    TempDir dir;
    auto game = testgame::recordingGame();
    game->liveLevelPath = dir.file("0.lev");
    testfiles::writeLevel(game->liveLevelPath, levelA);
    ASSERT_TRUE(openRecorder(game->recorder, dir.file("ride.rec")));
    const std::string logPath = rideLogPathFor(game->recorder.path);
    ASSERT_TRUE(openRideLog(game->recorder.log, logPath, {rideLogVersion, "test", "0.lev", "01/03/27", "07:00:00", "", ""}));

    constexpr std::int32_t frames = 3100;
    std::vector<std::int32_t> wheelDrawn;
    for (std::int32_t frame = 0; frame < frames; ++frame) {
        if (frame == 500) testfiles::writeLevel(game->liveLevelPath, levelB);       // changed at 1000
        if (frame == 1500) testfiles::writeLevel(game->liveLevelPath, levelB);      // unchanged at 2000
        if (frame == 2500) testfiles::writeLevel(game->liveLevelPath, overTheCap());  // capped at 3000
        // Read before the frame runs, because a Space seen in a frame changes the wheel only from
        // the next one: pressed at 10, it shows in entry 11.
        wheelDrawn.push_back(game->sim.driveWheel);
        runRecordFrame(*game, testcanvas::canvas(), rideKeys(frame));
        if (frame == 1530) {
            // A game killed now leaves both files readable and in step.
            const RideLogRead now = readRideLogFile(logPath);
            const std::size_t records = testfiles::readRecording(dir.file("ride.rec")).size();
            ASSERT_FALSE(now.problem) << describeRideLogProblem(*now.problem);
            // 1531 frames have run by now, so up to 31 records may still be waiting to be written.
            EXPECT_GE(records, 1500u);
            EXPECT_FALSE(compareWithRecording(now, static_cast<std::int64_t>(records)));
            // Levels from frames 0 and 1000. The rewrite at 1500 isn't read before 2000, and it
            // holds the same triangles anyway.
            EXPECT_EQ(now.log.levels.size(), 2u);
            EXPECT_FALSE(now.log.end);
        }
    }
    // The end entry goes in before the recorder is closed, and the log is read back only after
    // that.
    logEnd(game->recorder.log, game->sim.frameCount, RideEnd::Escape);
    ASSERT_TRUE(closeRecorder(game->recorder));
    ASSERT_FALSE(game->recorder.log.writeFailed);

    const RideLogRead read = readRideLogFile(logPath);
    ASSERT_FALSE(read.problem) << describeRideLogProblem(*read.problem);
    const RideLog& log = read.log;
    ASSERT_EQ(log.levels.size(), 3u);
    EXPECT_EQ(log.levels[0].firstFrame, 0);
    EXPECT_EQ(log.levels[0].levelFile, encodeLevelFile(levelA));
    EXPECT_EQ(log.levels[1].firstFrame, 1000);
    EXPECT_EQ(log.levels[1].levelFile, encodeLevelFile(levelB));
    EXPECT_EQ(log.levels[2].firstFrame, 3000);
    std::vector<FileTriangle> capped = overTheCap();
    // Drops just the last filler, as overTheCap makes exactly maxTriangles + 1.
    capped.resize(maxTriangles);
    EXPECT_EQ(log.levels[2].levelFile, encodeLevelFile(capped)) << "the triangles the game used";
    ASSERT_TRUE(log.end);
    EXPECT_EQ(log.end->frameCount, frames);
    EXPECT_FALSE(compareWithRecording(read, frames));
    // One cursor serves the whole pass, which asks for the frames in rising order.
    RideKeyCursor cursor;
    for (std::int32_t frame = 0; frame < frames; ++frame) {
        ASSERT_EQ(keysAtFrame(log, cursor, frame), rideKeys(frame)) << "frame " << frame;
        ASSERT_EQ(driveWheelAt(log, frame), wheelDrawn[frame]) << "frame " << frame;
    }
}

// Frames erase what the last one drew instead of clearing the canvas, so a reload must erase with
// the old level's lines before the new level replaces them. Comparing with a picture drawn afresh
// on black shows any line left behind.
TEST(RecordedRide, AReloadThatChangesTheLevelErasesTheLevelDrawnBefore) {
    TempDir dir;
    auto game = testgame::recordingGame();
    game->liveLevelPath = dir.file("0.lev");
    testfiles::writeLevel(game->liveLevelPath, levelA);
    Canvas& canvas = testcanvas::canvas();
    testcanvas::fill(canvas, 0);
    Keys braking{};
    braking[key::down] = 1;
    // Frame 0 reads level A and these frames stop just short of the next reload, so the single
    // frame run after the file changes is the one that loads level B.
    for (std::int32_t frame = 0; frame < framesPerLevelReload; ++frame) runRecordFrame(*game, canvas, braking);
    ASSERT_EQ(testcanvas::snapshot(canvas), pictureOnBlack(game->level, drawnState(game->sim), true));

    testfiles::writeLevel(game->liveLevelPath, levelB);
    runRecordFrame(*game, canvas, braking);
    const SimState drawn = drawnState(game->sim);
    // Guards the check below: if both hanging triangles were off the screen, the pictures would be
    // equal and leftover lines couldn't be noticed.
    ASSERT_NE(pictureOnBlack(*levelFrom(levelA), drawn, true), pictureOnBlack(game->level, drawn, true))
        << "the two levels must look different here";
    EXPECT_EQ(testcanvas::snapshot(canvas), pictureOnBlack(game->level, drawn, true))
        << "lines of the old level stayed on the screen";
}

// Records of a vehicle sliding right, one unit per record.
std::vector<FrameRecord> slidingRide(int count) {
    std::vector<FrameRecord> records(count);
    for (int r = 0; r < count; ++r) {
        records[r].pos[0] = Vec2(200.0 + r, 170.0);
        records[r].pos[1] = Vec2(150.0 + r, 260.0);
        records[r].pos[2] = Vec2(250.0 + r, 260.0);
        records[r].centre = Vec2(200.0 + r, 230.0);
    }
    return records;
}

// Replays 12 records twice, one at a time and with f held, four at a time. The second pass shows
// records 0, 4 and 8 and so jumps over 3 and 6, where the wheel and the level change; both changes
// must still be in force at 4 and 8.
TEST(Replay, DrawsEachRecordOverItsLoggedLevelWithTheWheelThatDrove) {
    const std::vector<FrameRecord> records = slidingRide(12);
    RideLog log;
    log.levels = {{0, encodeLevelFile(levelA)}, {6, encodeLevelFile(levelB)}};
    log.keyChanges = {{2, key::space, true}, {3, key::space, false}};  // wheel 2 from record 3 on
    log.end = RideLogEnd{12, RideEnd::Escape};
    // The log is put together by hand here, so it is indexed before the replay uses it.
    indexRideLog(log);
    // Loaded apart from the game, so a replay that stays on the wrong level can't match its own
    // mistake.
    const auto shownA = levelFrom(levelA);
    const auto shownB = levelFrom(levelB);

    for (const bool holdF : {false, true}) {
        SCOPED_TRACE(holdF ? "f held" : "plain");
        TempDir dir;
        testfiles::writeRecording(dir.file("ride.rec"), records);
        auto game = testgame::recordingGame();
        game->recordMode = false;
        ASSERT_TRUE(openPlayer(game->player, dir.file("ride.rec")));
        ASSERT_TRUE(replayOverRideLog(*game, log));
        Canvas& canvas = testcanvas::canvas();
        // Both passes share this canvas, and the last picture of the first would otherwise remain
        // under the second.
        testcanvas::fill(canvas, 0);
        Keys keys{};
        keys[key::f] = holdF;
        const int stride = holdF ? 4 : 1;
        for (int shown = 0; shown < 12; shown += stride) {
            runReplayFrame(*game, canvas, keys);
            SimState expected;
            // The records give only positions and centre; whatever else the drawing needs comes
            // from the start state.
            initSimState(expected);
            for (int k = 0; k < 3; ++k) expected.pos[k] = records[shown].pos[k];
            expected.centre = records[shown].centre;
            expected.driveWheel = shown >= 3 ? 2 : 1;
            const Level& level = shown >= 6 ? *shownB : *shownA;
            ASSERT_EQ(testcanvas::snapshot(canvas), pictureOnBlack(level, expected, false)) << "record " << shown;
        }
    }
}

// Key changes alone give the replay no level to draw over, so the log is refused as a whole and
// replayUsesLog stays false.
TEST(Replay, ALogWithoutLevelsLeavesTheReplayAsItWas) {
    auto game = testgame::recordingGame();
    game->recordMode = false;
    RideLog log;
    log.keyChanges = {{0, key::space, true}};
    EXPECT_FALSE(replayOverRideLog(*game, log));
    EXPECT_FALSE(game->replayUsesLog);
}

}  // namespace
