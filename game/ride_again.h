#pragma once
// A ride ridden again from its log: the start pose and controls the game
// starts every ride with, the keys the controls saw frame by frame, and the
// levels from the frames they came into use (or one level for the whole
// ride). Every frame goes through the game's own record frame, drawn on no
// canvas, so what comes out is what the game would have recorded.

#include <cstdint>
#include <memory>
#include <string>

#include "game/course_timing.h"
#include "game/game.h"
#include "recording/recording.h"
#include "recording/ride_log.h"



struct RideAgain {
    const RideLog* log = nullptr;
    std::unique_ptr<Game> game;
    RideKeyCursor keys;
    std::size_t nextLevel = 0;  // of log->levels, the next to come into use
    bool oneLevel = false;      // the whole ride on the level it began with
};

// On the log's levels, each from its frame.
RideAgain startRideAgain(const RideLog& log);
// On the level of these level file bytes for the whole ride.
RideAgain startRideAgainOn(const RideLog& log, const std::string& levelFile);

// Rides the next frame and returns the record the game wrote for it. When
// the game's recorder has a log open, the frame's level and keys go into it
// as the game logs them.
FrameRecord rideNextFrame(RideAgain& ride);

inline std::int32_t framesRidden(const RideAgain& ride) { return ride.game->sim.frameCount; }

// "" when the ride ridden again finishes in the frame its log gives, as
// assisted as logged; else one line of what differs.
std::string finishProblem(const RideFinish& logged, const CourseTiming& again);

// What a ride log says of the ride's timing: "finished in 41.28 s (2580
// frames)", "gates 1 of 3, not finished", "not timed: ...", or "no finish:
// the level has none".
std::string timingSummary(const RideLog& log);


