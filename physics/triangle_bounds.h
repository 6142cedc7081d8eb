#pragma once
// Axis-aligned boxes of the level's triangles, kept beside the vertices so the
// time step can pass over far triangles with four comparisons.

#include <cstdint>

#include "physics/vec2.h"

struct TriangleBounds {
    double minX;
    double maxX;
    double minY;
    double maxY;
};

// out[t] for t = 0 .. triangleCount - 1, from verts[3t .. 3t + 2].
void computeTriangleBounds(const Vec2* verts, std::int32_t triangleCount, TriangleBounds* out);
