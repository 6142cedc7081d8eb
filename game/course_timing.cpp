/*
 * Times a ride in stepped frames against its level's goal: the gates in order, then the finish.
 * startTiming comes first, as it clears the CourseTiming the others share and copies the goal into
 * it. advanceTiming then records gates and finish frame by frame, and noteAssistKeys marks help
 * from the keys. Both leave a finished or untimed ride alone, so its result stays fixed for
 * rideFinishOf.
 */
#include "game/course_timing.h"

#include <algorithm>

namespace {

bool anyBodyTouches(const SimState& sim, const GoalBox& box) {
    for (int k = 0; k < 3; ++k)
        if (bodyTouchesBox(sim, k, box)) return true;
    return false;
}

}  // namespace

bool bodyTouchesBox(const SimState& sim, int k, const GoalBox& box) {
    const Vec2 p = sim.pos[k];
    // Clamping gives the box's nearest point, so dx is 0 while the centre lies between the sides;
    // it needs x0 <= x1.
    const double dx = p.x - std::clamp(p.x, levelScale * box.x0, levelScale * box.x1);
    const double dy = p.y - std::clamp(p.y, levelScale * box.y0, levelScale * box.y1);
    return dx * dx + dy * dy <= sim.radius[k] * sim.radius[k];
}

void startTiming(CourseTiming& timing, const Level& level, std::uint64_t levelGeneration) {
    timing = CourseTiming{};
    timing.timed = level.goal.has_value();
    if (timing.timed) timing.goal = *level.goal;
    timing.levelGeneration = levelGeneration;
}

TimingEvent advanceTiming(CourseTiming& timing, const SimState& sim, std::int32_t frame,
                          std::uint64_t levelGeneration) {
    // Tested before the generation, so a reload after the finish cannot take the time away.
    if (!timing.timed || timing.finished()) return TimingEvent::Nothing;
    if (levelGeneration != timing.levelGeneration) {
        timing.timed = false;
        timing.endedByReload = true;
        return TimingEvent::Ended;
    }
    TimingEvent event = TimingEvent::Nothing;
    // Only the next gate is tested: touching gate 2 before gate 1 counts for nothing. The size
    // test must stay first, as it guards the index.
    while (timing.gatesPassed < timing.goal.gates.size() && anyBodyTouches(sim, timing.goal.gates[timing.gatesPassed])) {
        ++timing.gatesPassed;
        timing.gateFrames.push_back(frame);
        event = TimingEvent::GatePassed;
    }
    // A goal without gates passes this at once (0 == 0). Finished replaces a GatePassed from the
    // same frame.
    if (timing.gatesPassed == timing.goal.gates.size() && anyBodyTouches(sim, timing.goal.finish)) {
        timing.finishFrame = frame;
        event = TimingEvent::Finished;
    }
    return event;
}

void noteAssistKeys(CourseTiming& timing, const Keys& keys) {
    if (!timing.timed || timing.finished()) return;
    if (keys[key::a] || keys[key::d] || keys[key::w] || keys[key::s] || keys[key::leftShift]) timing.assisted = true;
}

std::string timeText(std::int32_t frames) {
    // Widened before multiplying, as a large frame count times the period can overflow 32 bits.
    const std::int64_t ms = static_cast<std::int64_t>(frames) * framePeriodMs;
    // 66 frames are 1056 ms: 56 / 10 gives 5, padded to "1.05 s".
    const std::int64_t hundredths = ms % 1000 / 10;
    return std::to_string(ms / 1000) + "." + (hundredths < 10 ? "0" : "") + std::to_string(hundredths) + " s";
}

std::string finishText(std::int32_t frames, bool assisted) {
    return std::string("finished in ") + timeText(frames) + " (" + std::to_string(frames) + " frames)" +
           (assisted ? " assisted" : "");
}

RideFinish rideFinishOf(const CourseTiming& timing) {
    RideFinish finish;
    finish.frame = timing.finishFrame;
    finish.gatesPassed = static_cast<std::uint8_t>(timing.gatesPassed);
    finish.gateCount = static_cast<std::uint8_t>(timing.goal.gates.size());
    finish.assisted = timing.assisted;
    finish.endedByReload = timing.endedByReload;
    return finish;
}
