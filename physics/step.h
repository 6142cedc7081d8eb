#pragma once
// One record-mode frame of simulation: three substeps of gravity, motion,
// springs and collision, then velocities from the frame's displacement.

#include "physics/level_view.h"
#include "physics/sim_state.h"

void stepPhysics(SimState& sim, LevelView level);
