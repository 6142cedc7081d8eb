#pragma once
// The level as the physics sees it: three consecutive vertices per triangle.
// A count of 0 or below is an empty level.

#include <cstdint>

#include "physics/vec2.h"

struct LevelView {
    const Vec2* verts = nullptr;
    std::int32_t triangleCount = 0;
};
