#pragma once
// The vehicle: three bodies (0 the body point, 1 and 2 the wheels) joined by
// three springs (spring i joins body i and body (i + 1) % 3), their contacts
// with the level, gravity and the previous frame's values the erase pass needs.

#include <cstdint>
#include <vector>

#include "physics/vec2.h"

// One edge of one level triangle; edge k runs from vertex k to vertex (k + 1) % 3.
struct EdgeRef {
    std::int32_t triangle;
    std::int32_t edge;
    bool operator==(const EdgeRef& other) const {
        return triangle == other.triangle && edge == other.edge;
    }
};

// Every edge touched in the current frame, duplicates kept. Only membership is
// ever asked of it, so entries are appended; clear() keeps the capacity and the
// frame loop allocates nothing once the list has grown to a frame's worth.
struct TouchedEdges {
    std::vector<EdgeRef> entries;

    void add(EdgeRef ref) { entries.push_back(ref); }
    void clear() { entries.clear(); }
    bool contains(EdgeRef ref) const {
        for (const EdgeRef& entry : entries)
            if (entry == ref) return true;
        return false;
    }
    bool empty() const { return entries.empty(); }
};

// Values as static storage gives them; initSimState then sets the start pose.
struct SimState {
    Vec2 pos[3] = {Vec2(0.0), Vec2(0.0), Vec2(0.0)};
    Vec2 prevPos[3] = {Vec2(0.0), Vec2(0.0), Vec2(0.0)};
    Vec2 vel[3] = {Vec2(0.0), Vec2(0.0), Vec2(0.0)};
    double radius[3] = {0.0, 0.0, 0.0};
    double mass[3] = {0.0, 0.0, 0.0};
    double restLen[3] = {0.0, 0.0, 0.0};
    bool contact[3] = {false, false, false};
    Vec2 contactVec[3] = {Vec2(0.0), Vec2(0.0), Vec2(0.0)};
    Vec2 gravity = Vec2(0.0);
    Vec2 centre = Vec2(0.0);
    Vec2 prevCentre = Vec2(0.0);
    std::int32_t driveWheel = 0;
    std::int32_t prevDriveWheel = 0;
    std::int32_t frameCount = 0;
    TouchedEdges touchedEdges;
};

// Gravity when it is switched on; the entry sets it as soon as the run mode is known.
constexpr Vec2 gravityOn{0.0, 0.4};

// One body of the start pose, in world units.
struct BodyStart {
    Vec2 pos;
    double radius;
    double mass;
};
// The body point above the middle of the two wheels. The level tool checks
// levels against the same pose.
constexpr BodyStart vehicleStart[3] = {
    {{200.0, 100.0}, 10.0, 3.0},
    {{100.0, 200.0}, 15.0, 10.0},
    {{300.0, 200.0}, 15.0, 10.0},
};

// The start pose: body point above the middle of the two wheels, every spring
// longer than its rest length so the triangle draws together at once. Leaves
// gravity, centre, contacts, frameCount and touchedEdges as they are.
void initSimState(SimState& sim);

// The start of every ride, recorded, replayed or ridden again: gravity on,
// then the start pose.
inline void startRideState(SimState& sim) {
    sim.gravity = gravityOn;
    initSimState(sim);
}

// Keeps what a frame drew (pos, centre, driveWheel) as the previous frame's
// values: the next frame's erase pass repaints exactly that, and its time step
// takes velocities from prevPos, so a nudge made by the controls after this
// counts as motion of the next frame.
void keepDrawnState(SimState& sim);
