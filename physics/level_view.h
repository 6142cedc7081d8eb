#pragma once
// The level as the physics sees it: three consecutive vertices per triangle.
// A count of 0 or below is an empty level.

#include <cstdint>

#include "physics/triangle_bounds.h"
#include "physics/triangle_grid.h"
#include "physics/vec2.h"

struct LevelView {
    const Vec2* verts = nullptr;
    std::int32_t triangleCount = 0;
    // One box per triangle, computed from verts, or null. With boxes the time
    // step skips far triangles without reading their vertices.
    const TriangleBounds* bounds = nullptr;
    // A grid over those boxes, or null. With a grid (and boxes) each body is
    // tested only against the triangles listed where it is.
    const TriangleGrid* grid = nullptr;
};
