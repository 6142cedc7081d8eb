#pragma once
// Plane geometry in doubles that more than one part of the level tool needs:
// the box around points and a point's distance to a segment. (The filler's
// exact decisions on an integer grid are in fill_grid.h.)

#include <algorithm>
#include <cmath>

#include "tools/level/shapes.h"

namespace leveltool {

// The smallest box holding every point added; empty (min above max) until
// the first one.
struct Bounds {
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    void add(double x, double y) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
};

// The distance from p to the nearest point of the segment a-b (to a when the
// segment is a point).
inline double distanceToSegment(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

}  // namespace leveltool
