#pragma once
// Watching a replay like a video: pause, steps, seeks, speed, reverse and a
// readout, driven by the replay's key state frame by frame. A replay nobody
// touches is played straight through (one record per frame, f for four) and
// ends by itself, so a recording played without keys shows the ride as it
// was ridden; once a key of this table is used the replay is in the
// player's hands: it shows the record `record` each frame, pauses at either
// end and ends only when the window is closed or Esc is pressed.
//
//   Space         pause / resume
//   .  ,          one record forward / back, and pause
//   Right  Left   60 records forward / back
//   Up  Down      600 records forward / back
//   Home  End     first / last record
//   0 .. 9        0 %, 10 %, ... 90 % of the recording
//   ]  [          double / halve the speed (1/8 to 8); Backspace: normal speed
//   r             play backwards / forwards
//   i             show / hide the readout
//   f (held)      four times the speed
//
// Keys act once per press; steps and seeks repeat while held, after a delay,
// as keyboard repeat does.

#include <array>
#include <cstdint>

#include "physics/keys.h"
#include "recording/recording.h"

constexpr int slowestSpeedStep = -3;  // 1/8
constexpr int fastestSpeedStep = 3;   // 8
// A held step or seek acts on its press, then after repeatDelayFrames
// (about 0.4 s) every repeatEveryFrames frames (about 30 times a second).
constexpr int repeatDelayFrames = 25;
constexpr int repeatEveryFrames = 2;

struct ReplayControls {
    bool touched = false;  // a key of the table was used: no end by itself
    bool paused = false;
    bool backwards = false;
    int speedStep = 0;  // the speed is 2 to this power
    bool readoutShown = false;
    std::uint64_t record = 0;    // the record the next frame shows, once touched
    int eighthsTowardNext = 0;   // progress toward the next record at slow speeds
    Keys keysBefore{};           // the previous frame's keys: a key acts as it goes down
    std::array<int, key::stateArraySize> framesHeld{};  // of the repeating keys
};

// Records per frame in eighths of a record: 1 at 1/8 speed, 8 at normal
// speed, 64 at 8 times; f held multiplies by four.
int speedEighths(int speedStep, bool fastForwardHeld);

// Speed as a fraction numerator / denominator (8/1 .. 1/8, times 4 with f).
struct SpeedFraction {
    int numerator;
    int denominator;
};
SpeedFraction speedFraction(int speedStep, bool fastForwardHeld);

// The last record playing or stepping reaches (the partial one included),
// and the last one a seek lands on (the last whole one).
std::uint64_t lastPlayedRecord(const RecordCount& count);
std::uint64_t lastSeekRecord(const RecordCount& count);

// True when keys hold a press of the table (f alone is no such press): the
// first one turns an untouched replay into a touched one.
bool pressesReplayKey(const ReplayControls& controls, const Keys& keys);

// The end of a touched frame: acts on the keys (against the recording as it
// is now, count) and moves `record` on by the speed unless paused or a key
// moved it. Reaching the last record, or the first backwards, pauses there.
void applyReplayKeys(ReplayControls& controls, const Keys& keys, const RecordCount& count);

// The record frame n (from 0) of a replay shows that plays forward from
// record `first` at the speed, f not held: the sequence playOneFrame makes,
// for exports that draw a replay frame by frame.
std::uint64_t recordAtFrame(std::uint64_t first, std::uint64_t frame, int speedStep);

// Moves `record` on by one frame's worth at the speed and direction (f held
// or not), pausing at either end of a recording of count records.
void playOneFrame(ReplayControls& controls, bool fastForwardHeld, const RecordCount& count);
