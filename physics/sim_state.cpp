/*
 * Sets the vehicle's start pose and copies drawn values into the previous-frame fields, from which
 * stepPhysics derives velocities.
 */
#include "physics/sim_state.h"

void initSimState(SimState& sim) {
    for (int k = 0; k < 3; ++k) sim.radius[k] = vehicleStart[k].radius;
    for (double& len : sim.restLen) len = 100.0;
    sim.driveWheel = 1;
    sim.prevDriveWheel = sim.driveWheel;
    for (int k = 0; k < 3; ++k) sim.pos[k] = vehicleStart[k].pos;
    for (int k = 0; k < 3; ++k) sim.mass[k] = vehicleStart[k].mass;
    sim.vel[0] = Vec2(10.0, 0.0);
    sim.vel[1] = Vec2(0.0);
    sim.vel[2] = Vec2(0.0);
    sim.prevCentre = sim.centre;
    // Without this the first step would measure velocity from (0, 0), a jump of the whole start
    // position.
    for (int k = 0; k < 3; ++k) sim.prevPos[k] = sim.pos[k];
}

void keepDrawnState(SimState& sim) {
    sim.prevDriveWheel = sim.driveWheel;
    sim.prevCentre = sim.centre;
    for (int k = 0; k < 3; ++k) sim.prevPos[k] = sim.pos[k];
}
