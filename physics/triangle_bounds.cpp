/*
 * Takes the smallest and largest x and y of each triangle's three vertices; out needs room for
 * triangleCount boxes, and a count of 0 or below writes nothing.
 */
#include "physics/triangle_bounds.h"

#include <algorithm>

void computeTriangleBounds(const Vec2* verts, std::int32_t triangleCount, TriangleBounds* out) {
    for (std::int32_t t = 0; t < triangleCount; ++t) {
        const Vec2* v = verts + 3 * t;
        out[t] = TriangleBounds{std::min({v[0].x, v[1].x, v[2].x}), std::max({v[0].x, v[1].x, v[2].x}),
                                std::min({v[0].y, v[1].y, v[2].y}), std::max({v[0].y, v[1].y, v[2].y})};
    }
}
