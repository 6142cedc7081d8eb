#pragma once
// What one ride holds: the run mode, the vehicle, the controls and game
// clock, the level and the recording it writes or replays. The entry owns
// exactly one; tests and tools make their own.

#include <cstdint>
#include <string>

#include "game/course_timing.h"
#include "game/ghost_split.h"
#include "level/level.h"
#include "physics/controls.h"
#include "physics/sim_state.h"
#include "recording/ghost.h"
#include "recording/recording.h"
#include "recording/replay_controls.h"
#include "recording/ride_log.h"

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
    Recorder recorder;  // record mode; recorder.log is the ride's log when one is open
    Player player;      // replay mode
    ReplayControls replay;       // replay mode: pause, seeks, speed, readout
    bool readoutOnScreen = false;  // the last replay frame drew the readout
    // Replay mode: the recording's ride log. With one, every frame is drawn
    // over the level in use at its record and the drive marker on the wheel
    // that drove; without (replayUsesLog false) over the level loaded at start.
    RideLog rideLog;
    bool replayUsesLog = false;
    const RideLevel* replayLevel = nullptr;  // the logged level now in `level`
    // A frame that changes the level (a reload in record mode, a logged level
    // in a replay) keeps the one it replaced here, so its erase pass repaints
    // what the frame before drew.
    Level replacedLevel;
    // Grows by one whenever the level in use changes (a reload in record
    // mode, a logged level of a ride ridden again): the timing ends when it
    // moves on under an unfinished timed ride.
    std::uint64_t levelGeneration = 0;
    // Record mode: the timing of the ride on a course, started at its frame 0.
    CourseTiming timing;
    bool finishLogged = false;   // the ride log has the timing's entry
    bool timerOnScreen = false;  // the last frame drew the HUD's timer
    // Another ride raced beside this one, shown at the record of the same
    // index (when ghostShown(ghost.ride)); drawing only, no physics.
    SceneGhost ghost;
    // On a course: where the ghost passed each gate and finished, and the
    // split the HUD shows (record mode).
    GhostSplits ghostSplits;
    GhostSplit split;
    bool splitOnScreen = false;
};

constexpr int framesPerLevelReload = 1000;
