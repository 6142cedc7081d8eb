#pragma once
// Edge flips towards a Delaunay triangulation, after the ear clipping or
// the sweep.

#include <cstdint>
#include <vector>

#include "tools/level/fill_grid.h"

namespace leveltool::filler {

// Ear clipping leaves fans of long, thin triangles, and the game draws every
// triangle's edges. Two triangles sharing an edge form a quad; when the quad
// is convex and its fourth corner lies inside the circle through the other
// three (the Delaunay criterion: the other diagonal gives the pair a larger
// smallest angle), the shared edge is flipped. The region covered,
// the corners used and the number of triangles stay the same.

// The order in which the edges are first tried. The ear clipping's
// triangles are taken as they were cut; the sweep's from the last one made,
// whose fans close its pieces and flip furthest (a third fewer flips on a
// box of holes in a row).
enum class FlipOrder { FirstMadeFirst, LastMadeFirst };

// Flips the triangles' shared edges (the triangles across each edge in
// neighbours; bridgePoint marks the points at bridge ends, none when empty),
// starting in the given order.
void flipEdges(std::vector<IdTriangle>& tris, std::vector<Neighbours> neighbours, const GridRing& points,
               const std::vector<char>& bridgePoint, FlipOrder order);

}  // namespace leveltool::filler
