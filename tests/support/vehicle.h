#pragma once
// Vehicles and levels built in tests.

#include <vector>

#include "physics/level_view.h"
#include "physics/sim_state.h"

// The start radii and masses, the bodies at p0, p1, p2 and at rest, every
// spring at its rest length exactly, no gravity.
inline SimState restingVehicle(Vec2 p0, Vec2 p1, Vec2 p2) {
    SimState sim;
    initSimState(sim);
    sim.pos[0] = p0;
    sim.pos[1] = p1;
    sim.pos[2] = p2;
    for (int i = 0; i < 3; ++i) {
        sim.prevPos[i] = sim.pos[i];
        sim.vel[i] = Vec2(0.0);
        sim.restLen[i] = (sim.pos[(i + 1) % 3] - sim.pos[i]).length();
    }
    sim.gravity = Vec2(0.0);
    return sim;
}

// Vertices and boxes of a level made in a test.
struct TestLevel {
    std::vector<Vec2> verts;
    std::vector<TriangleBounds> bounds;

    void add(Vec2 a, Vec2 b, Vec2 c) {
        verts.insert(verts.end(), {a, b, c});
        bounds.resize(verts.size() / 3);
        computeTriangleBounds(verts.data(), static_cast<std::int32_t>(bounds.size()), bounds.data());
    }
    std::int32_t count() const { return static_cast<std::int32_t>(verts.size() / 3); }
    // Without boxes the time step visits triangle by triangle.
    LevelView plainView() const { return {verts.data(), count(), nullptr}; }
    LevelView view() const { return {verts.data(), count(), bounds.data()}; }
};
