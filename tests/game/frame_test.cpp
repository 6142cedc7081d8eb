// The two frame functions on their own: what a record frame writes, when its
// keys act and what it leaves for the next frame, when it re-reads the level,
// and how a replay frame shows records and ends.

#include <gtest/gtest.h>

#include <cstring>

#include "display/replay_readout.h"
#include "game/frame.h"
#include "game/scene.h"
#include "tests/support/files.h"
#include "tests/support/test_canvas.h"
#include "tests/support/test_game.h"

namespace {

// Compares the raw bytes of both coordinates, so a rounding difference in the last bit fails, and
// so does 0.0 against -0.0, which == would let pass.
bool sameBits(const Vec2& a, const Vec2& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The floor is one rectangle cut along its diagonal into two triangles, top edge at y = 450. Two
// games built here start alike, so one can serve as the yardstick for the other.
std::unique_ptr<Game> gameOnAFloor() {
    auto game = testgame::recordingGame();
    testgame::setLevel(game->level, {{-3000, 450}, {3000, 450}, {3000, 600}, {-3000, 450}, {3000, 600}, {-3000, 600}});
    return game;
}

// Runs the same first frame in two equal games, one with keys and one without. The idle game shows
// what physics alone yields, and whatever differs in the steered one is the work of the keys.
TEST(RecordFrame, KeysActAfterTheFrameIsRecordedAndLeaveOnlyHeldKeys) {
    testfiles::TempDir dir;
    auto idle = gameOnAFloor();
    auto steered = gameOnAFloor();
    ASSERT_TRUE(openRecorder(steered->recorder, dir.file("ride.rec")));
    Keys keys{};
    keys[key::d] = 1;          // nudge right: acts while held
    keys[key::q] = 1;          // boost: once per press
    keys[key::right] = 1;      // rotate: above the cleared range
    const FrameEnd end = runRecordFrame(*steered, testcanvas::canvas(), keys);
    runRecordFrame(*idle, testcanvas::canvas(), Keys{});
    // The recorder has to be closed before the file is read back, so that the record has reached
    // it.
    ASSERT_TRUE(closeRecorder(steered->recorder));

    const std::vector<FrameRecord> records = testfiles::readRecording(dir.file("ride.rec"));
    ASSERT_EQ(records.size(), 1u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(sameBits(records[0].pos[k], idle->sim.pos[k])) << "the keys must not change the recorded frame";
        EXPECT_TRUE(sameBits(steered->sim.prevPos[k], idle->sim.pos[k])) << "the drawn state is kept before the keys";
        // The nudge moves all three bodies by exactly 5 to the right. It shows in pos only, since
        // the record and prevPos were taken before it.
        EXPECT_EQ(steered->sim.pos[k].x, idle->sim.pos[k].x + 5.0) << "body " << k;
    }
    EXPECT_TRUE(sameBits(records[0].centre, Vec2(200, 167)));
    EXPECT_EQ(steered->controls.energy, fullEnergy - 150);
    EXPECT_EQ(steered->controls.clock, 33);
    EXPECT_EQ(steered->sim.frameCount, 1);
    EXPECT_FALSE(end.rideOver);
    // The caller gets the keys for the next frame back in keysLeft. The boost key comes back as 0,
    // so holding it does not boost again, while the held keys stay 1.
    EXPECT_EQ(end.keysLeft[key::q], 0);
    EXPECT_EQ(end.keysLeft[key::d], 1);
    EXPECT_EQ(end.keysLeft[key::right], 1);
}

TEST(RecordFrame, ReReadsTheLiveLevelOnTheFirstAndEveryThousandthFrame) {
    testfiles::TempDir dir;
    auto game = gameOnAFloor();
    game->liveLevelPath = dir.file("0.lev");
    testfiles::writeLevel(game->liveLevelPath, testfiles::flatFloor(450));
    runRecordFrame(*game, testcanvas::canvas(), Keys{});
    EXPECT_EQ(game->level.triangleCount, 2);
    std::vector<FileTriangle> more = testfiles::flatFloor(450);
    more.push_back({2000, 0, 2100, 0, 2050, 50});
    testfiles::writeLevel(game->liveLevelPath, more);
    // Frame 0 has already run, so this loop runs frames 1 to framesPerLevelReload - 1. The file
    // holds three triangles by now, but the level must keep its two until the next frame, number
    // framesPerLevelReload, reads it again.
    for (int frame = 1; frame < framesPerLevelReload; ++frame) runRecordFrame(*game, testcanvas::canvas(), Keys{});
    EXPECT_EQ(game->level.triangleCount, 2);
    runRecordFrame(*game, testcanvas::canvas(), Keys{});
    EXPECT_EQ(game->level.triangleCount, 3);
}

TEST(ReplayFrame, ShowsEachRecordThenEndsTwoFramesLaterKeepingTheKeys) {
    testfiles::TempDir dir;
    std::vector<FrameRecord> records(3);
    for (int r = 0; r < 3; ++r) {
        // Every body of every record gets its own x, so a mix-up of records or bodies shows: body
        // 2 of record 2 lies at 202.
        for (int k = 0; k < 3; ++k) records[r].pos[k] = Vec2(100.0 * r + k, 7.0);
        records[r].centre = Vec2(100.0 * r, 9.0);
    }
    testfiles::writeRecording(dir.file("ride.rec"), records);
    auto game = testgame::recordingGame();
    game->recordMode = false;
    ASSERT_TRUE(openPlayer(game->player, dir.file("ride.rec")));
    Keys keys{};
    keys[key::q] = 1;  // a replay clears no key
    // With three records, frames 0 to 2 show records 0 to 2, frames 3 and 4 stay on record 2, and
    // only frame 4 reports the end.
    for (int frame = 0; frame < 5; ++frame) {
        SCOPED_TRACE(frame);
        const FrameEnd end = runReplayFrame(*game, testcanvas::canvas(), keys);
        EXPECT_EQ(end.rideOver, frame == 4);
        EXPECT_TRUE(end.keysLeft == keys);
        const FrameRecord& shown = records[frame < 3 ? frame : 2];
        EXPECT_TRUE(sameBits(game->sim.centre, shown.centre));
        EXPECT_TRUE(sameBits(game->sim.prevPos[2], shown.pos[2]));
    }
    // The two frames after the last record are counted as well, so the count is 5 and not 3.
    EXPECT_EQ(game->sim.frameCount, 5);
    EXPECT_TRUE(game->sim.touchedEdges.empty());
}

// A replay whose record k puts the vehicle k units right of record 0.
std::unique_ptr<Game> replayOf(const testfiles::TempDir& dir, int records) {
    // Only the three bodies move, one unit per record, while the centre stays put. Record 290, for
    // instance, has body 0 at x = 440.
    std::vector<FrameRecord> ride(records);
    for (int r = 0; r < records; ++r) {
        ride[r].pos[0] = Vec2(150.0 + r, 100.0);
        ride[r].pos[1] = Vec2(100.0 + r, 200.0);
        ride[r].pos[2] = Vec2(300.0 + r, 200.0);
        ride[r].centre = Vec2(200.0, 167.0);
    }
    testfiles::writeRecording(dir.file("ride.rec"), ride);
    auto game = testgame::recordingGame();
    game->recordMode = false;
    // In view, one edge crossing the readout's box.
    testgame::setLevel(game->level, {{-300, 450}, {100, 450}, {100, 600}, {-300, 450}, {100, 600}, {-300, 600}});
    // An ASSERT cannot stand here, since it returns without a value and this function returns the
    // game. A failure is noted and the caller goes on.
    EXPECT_TRUE(openPlayer(game->player, dir.file("ride.rec")));
    return game;
}

// Keys not listed stay 0, so an empty list means no key at all.
Keys pressing(std::initializer_list<int> codes) {
    Keys keys{};
    for (int code : codes) keys[code] = 1;
    return keys;
}

// Record `record` of the recording drawn on a black canvas of its own, as a
// replay showing nothing before it draws it.
std::vector<std::uint32_t> freshDrawing(const Level& level, const std::string& path, std::uint64_t record,
                                        std::int32_t driveWheel = 1) {
    MemoryCanvas fresh;
    Player player;
    EXPECT_TRUE(openPlayer(player, path));
    SimState sim;
    initSimState(sim);
    // The records written in these tests set positions and a centre but no drive wheel, so the
    // caller has to name the wheel expected at that record.
    sim.driveWheel = driveWheel;
    EXPECT_TRUE(showRecord(player, sim, record));
    drawScene(fresh.canvas, sim, level, false);
    return testcanvas::snapshot(fresh.canvas);
}

TEST(ReplayFrame, ATouchedReplayPausesOnItsLastRecordAndDoesNotEnd) {
    testfiles::TempDir dir;
    auto game = replayOf(dir, 10);
    Canvas& canvas = testcanvas::canvas();
    runReplayFrame(*game, canvas, Keys{});
    runReplayFrame(*game, canvas, pressing({key::rightBracket}));  // touched from now on, at twice the speed
    // These 20 frames are far more than ten records need at double speed. Left untouched, the
    // replay would have ended on its twelfth frame.
    for (int frame = 0; frame < 20; ++frame) EXPECT_FALSE(runReplayFrame(*game, canvas, Keys{}).rideOver) << frame;
    EXPECT_EQ(game->replay.record, 9u);
    EXPECT_TRUE(game->replay.paused);
    EXPECT_EQ(game->sim.pos[0].x, 159.0);
}

// Whatever the jump, a frame leaves nothing of the one before.
TEST(ReplayFrame, EveryFrameAfterASeekEqualsAFreshDrawingOfItsRecord) {
    testfiles::TempDir dir;
    auto game = replayOf(dir, 700);
    Canvas& canvas = testcanvas::canvas();
    // Starts from black as freshDrawing does, so pixels that neither picture draws compare equal.
    testcanvas::fill(canvas, 0);
    for (int frame = 0; frame < 5; ++frame) runReplayFrame(*game, canvas, Keys{});
    runReplayFrame(*game, canvas, pressing({key::space}));  // shows record 5 and pauses there
    // Each seek starts from the record the one before reached, so their order matters: 5 + 600 =
    // 605, then first, last, one back to 698, five tenths of 700 = 350, and 350 - 60 = 290.
    const struct {
        Keys keys;
        std::uint64_t record;
    } seeks[] = {{pressing({key::up}), 605},     {pressing({key::home}), 0},
                 {pressing({key::end}), 699},    {pressing({key::comma}), 698},
                 {pressing({key::digit0 + 5}), 350}, {pressing({key::left}), 290}};
    for (const auto& seek : seeks) {
        runReplayFrame(*game, canvas, seek.keys);
        // The checks follow a second frame without keys, in which the paused replay stays on the
        // record it was sent to.
        runReplayFrame(*game, canvas, Keys{});
        EXPECT_EQ(game->player.shownRecord, seek.record);
        EXPECT_TRUE(testcanvas::snapshot(canvas) == freshDrawing(game->level, dir.file("ride.rec"), seek.record))
            << "record " << seek.record;
    }
}

TEST(ReplayFrame, TheReadoutLiesOnTopAndLeavesNothingWhenHidden) {
    testfiles::TempDir dir;
    auto game = replayOf(dir, 50);
    Canvas& canvas = testcanvas::canvas();
    testcanvas::fill(canvas, 0);
    // Pausing first keeps the same record on screen through the frames that follow, so the readout
    // can be compared with one drawn separately.
    runReplayFrame(*game, canvas, pressing({key::space}));
    runReplayFrame(*game, canvas, pressing({key::i}));
    runReplayFrame(*game, canvas, Keys{});
    int lit = 0;
    for (int y = readoutBoxY0; y < readoutBoxY1; ++y)
        for (int x = readoutBoxX0; x < readoutBoxX1; ++x) lit += testcanvas::pixel(canvas, x, y) != 0;
    EXPECT_GT(lit, 200) << "digits and marks";
    // The readout of the record on screen, paused, at normal speed.
    MemoryCanvas alone;
    // The separate canvas needs the same digit pictures, or its numbers could not match.
    alone.canvas.digits = canvas.digits;
    drawReplayReadout(alone.canvas, {game->player.shownRecord, 50, 1, 1, true, false});
    // The level has an edge running through this box. Equality with a readout drawn on black
    // therefore means that nothing of the scene shows through.
    for (int y = readoutBoxY0; y < readoutBoxY1; ++y)
        for (int x = readoutBoxX0; x < readoutBoxX1; ++x)
            ASSERT_EQ(testcanvas::pixel(canvas, x, y), testcanvas::pixel(alone.canvas, x, y)) << x << ", " << y;
    // The second press hides the readout. The whole canvas must then equal a plain drawing of the
    // scene, including the edge that the box had covered.
    runReplayFrame(*game, canvas, pressing({key::i}));
    runReplayFrame(*game, canvas, Keys{});
    EXPECT_TRUE(testcanvas::snapshot(canvas) == freshDrawing(game->level, dir.file("ride.rec"), game->player.shownRecord));
}

// With a ride log: level A until frame 300, level B from then on, and Space
// seen at frame 100, so wheel 2 drives from frame 101.
TEST(ReplayFrame, AfterEverySeekTheRecordIsDrawnOverItsLoggedLevelAndWheel) {
    testfiles::TempDir dir;
    auto game = replayOf(dir, 700);
    const std::vector<FileTriangle> levelA = testfiles::flatFloor(450, -300, 600);
    const std::vector<FileTriangle> levelB = {{-100, 100, 300, 100, 100, 250}};
    RideLog log;
    log.levels = {{0, encodeLevelFile(levelA)}, {300, encodeLevelFile(levelB)}};
    log.keyChanges = {{100, key::space, true}, {101, key::space, false}};
    // The log is indexed while still owned here, because the next call moves it into the game. The
    // levels to compare with are therefore decoded afresh from levelA and levelB.
    indexRideLog(log);
    ASSERT_TRUE(replayOverRideLog(*game, std::move(log)));
    Level a, b;
    loadLevelBytes(a, encodeLevelFile(levelA));
    loadLevelBytes(b, encodeLevelFile(levelB));

    Canvas& canvas = testcanvas::canvas();
    testcanvas::fill(canvas, 0);
    runReplayFrame(*game, canvas, pressing({key::space}));
    // The targets fall on both sides of frames 101 and 300. Going left from 350 to 290 crosses
    // back to level A but keeps wheel 2, since 290 is past 101. Going down from 290 stops at 0
    // instead of going below it, and brings wheel 1 back.
    const struct {
        Keys keys;
        std::uint64_t record;
        const Level& level;
        std::int32_t wheel;
    } seeks[] = {{pressing({key::end}), 699, b, 2},     {pressing({key::home}), 0, a, 1},
                 {pressing({key::digit0 + 5}), 350, b, 2}, {pressing({key::left}), 290, a, 2},
                 {pressing({key::down}), 0, a, 1},         {pressing({key::up}), 600, b, 2}};
    for (const auto& seek : seeks) {
        runReplayFrame(*game, canvas, seek.keys);
        runReplayFrame(*game, canvas, Keys{});
        EXPECT_EQ(game->sim.driveWheel, seek.wheel) << "record " << seek.record;
        EXPECT_TRUE(testcanvas::snapshot(canvas) == freshDrawing(seek.level, dir.file("ride.rec"), seek.record, seek.wheel))
            << "record " << seek.record;
    }
}

}  // namespace
