#pragma once
// A body's circle against one solid level triangle.

#include <cstdint>

#include "physics/sim_state.h"
#include "physics/vec2.h"

// Projects p onto the segment a-b. True when the perpendicular foot lies on the
// segment; then dist (and foot, normal where not null) are written.
bool segmentContact(Vec2 p, Vec2 a, Vec2 b, double& dist, Vec2* foot, Vec2* normal);

// True on contact: newPos is where the centre must go and normal the unit
// contact normal. Adds touched edges to sim.touchedEdges; when the body moves
// the same way as the push, puts it back to prevPos, halves its velocity and
// returns false instead.
bool collideCircleTriangle(const Vec2* vertices, Vec2 p, double r, Vec2& newPos, Vec2& normal,
                           std::int32_t body, std::int32_t triangle, SimState& sim);
