// The replay's key table as a state machine, frame by frame: each case starts
// a touched replay at a record, runs frames with the keys given (a key held
// over several frames is listed in each) and checks where it stands.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "recording/replay_controls.h"

namespace {

// One stretch of a key script: the same keys held for a number of consecutive frames.
struct Frames {
    std::vector<int> keys;  // held in this frame
    int times = 1;          // for this many frames
};

// The first fields set up the replay and the later ones say where it must stand after the last
// frame. Cases that leave out speedStep and backwards expect normal speed and forward play.
struct ControlCase {
    const char* name;
    RecordCount count;
    std::uint64_t startRecord;
    bool startPaused;
    std::vector<Frames> frames;
    std::uint64_t record;
    bool paused;
    int speedStep = 0;
    bool backwards = false;
};

void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }

ReplayControls run(const ControlCase& c) {
    ReplayControls controls;
    // Set by hand so that the key table applies from the first frame; which keys touch a replay is
    // tested separately below.
    controls.touched = true;
    controls.record = c.startRecord;
    controls.paused = c.startPaused;
    for (const Frames& f : c.frames)
        for (int t = 0; t < f.times; ++t) {
            // The keys start cleared in each frame, so a key not listed is released. The controls
            // carry over from frame to frame, which lets them tell a new press from a held key;
            // two presses of one key therefore need a frame without it in between.
            Keys keys{};
            for (int k : f.keys) keys[k] = 1;
            applyReplayKeys(controls, keys, c.count);
        }
    return controls;
}

class ReplayKeys : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ReplayKeys, LeaveTheReplayWhereTheyShould) {
    const ControlCase& c = GetParam();
    const ReplayControls controls = run(c);
    EXPECT_EQ(controls.record, c.record);
    EXPECT_EQ(controls.paused, c.paused);
    EXPECT_EQ(controls.speedStep, c.speedStep);
    EXPECT_EQ(controls.backwards, c.backwards);
}

// Its records are numbered 0 to 999, so End lands on 999.
const RecordCount thousand{1000, false};
const RecordCount hundredAndPart{100, true};  // records 0 .. 99 whole, 100 partial
// No key is held, for one frame. Cases use these constants whole, or take only their keys to set
// another number of frames.
const Frames idle{{}};
const Frames space{{key::space}};
const Frames period{{key::period}};
const Frames comma{{key::comma}};

// Whether the frame of a key press also plays decides many of the expected numbers. A seek does
// not: 100 goes to 160, not 161. Resuming does: space, idle, space, idle, idle from 10 stays for
// two frames, then shows 11, 12 and 13. A speed key acts in its own frame, so double speed covers
// 6 * 2 = 12 records in six frames. Seeks stop at record 0 and at the last whole record, whereas
// stepping and playing also reach a partial one. Digits round down: 7 * 9 / 10 gives record 6.
INSTANTIATE_TEST_SUITE_P(
    Table, ReplayKeys,
    ::testing::Values(
        ControlCase{"PlaysOneRecordPerFrame", thousand, 10, false, {{idle.keys, 5}}, 15, false},
        ControlCase{"SpacePausesWhereItIsAndHoldingItTogglesOnce", thousand, 10, false, {{space.keys, 10}, {idle.keys, 5}}, 10, true},
        ControlCase{"SpaceAgainResumes", thousand, 10, false, {space, idle, space, idle, idle}, 13, false},
        ControlCase{"ThreePeriodsStepThreeAndPause", thousand, 10, false, {period, idle, period, idle, period, idle}, 13, true},
        ControlCase{"CommaStepsBackAndStopsAtTheFirst", thousand, 1, true, {comma, idle, comma, idle, comma}, 0, true},
        ControlCase{"HeldPeriodRepeatsAfterTheDelay", thousand, 0, true, {{period.keys, 40}}, 1 + (40 - repeatDelayFrames + 1) / repeatEveryFrames, true},
        ControlCase{"HeldPeriodBelowTheDelayStepsOnce", thousand, 0, true, {{period.keys, repeatDelayFrames}}, 1, true},
        ControlCase{"RightAndLeftSeekSixtyKeepingPlayState", thousand, 100, true, {{{key::right}}, idle, {{key::left}}, idle, {{key::left}}}, 40, true},
        ControlCase{"ASeekFrameDoesNotAlsoPlay", thousand, 100, false, {{{key::right}}}, 160, false},
        ControlCase{"UpAndDownSeekSixHundred", thousand, 300, true, {{{key::up}}, idle, {{key::down}}, idle, {{key::down}}}, 0, true},
        ControlCase{"UpPastTheEndLandsOnTheLastWholeRecord", hundredAndPart, 50, true, {{{key::up}}}, 99, true},
        ControlCase{"EndThenCommaShowsTheOneBeforeLast", thousand, 5, true, {{{key::end}}, idle, comma}, 998, true},
        ControlCase{"HomeGoesToTheFirst", thousand, 500, true, {{{key::home}}}, 0, true},
        ControlCase{"FiveJumpsToTheMiddle", thousand, 3, true, {{{key::digit0 + 5}}}, 500, true},
        ControlCase{"NineJumpsToNinetyPercent", RecordCount{7, false}, 0, true, {{{key::digit0 + 9}}}, 6, true},
        ControlCase{"StepsReachThePartialLastRecord", hundredAndPart, 98, true, {period, idle, period, idle, period}, 100, true},
        ControlCase{"PlayingPausesOnTheLastRecord", hundredAndPart, 97, false, {{idle.keys, 10}}, 100, true},
        ControlCase{"ResumingOnTheLastRecordStaysThere", thousand, 999, true, {space, idle}, 999, true},
        ControlCase{"ReverseCountsDownAndPausesOnTheFirst", thousand, 5, false, {{{key::r}}, {idle.keys, 3}}, 1, false, 0, true},
        ControlCase{"ReverseReachingTheFirstPauses", thousand, 5, false, {{{key::r}}, {idle.keys, 10}}, 0, true, 0, true},
        ControlCase{"HalfSpeedTakesTwoFramesPerRecord", thousand, 0, false, {{{key::leftBracket}}, {idle.keys, 8}}, 4, false, -1},
        ControlCase{"EighthSpeedIsTheSlowest", thousand, 0, false, {{{key::leftBracket}}, idle, {{key::leftBracket}}, idle, {{key::leftBracket}}, idle, {{key::leftBracket}}, {idle.keys, 14}}, 3, false, -3},
        ControlCase{"DoubleSpeedTakesTwoRecordsPerFrame", thousand, 0, false, {{{key::rightBracket}}, {idle.keys, 5}}, 12, false, 1},
        ControlCase{"BackspaceRestoresNormalSpeed", thousand, 0, false, {{{key::rightBracket}}, idle, {{key::rightBracket}}, {{key::backspace}}, {idle.keys, 3}}, 4 + 4 + 1 + 3, false, 0},
        ControlCase{"FHeldPlaysFourTimesTheSpeed", thousand, 0, false, {{{key::f}, 3}}, 12, false},
        ControlCase{"FHeldAtEightTimesSkipsThirtyTwo", thousand, 0, false, {{{key::rightBracket}}, idle, {{key::rightBracket}}, idle, {{key::rightBracket}}, {{key::f}, 2}}, 2 + 2 + 4 + 4 + 8 + 32 + 32, false, 3},
        ControlCase{"AFileShrunkUnderTheRecordLandsOnItsLastWholeRecord", RecordCount{20, false}, 500, true, {idle}, 19, true},
        ControlCase{"AnEmptyRecordingStaysOnRecordZero", RecordCount{}, 0, false, {{{key::right}}, idle, period}, 0, true}),
    [](const ::testing::TestParamInfo<ControlCase>& info) { return std::string(info.param.name); });

TEST(ReplayKeys, OnlyAFreshPressOfTheTableTouchesAReplay) {
    ReplayControls controls;
    Keys keys{};
    keys[key::f] = 1;
    keys[key::escape] = 1;
    EXPECT_FALSE(pressesReplayKey(controls, keys)) << "f and Esc keep the old replay";
    keys[key::digit0 + 7] = 1;
    EXPECT_TRUE(pressesReplayKey(controls, keys));
    // Stands for the end of a frame: the same keys now count as held before, so the 7 is no longer
    // new.
    controls.keysBefore = keys;
    EXPECT_FALSE(pressesReplayKey(controls, keys)) << "a key still held from before is no press";
}

TEST(ReplayKeys, ReadoutTogglesOncePerPressAndSpeedReadsAsAFraction) {
    ReplayControls controls;
    controls.touched = true;
    Keys keys{};
    keys[key::i] = 1;
    for (int frame = 0; frame < 5; ++frame) applyReplayKeys(controls, keys, thousand);
    EXPECT_TRUE(controls.readoutShown);
    // The frame without keys is the release that makes the next i a new press, which turns the
    // readout off again.
    applyReplayKeys(controls, Keys{}, thousand);
    applyReplayKeys(controls, keys, thousand);
    EXPECT_FALSE(controls.readoutShown);

    // Each step doubles or halves the speed and f multiplies it by four, with the fraction in
    // lowest terms: step -3 is 1/8, and with f it is 4/8 = 1/2.
    struct {
        int step;
        bool f;
        int numerator, denominator;
    } speeds[] = {{-3, false, 1, 8}, {-1, false, 1, 2}, {0, false, 1, 1}, {3, false, 8, 1}, {-3, true, 1, 2}, {3, true, 32, 1}};
    for (const auto& s : speeds) {
        const SpeedFraction fraction = speedFraction(s.step, s.f);
        EXPECT_EQ(fraction.numerator, s.numerator) << s.step << (s.f ? " with f" : "");
        EXPECT_EQ(fraction.denominator, s.denominator) << s.step << (s.f ? " with f" : "");
    }
}

// Checks the direct calculation of a record number against playing the same frames one at a time,
// so that the two cannot drift apart, even at the slow speeds where a record lasts several frames.
TEST(ReplayKeys, RecordAtFrameFollowsThePlayingReplayAtEverySpeed) {
    for (int step = slowestSpeedStep; step <= fastestSpeedStep; ++step) {
        ReplayControls controls;
        controls.touched = true;
        controls.record = 7;
        controls.speedStep = step;
        // The comparison comes before the frame is played, so frame 0 must give the starting
        // record 7. At step 3 the last comparison is at 7 + 99 * 8 = 799, still inside the
        // thousand records, so the pause at the end does not interfere.
        for (std::uint64_t frame = 0; frame < 100; ++frame) {
            // An assertion that stops the test is used because one wrong frame would usually make
            // the following ones fail as well.
            ASSERT_EQ(controls.record, recordAtFrame(7, frame, step)) << "speed step " << step << ", frame " << frame;
            playOneFrame(controls, false, thousand);
        }
    }
}

}  // namespace
