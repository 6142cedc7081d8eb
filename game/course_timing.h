#pragma once
// The timing of a ride on a course (a level with a finish). Frames are the
// clock: a ride that reaches the finish in frame f took f + 1 frames of 16 ms,
// so a time is exact and the same on every machine. The timing is decided
// right after each frame's time step, from the stepped positions, and changes
// nothing in the simulation.
//
// The ghost and the HUD read it: gatesPassed and gateFrames tell where a ride
// was at each gate, finishFrame when it finished.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "level/level.h"
#include "physics/keys.h"
#include "physics/sim_state.h"
#include "platform/frame_rhythm.h"
#include "recording/ride_log.h"


struct CourseTiming {
    bool timed = false;  // on a course, and no reload has changed the level since the start
    Goal goal;           // the goal the ride is timed against
    std::size_t gatesPassed = 0;
    std::vector<std::int32_t> gateFrames;  // the frame in which each passed gate was touched
    std::int32_t finishFrame = -1;         // the frame of the finish, -1 until then
    bool assisted = false;                 // nudges or gravity off before the finish
    bool endedByReload = false;            // a reload changed the level while the ride was timed
    std::uint64_t levelGeneration = 0;     // of the level the timing started on
    bool finished() const { return finishFrame >= 0; }
    // Frames timed so far after frame `frame` was stepped (stopped at the finish).
    std::int32_t framesTimed(std::int32_t frame) const { return finished() ? finishFrame + 1 : frame + 1; }
};

// What a frame's time step did to the timing.
enum class TimingEvent { Nothing, GatePassed, Finished, Ended };

// A ride starts timed when its level has a finish, untimed otherwise.
void startTiming(CourseTiming& timing, const Level& level, std::uint64_t levelGeneration);

// Right after frame `frame`'s time step: the gates passed, in order (several
// in one frame too), then the finish once every gate is passed. A level that
// changed since the start (another generation) ends the timing of a ride that
// has not finished.
TimingEvent advanceTiming(CourseTiming& timing, const SimState& sim, std::int32_t frame,
                          std::uint64_t levelGeneration);

// The keys the frame's controls see: a nudge (a, d, w, s) or gravity off
// (Left Shift) before the finish makes the ride assisted.
void noteAssistKeys(CourseTiming& timing, const Keys& keys);

// True when body k's circle meets the box: its centre at most its radius
// from the box (in file units, scaled to world units).
bool bodyTouchesBox(const SimState& sim, int k, const GoalBox& box);

// "41.28 s" for 2580 frames: frames times 16 ms, two decimals (cut, not rounded).
std::string timeText(std::int32_t frames);
// "finished in 41.28 s (2580 frames)", with " assisted" for an assisted ride.
std::string finishText(std::int32_t frames, bool assisted);

// The ride log's finish entry for this timing.
RideFinish rideFinishOf(const CourseTiming& timing);
