#pragma once
// The filler's exact arithmetic: points on an integer grid, the turn of
// three points, areas, crossings of segments, boxes, and the tests on rings
// built from them. Every other part of the filler decides with these alone.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "tools/level/shapes.h"

namespace leveltool::filler {

// Every decision of the filler (which side of a line a point lies on, whether
// two edges meet, where a bridge lands) is made exactly, on integer points:
// coordinates are taken onto an integer grid (whole numbers stay as they are,
// fractions are scaled by a power of two first), and every product is formed
// in 128 bits. With coordinates of at most 2^39, the largest intermediate
// value (a bridge hit compared with a corner) stays below 2^123.
using Int = std::int64_t;
using Wide = __int128;

constexpr double gridLimit = 549755813888.0;  // 2^39

// A point on the grid, with the point it was taken from: the triangles are
// made of the shape's own points.
struct GridPoint {
    Int x, y;
    const Point* world = nullptr;
};

// A grid point in doubles: exact for the grid's whole numbers (see
// orient), and read without converting.
struct Spot {
    double x, y;
};

inline Spot spotOf(GridPoint g) { return {static_cast<double>(g.x), static_cast<double>(g.y)}; }

inline bool operator==(GridPoint p, GridPoint q) { return p.x == q.x && p.y == q.y; }
inline bool operator!=(GridPoint p, GridPoint q) { return !(p == q); }

using GridRing = std::vector<GridPoint>;

// Twice the signed area of a, b, c: > 0 when c lies left of the line a->b
// (y-up frame), 0 when on it.
inline Wide cross(GridPoint a, GridPoint b, GridPoint c) {
    return Wide(b.x - a.x) * (c.y - a.y) - Wide(b.y - a.y) * (c.x - a.x);
}

inline int sign(Wide v) { return (v > 0) - (v < 0); }

// The sign of cross(a, b, c), from doubles when they leave no doubt (the
// differences are exact, each product is off by at most half a unit in its
// last place), else from the exact product.
// Any point type with whole x and y will do, in integers or in doubles
// (whole numbers of at most 2^40 are exact in both, and so are their
// differences).
template <typename A, typename B, typename C>
[[gnu::always_inline]] inline int orient(const A& a, const B& b, const C& c) {
    const double t1 = static_cast<double>(b.x - a.x) * static_cast<double>(c.y - a.y);
    const double t2 = static_cast<double>(b.y - a.y) * static_cast<double>(c.x - a.x);
    const double det = t1 - t2;
    const double bound = 4e-16 * (std::fabs(t1) + std::fabs(t2));
    if (det > bound) return 1;
    if (det < -bound) return -1;
    auto whole = [](auto v) { return Wide(static_cast<Int>(v)); };
    return sign(whole(b.x - a.x) * whole(c.y - a.y) - whole(b.y - a.y) * whole(c.x - a.x));
}

// The grid the filler works on: grid = world * 2^shift, rounded.
struct GridScale {
    int shift = 0;
    std::string error;
};

inline GridScale chooseScale(const std::vector<const Ring*>& rings) {
    GridScale scale;
    double largest = 0;
    bool whole = true;
    for (const Ring* ring : rings)
        for (Point p : *ring)
            for (double v : {p.x, p.y}) {
                if (!std::isfinite(v)) {
                    scale.error = "a coordinate is not a finite number";
                    return scale;
                }
                largest = std::max(largest, std::fabs(v));
                whole = whole && v == std::floor(v);
            }
    if (largest > gridLimit) {
        scale.error = "a coordinate lies too far out to be filled (beyond 2^39)";
        return scale;
    }
    if (!whole)
        while (scale.shift < 60 && std::ldexp(std::max(largest, 1.0), scale.shift + 1) <= gridLimit) ++scale.shift;
    return scale;
}

inline GridRing toGrid(const Ring& ring, int shift) {
    GridRing out;
    out.reserve(ring.size());
    // Whole coordinates on an unscaled grid are taken as they are.
    auto onGrid = [shift](double v) {
        if (shift == 0) {
            const auto whole = static_cast<Int>(v);
            if (static_cast<double>(whole) == v) return whole;
        }
        return static_cast<Int>(std::llround(std::ldexp(v, shift)));
    };
    for (const Point& p : ring) {
        const GridPoint g{onGrid(p.x), onGrid(p.y), &p};
        if (out.empty() || out.back() != g) out.push_back(g);
    }
    while (out.size() > 1 && out.front() == out.back()) out.pop_back();
    return out;
}

inline Point toWorld(GridPoint g) { return *g.world; }

inline Wide twiceArea(const GridRing& ring) {
    // Relative to the first point, so each term stays small; the sum of a
    // simple polygon's terms is bounded by its box.
    Wide sum = 0;
    for (std::size_t i = 1; i + 1 < ring.size(); ++i) sum += cross(ring[0], ring[i], ring[i + 1]);
    return sum;
}

inline bool inBox(GridPoint a, GridPoint b, GridPoint p) {
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

// Closed segments a-b and c-d share at least one point.
inline bool segmentsTouch(GridPoint a, GridPoint b, GridPoint c, GridPoint d) {
    const int o1 = orient(a, b, c), o2 = orient(a, b, d);
    const int o3 = orient(c, d, a), o4 = orient(c, d, b);
    if (o1 * o2 < 0 && o3 * o4 < 0) return true;
    if (o1 == 0 && inBox(a, b, c)) return true;
    if (o2 == 0 && inBox(a, b, d)) return true;
    if (o3 == 0 && inBox(c, d, a)) return true;
    if (o4 == 0 && inBox(c, d, b)) return true;
    return false;
}

inline std::string describe(Point p) {
    auto text = [](double v) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.10g", v);
        return std::string(buffer);
    };
    return "(" + text(p.x) + ", " + text(p.y) + ")";
}

inline void extendBox(GridPoint& low, GridPoint& high, GridPoint p) {
    low = {std::min(low.x, p.x), std::min(low.y, p.y)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y)};
}

template <typename Points>
inline std::pair<GridPoint, GridPoint> boxOf(const Points& points) {
    GridPoint low = points[0], high = points[0];
    for (GridPoint p : points) extendBox(low, high, p);
    return {low, high};
}

// Is p inside the ring? Only asked of points that are not on its border.
inline bool insideRing(const GridRing& ring, GridPoint p) {
    bool inside = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const GridPoint a = ring[i], b = ring[j];
        if ((a.y > p.y) == (b.y > p.y)) continue;
        // p lies left of the crossing at p's height exactly when it lies on
        // the left of the upward edge.
        const int side = orient(a, b, p);
        if (b.y > a.y ? side > 0 : side < 0) inside = !inside;
    }
    return inside;
}

inline std::string basicFault(const GridRing& ring, const std::string& name) {
    if (ring.size() < 3) return name + " has too few points (" + std::to_string(ring.size()) + ", at least 3)";
    for (GridPoint p : ring)
        if (orient(ring[0], ring[1], p) != 0) return "";
    return name + " has no area (all its points lie on one line)";
}

inline void turn(GridRing& ring, bool counterClockwise) {
    if ((twiceArea(ring) > 0) != counterClockwise) std::reverse(ring.begin(), ring.end());
}

// Is direction p - v inside the interior wedge at vertex v (between the edges
// from prev and to next) of a counter-clockwise outline?
inline bool inWedge(GridPoint prev, GridPoint v, GridPoint next, GridPoint p) {
    if (orient(prev, v, next) > 0) return orient(prev, v, p) > 0 && orient(v, next, p) > 0;
    return orient(prev, v, p) > 0 || orient(v, next, p) > 0;
}

// A point of the rings where the sweep stops.
struct SweepStop {
    Int x, y;
    std::uint32_t point;
};

inline bool sweepsFirst(const SweepStop& s, const SweepStop& t) { return s.x < t.x || (s.x == t.x && s.y < t.y); }

// Sorts the points in the sweep's order. An outline's points come in long
// runs that rise or fall in that order (ground is drawn from side to side),
// so the runs are found and merged, in time that grows with n log(runs).
inline void sortAlongSweep(std::vector<SweepStop>& stops) {
    const std::size_t m = stops.size();
    std::vector<std::size_t> bounds{0};
    for (std::size_t i = 0; i < m;) {
        std::size_t j = i + 1;
        if (j < m && sweepsFirst(stops[j], stops[i])) {
            while (j < m && sweepsFirst(stops[j], stops[j - 1])) ++j;
            std::reverse(stops.begin() + i, stops.begin() + j);
        } else {
            while (j < m && !sweepsFirst(stops[j], stops[j - 1])) ++j;
        }
        bounds.push_back(j);
        i = j;
    }
    std::vector<SweepStop> merged(m);
    while (bounds.size() > 2) {
        std::vector<std::size_t> mergedBounds{0};
        for (std::size_t k = 0; k + 1 < bounds.size(); k += 2) {
            const auto from = stops.begin() + bounds[k], middle = stops.begin() + bounds[k + 1];
            if (k + 2 < bounds.size()) {
                std::merge(from, middle, middle, stops.begin() + bounds[k + 2], merged.begin() + bounds[k], sweepsFirst);
                mergedBounds.push_back(bounds[k + 2]);
            } else {
                std::copy(from, middle, merged.begin() + bounds[k]);
                mergedBounds.push_back(bounds[k + 1]);
            }
        }
        stops.swap(merged);
        bounds.swap(mergedBounds);
    }
}

// Triangles as numbers of points, with the triangle across each edge: what
// the ear clipping and the sweep make and the edge flips improve.
using IdTriangle = std::array<std::uint32_t, 3>;
constexpr std::uint32_t noTriangle = std::numeric_limits<std::uint32_t>::max();
using Neighbours = std::array<std::uint32_t, 3>;  // the triangle across each edge, or noTriangle

}  // namespace leveltool::filler
