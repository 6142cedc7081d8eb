/*
 * Sorts the rings of one path into solid shapes and the holes cut into them. A table records for
 * each pair whether one ring lies inside the other, and the number of rings around a ring is its
 * depth: even depths become ground, odd ones holes. Bounding boxes rule out pairs cheaply before
 * any point is tested. Each ring must have at least one point.
 */
#include "tools/level/svg_holes.h"

#include <algorithm>

namespace leveltool {

namespace {

struct Box {
    double minX, minY, maxX, maxY;
};

Box boxOf(const Ring& ring) {
    Box b{ring[0].x, ring[0].y, ring[0].x, ring[0].y};
    for (const Point& p : ring) {
        b.minX = std::min(b.minX, p.x);
        b.minY = std::min(b.minY, p.y);
        b.maxX = std::max(b.maxX, p.x);
        b.maxY = std::max(b.maxY, p.y);
    }
    return b;
}

// Equal edges count as within, so that two identical outlines still reach the point test.
bool boxWithin(const Box& inner, const Box& outer) {
    return inner.minX >= outer.minX && inner.maxX <= outer.maxX && inner.minY >= outer.minY && inner.maxY <= outer.maxY;
}

enum class Side { outside, boundary, inside };

bool onSegment(Point p, Point a, Point b) {
    // A zero cross product puts p on the line through a and b; the range checks limit that to the
    // segment. The comparison is exact, without tolerance.
    double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    return cross == 0 && p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
           p.y <= std::max(a.y, b.y);
}

Side sideOf(Point p, const Ring& ring) {
    bool inside = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const Point& a = ring[i];
        const Point& b = ring[j];
        if (onSegment(p, a, b)) return Side::boundary;
        // Counts the edges that a ray to the right crosses. The uneven comparison counts a vertex
        // on the ray once and skips horizontal edges, so the division below cannot be by zero. In
        // a square from 0 to 4, the point (1, 2) crosses only the right edge: inside.
        if ((a.y > p.y) != (b.y > p.y)) {
            double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (p.x < x) inside = !inside;
        }
    }
    return inside ? Side::inside : Side::outside;
}

// Rings that share every point (the same outline drawn twice) count the
// later one as inside the earlier, so that nesting stays a strict order.
bool ringInside(const std::vector<Ring>& rings, const std::vector<Box>& boxes, size_t inner, size_t outer) {
    if (inner == outer || !boxWithin(boxes[inner], boxes[outer])) return false;
    for (const Point& p : rings[inner]) {
        Side side = sideOf(p, rings[outer]);
        if (side != Side::boundary) return side == Side::inside;
    }
    return inner > outer;
}

}  // namespace

std::vector<Shape> groundAndHoles(const std::vector<Ring>& rings) {
    size_t n = rings.size();
    std::vector<Box> boxes;
    for (const Ring& r : rings) boxes.push_back(boxOf(r));
    std::vector<std::vector<bool>> inside(n, std::vector<bool>(n, false));
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) inside[i][j] = ringInside(rings, boxes, i, j);
    // Crossing rings may each contain a point of the other: keep the earlier as outer.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (inside[i][j] && inside[j][i]) inside[i][j] = false;

    std::vector<size_t> depth(n, 0);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) depth[i] += inside[i][j] ? 1 : 0;

    std::vector<Shape> shapes;
    std::vector<long> shapeOf(n, -1);
    for (size_t i = 0; i < n; ++i) {
        // Three rings nested in each other have depths 0, 1 and 2: ground, hole, ground.
        if (depth[i] % 2 == 0) {
            shapeOf[i] = static_cast<long>(shapes.size());
            shapes.push_back(Shape{rings[i], {}, {}});
        }
    }
    for (size_t i = 0; i < n; ++i) {
        if (depth[i] % 2 == 0) continue;
        // The hole belongs to the deepest ground ring around it.
        long owner = -1;
        for (size_t j = 0; j < n; ++j)
            if (inside[i][j] && shapeOf[j] >= 0 && (owner < 0 || depth[j] > depth[static_cast<size_t>(owner)]))
                owner = static_cast<long>(j);
        // Where rings cross, nesting need not carry through, and a ring of odd depth may have no
        // ground ring around it. It is then kept as ground instead of being lost.
        if (owner >= 0)
            shapes[static_cast<size_t>(shapeOf[static_cast<size_t>(owner)])].holes.push_back(rings[i]);
        else
            shapes.push_back(Shape{rings[i], {}, {}});
    }
    return shapes;
}

}  // namespace leveltool
