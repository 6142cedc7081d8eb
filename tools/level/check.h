#pragma once
// What the game will make of a level file, told to its maker.

#include <string>
#include <vector>

#include "physics/sim_state.h"
#include "tools/level/level_file.h"

namespace leveltool {

struct CheckReport {
    std::vector<std::string> errors;    // the game cannot use the file as it is
    std::vector<std::string> warnings;  // it can, but probably not as meant
    std::vector<std::string> goal;      // the finish and the gates, one line each
    std::string summary;
};

CheckReport checkLevel(const LevelBytes& level);

// Ground farther than this from the finish box leads nowhere near it: more
// than a jump carries the vehicle.
constexpr double finishGroundReach = 600;

// The vehicle at the start of a ride, in world units: the game's start pose.
struct StartBody {
    double x, y, radius;
};
constexpr StartBody startBody(int k) { return {vehicleStart[k].pos.x, vehicleStart[k].pos.y, vehicleStart[k].radius}; }
constexpr StartBody startPose[3] = {startBody(0), startBody(1), startBody(2)};

}  // namespace leveltool
