#pragma once
// One record-mode frame of simulation: three substeps of gravity, motion,
// springs and collision, then velocities from the frame's displacement.

#include "physics/level_view.h"
#include "physics/sim_state.h"

// Every body against every triangle in each substep. With level.bounds the
// triangles are visited body by body and far ones are skipped by their box,
// with level.grid too only those listed where the body is are looked at; each
// body's collisions touch only that body, so the result is the same bit for
// bit as visiting triangle by triangle (the order used without bounds).
void stepPhysics(SimState& sim, LevelView level);

// Pieces of a substep, exposed so each can be checked on its own.

// The point 0.67 of the way from the body point to the middle of the wheels.
Vec2 centrePoint(const Vec2 pos[3]);
// Adds the body point's offset to the centre to its velocity when the body
// point has crossed the line through the wheels.
void correctInversion(SimState& sim);
// Pulls every spring towards its rest length, all measured from the same positions.
void relaxSprings(SimState& sim);
