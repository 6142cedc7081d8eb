#pragma once
// Do any two edges of the rings touch where they must not? A sweep
// certifies most shapes in O(n log n); when it cannot, the cells find the
// first such pair and name it.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/level/fill_grid.h"

namespace leveltool::filler {

struct Edge {
    std::uint32_t ring, index;
};

struct EdgeSet {
    const std::vector<GridRing>& rings;
    std::vector<Edge> edges;
    GridPoint from(const Edge& e) const { return rings[e.ring][e.index]; }
    std::uint32_t after(const Edge& e) const { return e.index + 1 == rings[e.ring].size() ? 0 : e.index + 1; }
    GridPoint to(const Edge& e) const { return rings[e.ring][after(e)]; }
    bool adjacent(const Edge& e, const Edge& f) const {
        return e.ring == f.ring && (after(e) == f.index || after(f) == e.index);
    }

    // Do the two edges touch where they must not?
    bool meetWrongly(const Edge& e, const Edge& f) const {
        const GridPoint a = from(e), b = to(e), c = from(f), d = to(f);
        if (std::max(a.x, b.x) < std::min(c.x, d.x) || std::max(c.x, d.x) < std::min(a.x, b.x) ||
            std::max(a.y, b.y) < std::min(c.y, d.y) || std::max(c.y, d.y) < std::min(a.y, b.y))
            return false;
        const bool eFirst = e.ring == f.ring && after(e) == f.index;
        const bool fFirst = e.ring == f.ring && after(f) == e.index;
        if (eFirst || fFirst) {
            // Sharing one end point is how an outline goes on; folding back
            // along the previous edge is not.
            const GridPoint shared = eFirst ? b : a;
            const GridPoint eOther = eFirst ? a : b, fOther = eFirst ? d : c;
            return orient(eOther, shared, fOther) == 0 &&
                   (inBox(eOther, shared, fOther) || inBox(shared, fOther, eOther));
        }
        return segmentsTouch(a, b, c, d);
    }
};

// A sweep from left to right (Shamos and Hoey) that certifies in
// O(n log n) that no two edges touch wrongly: edges are kept in their order
// across the sweep line, and only neighbours in that order are compared.
// Returns false whenever it cannot be sure (a point used twice, a point on
// another edge, edges overlapping): the cell search then finds the fault.
bool sweepFindsNothing(const EdgeSet& set);

// First pair of edges that touch where they must not: non-adjacent edges of one
// ring anywhere, adjacent edges beyond their shared point, edges of different
// rings anywhere. Returns "" when there is none. A sweep certifies most
// shapes; otherwise only edges filed under a common cell are compared.
std::string findTouchingEdges(const std::vector<GridRing>& rings, const std::vector<std::string>& ringNames);

}  // namespace leveltool::filler
