#pragma once
// Holes joined to their outline by bridges, for the ear clipping: each
// hole's rightmost point to a corner of the outline it sees.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tools/level/fill_grid.h"

namespace leveltool::filler {

// The outline as a linked list of corners, so that a hole is joined in by a
// bridge without copying the outline. Each point of the rings has a number;
// the two ends of a bridge occur twice, as two corners with one number.
struct OutlineList {
    GridRing points;                          // every ring's points, each once
    std::vector<std::uint32_t> point, next;   // per corner
    std::vector<std::uint32_t> firstCorner;   // per point: one of its corners
    std::vector<std::uint32_t> sameNext;      // per corner: another corner of its point
    static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

    GridPoint at(std::uint32_t corner) const { return points[point[corner]]; }
    std::uint32_t addCorner(std::uint32_t pointNumber) {
        const auto corner = static_cast<std::uint32_t>(point.size());
        point.push_back(pointNumber);
        next.push_back(none);
        sameNext.push_back(firstCorner[pointNumber]);
        firstCorner[pointNumber] = corner;
        return corner;
    }
    std::uint32_t addPoint(GridPoint p) {
        points.push_back(p);
        firstCorner.push_back(none);
        return addCorner(static_cast<std::uint32_t>(points.size() - 1));
    }
};

// Joins every hole to the outline by a bridge from its rightmost point,
// the rightmost holes first, and gives the joined outline in order.
std::string joinHoles(const GridRing& outerRing, std::vector<GridRing> holes, OutlineList& outline,
                      std::vector<std::uint32_t>& order);

}  // namespace leveltool::filler
