#pragma once
// How far ahead of or behind its ghost a timed ride is, at each gate and at
// the finish: the rider's frame there minus the ghost's, shown on the HUD in
// seconds with two decimals beside the timer, after a sign of its own (a
// green minus: ahead, so many seconds sooner; a red plus: behind). The
// ghost's gates and finish are found once, by timing its recording on the
// course as the game times a ride; nothing of it touches the rider's physics.

#include <cstdint>
#include <vector>

#include "display/canvas.h"
#include "game/course_timing.h"
#include "level/level.h"
#include "recording/ghost.h"

// The frames in which the ghost passed each gate and reached the finish (-1:
// it did not), timed on the course as its ride went.
struct GhostSplits {
    std::vector<std::int32_t> gateFrames;
    std::int32_t finishFrame = -1;
};
GhostSplits timeGhost(Ghost& ghost, const Level& course);

// The split the HUD shows: rider's frame minus the ghost's at the last gate
// or finish both reached (negative: the rider is ahead).
struct GhostSplit {
    bool shown = false;
    std::int32_t frames = 0;
};

// After a frame's timing event: the split at the gate the rider just passed
// (the last, when several) or at the finish, or none when the ghost never got
// there; the timing ending takes it away.
void updateGhostSplit(GhostSplit& split, TimingEvent event, const CourseTiming& rider, const GhostSplits& ghost);

// The box the split covers, in window pixels, right of the timer.
constexpr std::int32_t splitBoxX0 = 320;
constexpr std::int32_t splitBoxY0 = 0;
constexpr std::int32_t splitBoxX1 = splitBoxX0 + 24 + 104;
constexpr std::int32_t splitBoxY1 = 22;

// The box filled black, then the sign and |frames| times 16 ms as SSS.hh.
void drawGhostSplit(Canvas& canvas, std::int32_t frames);
void eraseGhostSplit(Canvas& canvas);
