/*
 * Sets the start pose and copies it into prevPos, since stepPhysics takes velocity as pos minus
 * prevPos; prevCentre gets whatever centre holds, (0, 0) in a fresh state.
 */
#include "physics/sim_state.h"

void initSimState(SimState& sim) {
    sim.radius[0] = 10.0;
    sim.radius[1] = 15.0;
    sim.radius[2] = 15.0;
    for (double& len : sim.restLen) len = 100.0;
    sim.driveWheel = 1;
    sim.prevDriveWheel = sim.driveWheel;
    sim.pos[0] = Vec2(200.0, 100.0);
    sim.pos[1] = Vec2(100.0, 200.0);
    sim.pos[2] = Vec2(300.0, 200.0);
    sim.mass[0] = 3.0;
    sim.mass[1] = 10.0;
    sim.mass[2] = 10.0;
    sim.vel[0] = Vec2(10.0, 0.0);
    sim.vel[1] = Vec2(0.0);
    sim.vel[2] = Vec2(0.0);
    sim.prevCentre = sim.centre;
    for (int k = 0; k < 3; ++k) sim.prevPos[k] = sim.pos[k];
}
