#pragma once
// What the game will make of a level file, told to its maker.

#include <string>
#include <vector>

#include "tools/level/level_file.h"

namespace leveltool {

struct CheckReport {
    std::vector<std::string> errors;    // the game cannot use the file as it is
    std::vector<std::string> warnings;  // it can, but probably not as meant
    std::string summary;
};

CheckReport checkLevel(const LevelBytes& level);

// The vehicle at the start of a ride, in world units.
struct StartBody {
    double x, y, radius;
};
constexpr StartBody startPose[3] = {{200, 100, 10}, {100, 200, 15}, {300, 200, 15}};

}  // namespace leveltool
