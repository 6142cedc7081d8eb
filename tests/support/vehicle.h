#pragma once
// Vehicles and levels built in tests.

#include <algorithm>
#include <cstring>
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

// Vertices, boxes and grid of a level made in a test.
struct TestLevel {
    std::vector<Vec2> verts;
    std::vector<TriangleBounds> bounds;
    TriangleGrid grid;

    void add(Vec2 a, Vec2 b, Vec2 c) {
        for (const Vec2& v : {a, b, c}) verts.push_back(v);
        bounds.resize(verts.size() / 3);
        computeTriangleBounds(verts.data(), count(), bounds.data());
        buildTriangleGrid(bounds.data(), count(), levelGridReach, grid);
    }
    std::int32_t count() const { return static_cast<std::int32_t>(verts.size() / 3); }
    // Without boxes the time step visits triangle by triangle.
    LevelView plainView() const { return {verts.data(), count(), nullptr}; }
    LevelView boxView() const { return {verts.data(), count(), bounds.data()}; }
    LevelView view() const { return {verts.data(), count(), bounds.data(), &grid}; }
};

// Two simulations agree bit for bit: positions, velocities, contacts with
// their normals, the centre, and the touched edges as a multiset (the order
// of that list differs between the visiting orders; only membership is asked).
inline bool sameOutcome(const SimState& a, const SimState& b) {
    auto sortedEdges = [](const SimState& sim) {
        std::vector<EdgeRef> edges = sim.touchedEdges.entries;
        std::sort(edges.begin(), edges.end(), [](EdgeRef l, EdgeRef r) {
            return l.triangle != r.triangle ? l.triangle < r.triangle : l.edge < r.edge;
        });
        return edges;
    };
    return std::memcmp(a.pos, b.pos, sizeof a.pos) == 0 && std::memcmp(a.vel, b.vel, sizeof a.vel) == 0 &&
           std::memcmp(a.contact, b.contact, sizeof a.contact) == 0 &&
           std::memcmp(a.contactVec, b.contactVec, sizeof a.contactVec) == 0 &&
           std::memcmp(&a.centre, &b.centre, sizeof a.centre) == 0 && sortedEdges(a) == sortedEdges(b);
}
