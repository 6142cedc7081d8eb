#pragma once
// What one ride holds: the run mode, the vehicle, the controls and game
// clock, the level and the recording it writes or replays. The entry owns
// exactly one; tests and tools make their own.

#include <string>

#include "level/level.h"
#include "physics/controls.h"
#include "physics/sim_state.h"
#include "recording/recording.h"
#include "recording/replay_controls.h"

struct Game {
    bool recordMode = true;
    SimState sim;
    ControlState controls;  // record mode: turn and boost timers, energy, the game clock
    Level level;
    // Every 1000th frame of a recording ride re-reads this level, relative to
    // the working directory, so a level being edited shows up while the game
    // runs: "0.lev", or the file named with --level. Empty: the level stays as
    // it was loaded.
    std::string liveLevelPath = "0.lev";
    Recorder recorder;  // record mode
    Player player;      // replay mode
    ReplayControls replay;       // replay mode: pause, seeks, speed, readout
    bool readoutOnScreen = false;  // the last replay frame drew the readout
};

constexpr int framesPerLevelReload = 1000;
