/*
 * Compares a timed ride with its ghost and draws the difference. timeGhost runs the ghost's
 * recorded poses through the same timing as the rider's, giving the frames that updateGhostSplit
 * later subtracts at each gate and at the finish. drawGhostSplit turns the result into a coloured
 * sign and digits.
 */
#include "game/ghost_split.h"

#include <cstdlib>

#include "game/ride_timer.h"

GhostSplits timeGhost(Ghost& ghost, const Level& course) {
    GhostSplits splits;
    CourseTiming timing;
    // Generation 0 here and in advanceTiming below, so the timing cannot end as if by a reload.
    startTiming(timing, course, 0);
    if (!timing.timed || !ghostShown(ghost)) return splits;
    SimState sim;
    initSimState(sim);  // the bodies' radii
    for (std::uint64_t k = 0; k < ghost.records && !timing.finished(); ++k) {
        const GhostPose& pose = ghostPoseAt(ghost, k);
        for (int b = 0; b < 3; ++b) sim.pos[b] = pose.pos[b];
        const auto frame = static_cast<std::int32_t>(k > INT32_MAX ? INT32_MAX : k);
        advanceTiming(timing, sim, frame, 0);
    }
    splits.gateFrames = timing.gateFrames;
    splits.finishFrame = timing.finishFrame;
    // The pose is not used; the call makes record 0 the last one asked for, where a ride begins.
    ghostPoseAt(ghost, 0);
    return splits;
}

// A frame with no event changes nothing, so a split stays up until the next gate, the finish or
// the end of timing.
void updateGhostSplit(GhostSplit& split, TimingEvent event, const CourseTiming& rider, const GhostSplits& ghost) {
    if (event == TimingEvent::Ended) split.shown = false;
    if (event == TimingEvent::GatePassed) {
        // gatesPassed already counts this gate, hence the - 1. Rider at frame 500 and ghost at 530
        // give -30: 0.48 s ahead.
        const std::size_t gate = rider.gatesPassed - 1;
        split.shown = gate < ghost.gateFrames.size();
        if (split.shown) split.frames = rider.gateFrames[gate] - ghost.gateFrames[gate];
    }
    if (event == TimingEvent::Finished) {
        split.shown = ghost.finishFrame >= 0;
        if (split.shown) split.frames = rider.finishFrame - ghost.finishFrame;
    }
}

namespace {

// The sign's cell, as wide as a digit: a bar across, and for a plus one down.
constexpr std::int32_t signX = splitBoxX0 + 2;
constexpr std::int32_t barLength = 14, barWidth = 4;
constexpr std::int32_t barX = signX + 3, barY = 8;

}  // namespace

void eraseGhostSplit(Canvas& canvas) {
    fillRect(canvas, splitBoxX0, splitBoxY0, splitBoxX1, splitBoxY1, mapColour(canvas, 0, 0, 0));
}

void drawGhostSplit(Canvas& canvas, std::int32_t frames) {
    // Cleared first, or the upright of an earlier plus would remain behind a minus.
    eraseGhostSplit(canvas);
    // Like the timer's point, the sign goes with the digits; a tie has none.
    const bool behind = frames > 0;
    const std::uint32_t colour = behind ? mapColour(canvas, 255, 0, 0) : mapColour(canvas, 0, 255, 0);
    if (canvas.digits.loaded() && frames != 0) fillRect(canvas, barX, barY, barX + barLength, barY + barWidth, colour);
    if (canvas.digits.loaded() && behind) {
        // Both offsets are (14 - 4) / 2 = 5, so the upright runs from y 3 to 17 and crosses the
        // bar (8 to 12) at its middle.
        const std::int32_t downX = barX + (barLength - barWidth) / 2, downY = barY - (barLength - barWidth) / 2;
        fillRect(canvas, downX, downY, downX + barWidth, downY + barLength, colour);
    }
    drawSecondsAt(canvas, std::abs(frames), splitBoxX0 + 24);
}
