// The timing of rides on a course, through the game's own record frames: a
// floor the vehicle drives along with Up held, and goal boxes placed where
// the ride is known to reach them in a chosen frame.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/course_timing.h"
#include "game/frame.h"
#include "game/ride_timer.h"
#include "game/scene.h"
#include "level/goal_colours.h"
#include "tests/support/files.h"
#include "tests/support/test_canvas.h"
#include "tests/support/test_game.h"

namespace {

// Measures one ride with Up held, then places goal boxes from it so that the frame of each touch
// is known in advance. rightEdges holds the reach in each frame, boxFirstTouchedAt turns a frame
// number into a box, and ride plays a fresh game on the same floor with the goal added. This rests
// on rides being repeatable: the same keys on the same floor must give the same positions. Later
// tests use that floor for reloads, the ride log and the drawing.
constexpr std::int32_t rideFrames = 700;

std::string floorLevel() { return encodeLevelFile(testfiles::flatFloor(217.5, -3000, 90000)); }

Keys upHeld() {
    Keys keys{};
    keys[key::up] = 1;
    return keys;
}

// How far right the vehicle reaches in each frame of a ride with Up held
// (no goal: the timing changes nothing, so this holds with any goal).
const std::vector<double>& rightEdges() {
    // Built on the first call and kept, so these 700 frames are ridden once for all the boxes.
    static const std::vector<double> edges = [] {
        auto game = testgame::recordingGame();
        loadLevelBytes(game->level, floorLevel());
        std::vector<double> out;
        for (std::int32_t f = 0; f < rideFrames; ++f) {
            runUndrawnRecordFrame(*game, upHeld());
            double edge = -INFINITY;
            for (int k = 0; k < 3; ++k) edge = std::max(edge, game->sim.prevPos[k].x + game->sim.radius[k]);
            out.push_back(edge);
        }
        return out;
    }();
    return edges;
}

// A tall box whose left side the ride first reaches in frame `frame`.
GoalBox boxFirstTouchedAt(std::int32_t frame, std::int32_t width = 20) {
    // Box sides are whole numbers in file units, so the edge is converted and rounded down: 266.7
    // gives 266, which the vehicle has reached, while 267 would be missed in this frame. The frame
    // must be below rideFrames, as the index is not checked.
    const std::int32_t left = static_cast<std::int32_t>(std::floor(rightEdges()[frame] / levelScale));
    // Rounding down can go too far: if the frame before reached 266.2, a box at 266 would be
    // touched one frame early, and this check reports it.
    for (std::int32_t f = 0; f < frame; ++f)
        EXPECT_LT(rightEdges()[f], levelScale * left) << "the box is touched before frame " << frame;
    return {left, -10000, left + width, 10000};
}

struct TimedRide {
    CourseTiming timing;
    std::vector<TimingEvent> events;
};

// Asks keysOf for the keys of each frame, counted from 0. Frames go on after a finish, so
// events[f] exists for each frame run.
template <typename KeysOf>
TimedRide ride(const Goal& goal, KeysOf keysOf, std::int32_t frames = rideFrames) {
    auto game = testgame::recordingGame();
    loadLevelBytes(game->level, floorLevel() + encodeGoalBlock(goal));
    TimedRide out;
    for (std::int32_t f = 0; f < frames; ++f) out.events.push_back(runUndrawnRecordFrame(*game, keysOf(f)).timing);
    out.timing = game->timing;
    return out;
}

TimedRide rideHoldingUp(const Goal& goal) {
    return ride(goal, [](std::int32_t) { return upHeld(); });
}

}  // namespace

TEST(CourseTiming, FinishAndGatesAreReachedInTheFramesTheRideTouchesThem) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> gateFrames;  // where each gate is placed, in the order passed
        GoalBox finish;
        std::int32_t finishFrame;
        std::vector<std::int32_t> gatesPassedAt;
    };
    // Starts where frame 100 reaches and is 100000 wide, so the vehicle is still inside when it
    // passes the gate of frame 300 and finishes in that same frame.
    GoalBox wideFinish = boxFirstTouchedAt(100);
    wideFinish.x1 = wideFinish.x0 + 100000;
    // A finish frame of -1 stands for a ride that doesn't finish. In the out-of-order case the box
    // of frame 100 is the second gate; when the first is passed in frame 250, that narrow box
    // already lies behind, so the ride gets neither it nor the finish.
    const Case cases[] = {
        {"touched at the last moment", {}, boxFirstTouchedAt(400), 400, {}},
        {"gates in order", {100, 250}, boxFirstTouchedAt(400), 400, {100, 250}},
        {"gates out of order", {250, 100}, boxFirstTouchedAt(400), -1, {250}},
        {"several gates in one frame", {150, 150, 150}, boxFirstTouchedAt(400), 400, {150, 150, 150}},
        {"finish touched before the last gate", {300}, wideFinish, 300, {300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Goal goal{c.finish, {}};
        for (std::int32_t f : c.gateFrames) goal.gates.push_back(boxFirstTouchedAt(f));
        const TimedRide r = rideHoldingUp(goal);
        EXPECT_TRUE(r.timing.timed);
        EXPECT_EQ(r.timing.finishFrame, c.finishFrame);
        EXPECT_EQ(r.timing.gateFrames, c.gatesPassedAt);
        EXPECT_FALSE(r.timing.assisted);
        if (c.finishFrame >= 0) {
            EXPECT_EQ(r.events[c.finishFrame], TimingEvent::Finished);
            // The finish frame itself is counted: a finish in frame 400 gives 401, although frame
            // 699 is asked for.
            EXPECT_EQ(r.timing.framesTimed(rideFrames - 1), c.finishFrame + 1) << "the time stops at the finish";
        }
    }
}

TEST(CourseTiming, NudgesAndGravityOffBeforeTheFinishMakeTheRideAssisted) {
    const Goal goal{boxFirstTouchedAt(400), {}};
    struct Case {
        const char* name;
        int assistKey;
        std::int32_t from, to;  // frames whose controls see the key
        bool assisted;
    };
    // The ranges are half open, so 399 to 400 holds d in frame 399 alone. With the case that
    // starts at 400 it pins the limit: a key first seen in the finish frame no longer counts.
    const Case cases[] = {
        {"d from the finish frame on", key::d, 400, rideFrames, false},
        {"d in the frame before the finish", key::d, 399, 400, true},
        {"Left Shift for one early frame", key::leftShift, 10, 11, true},
        {"w early", key::w, 50, 52, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TimedRide r = ride(goal, [&](std::int32_t f) {
            Keys keys = upHeld();
            if (f >= c.from && f < c.to) keys[c.assistKey] = 1;
            return keys;
        });
        ASSERT_TRUE(r.timing.finished());
        EXPECT_EQ(r.timing.assisted, c.assisted);
        if (!c.assisted) {
            EXPECT_EQ(r.timing.finishFrame, 400) << "keys after the finish change nothing before it";
        }
    }
    // A frame is 16 ms, so 2580 frames are 41.28 s. Hundredths are cut off, not rounded: 1 frame
    // is 0.016 s and reads 0.01, and 62 frames are 0.992 s and read 0.99.
    EXPECT_EQ(finishText(2580, false), "finished in 41.28 s (2580 frames)");
    EXPECT_EQ(finishText(1, true), "finished in 0.01 s (1 frames) assisted");
    EXPECT_EQ(timeText(62), "0.99 s");
}

TEST(CourseTiming, ALevelWithoutAFinishIsNotTimed) {
    auto game = testgame::recordingGame();
    loadLevelBytes(game->level, floorLevel());
    for (int f = 0; f < 10; ++f) EXPECT_EQ(runUndrawnRecordFrame(*game, upHeld()).timing, TimingEvent::Nothing);
    EXPECT_FALSE(game->timing.timed);
}

TEST(CourseTiming, AReloadThatChangesTheGoalEndsTheTimingAndOneThatChangesNothingDoesNot) {
    testfiles::TempDir dir;
    const std::string path = dir.file("0.lev");
    const Goal farAway{{60000, -10000, 60020, 10000}, {}};
    Goal moved = farAway;
    moved.finish.x0 += 1;
    testfiles::writeFileBytes(path, floorLevel() + encodeGoalBlock(farAway));
    auto game = testgame::recordingGame();
    game->liveLevelPath = path;
    const std::string logPath = dir.file("ride.rec.ride");
    ASSERT_TRUE(openRideLog(game->recorder.log, logPath, RideLogHeader{}));
    for (std::int32_t f = 0; f < 1000; ++f) ASSERT_EQ(runUndrawnRecordFrame(*game, upHeld()).timing, TimingEvent::Nothing);
    EXPECT_TRUE(game->timing.timed) << "the reload of frame 0 read the level the timing started on";
    // Moving one side of the finish by one unit is enough to make it another goal. The next frame
    // is number 1000 and must read the file again, so the length of the loop above matters.
    testfiles::writeFileBytes(path, floorLevel() + encodeGoalBlock(moved));
    EXPECT_EQ(runUndrawnRecordFrame(*game, upHeld()).timing, TimingEvent::Ended);
    EXPECT_FALSE(game->timing.timed);
    EXPECT_TRUE(game->timing.endedByReload);
    EXPECT_EQ(game->level.goal, moved) << "the new goal is in use from that frame on";

    // A timing that ended without a finish is logged too: the log's finish is then present, with
    // endedByReload set and finished() false.
    logUnloggedTiming(*game);
    logEnd(game->recorder.log, game->sim.frameCount, RideEnd::Escape);
    ASSERT_TRUE(closeRideLog(game->recorder.log));
    const RideLogRead read = readRideLogFile(logPath);
    ASSERT_FALSE(read.problem) << describeRideLogProblem(*read.problem);
    ASSERT_TRUE(read.log.finish);
    EXPECT_TRUE(read.log.finish->endedByReload);
    EXPECT_FALSE(read.log.finish->finished());
}

TEST(CourseTiming, TheRideLogGetsTheFinishInTheFrameOfTheFinish) {
    testfiles::TempDir dir;
    const Goal goal{boxFirstTouchedAt(400), {boxFirstTouchedAt(100), boxFirstTouchedAt(250)}};
    auto game = testgame::recordingGame();
    loadLevelBytes(game->level, floorLevel() + encodeGoalBlock(goal));
    const std::string logPath = dir.file("ride.rec.ride");
    ASSERT_TRUE(openRideLog(game->recorder.log, logPath, RideLogHeader{}));
    for (std::int32_t f = 0; f <= 400; ++f) runUndrawnRecordFrame(*game, upHeld());
    // Makes the entries readable while the log is still open and has no end entry, as a killed
    // game would leave it.
    flushRideLog(game->recorder.log);
    const RideLogRead killed = readRideLogFile(logPath);
    ASSERT_TRUE(killed.log.finish) << "a game killed after its finish keeps it";
    EXPECT_EQ(killed.log.finish->frame, 400);
    EXPECT_EQ(killed.log.finish->gatesPassed, 2);
    EXPECT_EQ(killed.log.finish->gateCount, 2);
    EXPECT_FALSE(killed.log.finish->assisted);
    logUnloggedTiming(*game);  // logged already: no second entry
    logEnd(game->recorder.log, game->sim.frameCount, RideEnd::Escape);
    ASSERT_TRUE(closeRideLog(game->recorder.log));
    const RideLogRead read = readRideLogFile(logPath);
    EXPECT_FALSE(read.problem) << describeRideLogProblem(*read.problem);
}

TEST(CourseTiming, GoalOutlinesAndTheTimerAreErasedAndRedrawnExactly) {
    // ridden is drawn on frame after frame, while reference is cleared and drawn afresh for each
    // comparison, so a pixel left behind or missing shows up as a difference.
    MemoryCanvas ridden, reference;
    ASSERT_TRUE(ridden.ok() && reference.ok());
    ASSERT_TRUE(ridden.loadDigitStrip(testcanvas::digitStripPath().c_str()));
    ASSERT_TRUE(reference.loadDigitStrip(testcanvas::digitStripPath().c_str()));
    // Gates in view from the start; the next one changes colour as each is passed.
    const Goal goal{boxFirstTouchedAt(400), {boxFirstTouchedAt(60), boxFirstTouchedAt(120), boxFirstTouchedAt(200)}};
    auto game = testgame::recordingGame();
    loadLevelBytes(game->level, floorLevel() + encodeGoalBlock(goal));
    std::size_t framesCompared = 0;
    for (std::int32_t f = 0; f < 450; ++f) {
        runRecordFrame(*game, ridden.canvas, upHeld());
        // Compares frames 29, 59 and so on up to 449, which makes 15, and the finish frame 400 as
        // the sixteenth. The frames between are still drawn, as each drawing builds on the one
        // before.
        if (f % 30 != 29 && f != 400) continue;
        // What the window shows: this frame's state drawn once on black.
        SimState drawn = game->sim;
        // The next gate's index equals the number passed: after two of the three it is 2. After
        // the last gate or the finish there is none, and -1 says so.
        std::int32_t next = game->timing.finished() ? -1 : static_cast<std::int32_t>(game->timing.gatesPassed);
        if (next >= static_cast<std::int32_t>(goal.gates.size())) next = -1;
        testcanvas::fill(reference.canvas, 0);
        drawScene(reference.canvas, drawn, game->level, game->level, true, next);
        drawRideTimer(reference.canvas, game->timing.framesTimed(f));
        ASSERT_EQ(testcanvas::snapshot(ridden.canvas), testcanvas::snapshot(reference.canvas)) << "frame " << f;
        ++framesCompared;
        if (f == 400) {
            const std::uint32_t gold = mapColour(ridden.canvas, finishColour.r, finishColour.g, finishColour.b);
            EXPECT_FALSE(testcanvas::pixelsOf(ridden.canvas, gold).empty()) << "the finish is on screen";
        }
    }
    EXPECT_EQ(framesCompared, 16u);
}
