#pragma once
// A body's circle against one solid level triangle.

#include <cstdint>

#include "physics/sim_state.h"
#include "physics/vec2.h"

// Projects p onto the segment a-b. True when the perpendicular foot lies on the
// segment; then dist (and foot, normal where not null) are written.
bool segmentContact(Vec2 p, Vec2 a, Vec2 b, double& dist, Vec2* foot, Vec2* normal);

// What one circle-triangle test found. Edge and Corner are contacts: the
// centre goes to newPos and normal is the unit contact normal. FallBack means
// the push would have gone the way the body already travels: the body goes
// back to newPos (its previous position) with velocity newVel (halved) and
// counts as no contact. Edges are touched in every case but None, even on a
// fall-back, oldest first.
struct CircleTriangleContact {
    enum class Kind { None, Edge, Corner, FallBack };
    Kind kind = Kind::None;
    Vec2 newPos;
    Vec2 normal;  // Edge and Corner
    Vec2 newVel;  // FallBack
    int touchedCount = 0;
    EdgeRef touched[3];

    bool isContact() const { return kind == Kind::Edge || kind == Kind::Corner; }
};

// Circle (centre p, radius r) of a body whose previous position is prevPos and
// velocity vel against level triangle `triangle` with the given vertices.
CircleTriangleContact collideCircleTriangle(const Vec2* vertices, Vec2 p, double r, Vec2 prevPos, Vec2 vel,
                                            std::int32_t triangle);
