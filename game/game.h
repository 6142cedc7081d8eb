#pragma once
// What one run of the game holds: the run mode, the vehicle, the level and the
// recording it writes or replays. The entry owns exactly one.

#include "level/level.h"
#include "physics/sim_state.h"
#include "recording/recording.h"

struct Game {
    bool recordMode = true;
    SimState sim;
    Level level;
    Recorder recorder;  // record mode
    Player player;      // replay mode
};
