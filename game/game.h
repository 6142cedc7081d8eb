#pragma once
// What one run of the game holds: the run mode, the vehicle, the level and the
// recording it writes or replays. The entry owns exactly one.

#include <string>

#include "level/level.h"
#include "physics/sim_state.h"
#include "recording/recording.h"

struct Game {
    bool recordMode = true;
    // The level a ride re-reads every 1000 frames, relative to the working
    // directory: "0.lev", or the file named with --level.
    std::string liveLevelPath = "0.lev";
    SimState sim;
    Level level;
    Recorder recorder;  // record mode
    Player player;      // replay mode
};
