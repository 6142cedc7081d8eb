// The filler: solid ground in triangles. This file holds its entry points;
// the parts live in files of their own, each used only through its header:
//
//   fill_grid.h       exact arithmetic on an integer grid: points, turns,
//                     areas, segment crossings, boxes, tests on rings
//   fill_cells.h      a uniform grid of cells and items filed under them
//   fill_crossings.*  do two edges touch where they must not? a sweep, then
//                     the cells, finding and naming the first such pair
//   fill_bridges.*    holes joined to the outline by bridges
//   fill_ears.*       ear clipping of the joined outline
//   fill_sweep.*      shapes with holes filled by a sweep, with no bridges
//   fill_flips.*      edge flips towards a Delaunay triangulation
//
// fillShape, below, reads the rings onto the grid, checks them, fills a
// shape with holes by the sweep (by bridges and ear clipping where the sweep
// cannot be sure), a shape without holes by ear clipping, and flips.

#include "tools/level/fill.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "tools/level/fill_bridges.h"
#include "tools/level/fill_crossings.h"
#include "tools/level/fill_ears.h"
#include "tools/level/fill_flips.h"
#include "tools/level/fill_grid.h"
#include "tools/level/fill_sweep.h"

namespace leveltool {

using namespace filler;

double twiceSignedArea(const Ring& ring) {
    double sum = 0;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        sum += ring[j].x * ring[i].y - ring[i].x * ring[j].y;
    return sum;
}

namespace {

// Points left once repeats in a row (and a repeated first point at the end)
// are dropped, as the filler drops them.
std::size_t distinctPointCount(const Ring& ring) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < ring.size(); ++i)
        if (i == 0 || ring[i].x != ring[i - 1].x || ring[i].y != ring[i - 1].y) ++count;
    if (count > 1 && ring.back().x == ring.front().x && ring.back().y == ring.front().y) --count;
    return count;
}

}  // namespace

std::size_t trianglesNeeded(const Shape& shape) {
    std::size_t points = distinctPointCount(shape.outer);
    for (const Ring& hole : shape.holes) points += distinctPointCount(hole) + 2;
    return points < 2 ? 0 : points - 2;
}

std::string ringFault(const Ring& ring) {
    const GridScale scale = chooseScale({&ring});
    if (!scale.error.empty()) return "the outline: " + scale.error;
    const std::vector<GridRing> rings{toGrid(ring, scale.shift)};
    std::string fault = basicFault(rings[0], "the outline");
    if (fault.empty()) fault = findTouchingEdges(rings, {"the outline"});
    if (fault.empty() && twiceArea(rings[0]) == 0) fault = "the outline has no area";
    return fault;
}

bool ringsLieApart(const std::vector<Ring>& rings) {
    if (rings.empty()) return true;
    std::vector<const Ring*> sources;
    for (const Ring& ring : rings) sources.push_back(&ring);
    const GridScale scale = chooseScale(sources);
    if (!scale.error.empty()) return false;
    std::vector<GridRing> grid;
    grid.reserve(rings.size());
    for (const Ring& ring : rings) {
        grid.push_back(toGrid(ring, scale.shift));
        if (!basicFault(grid.back(), "").empty()) return false;
    }
    EdgeSet set{grid, {}};
    for (std::uint32_t r = 0; r < grid.size(); ++r)
        for (std::uint32_t i = 0; i < grid[r].size(); ++i) set.edges.push_back({r, i});
    return sweepFindsNothing(set);
}


FillOutcome fillShape(const Shape& shape, KnownRings known, HoleFilling holeFilling) {
    FillOutcome outcome;
    std::vector<const Ring*> sources{&shape.outer};
    std::vector<std::string> names{"the outline"};
    for (std::size_t h = 0; h < shape.holes.size(); ++h) {
        sources.push_back(&shape.holes[h]);
        names.push_back("hole " + std::to_string(h + 1));
    }
    const GridScale scale = chooseScale(sources);
    if (!scale.error.empty()) {
        outcome.error = scale.error;
        return outcome;
    }
    std::vector<GridRing> rings;
    for (const Ring* r : sources) rings.push_back(toGrid(*r, scale.shift));
    for (std::size_t r = 0; r < rings.size(); ++r) {
        outcome.error = basicFault(rings[r], names[r]);
        if (!outcome.error.empty()) return outcome;
    }
    // Whole coordinates sit on the grid as they are, whichever rings chose
    // it, so what ringsLieApart showed of them holds here too.
    const bool shownApart = known == KnownRings::LieApart && scale.shift == 0;
    if (!shownApart) outcome.error = findTouchingEdges(rings, names);
    for (std::size_t r = 0; r < rings.size() && outcome.error.empty(); ++r)
        if (twiceArea(rings[r]) == 0) outcome.error = names[r] + " has no area";
    if (!outcome.error.empty()) return outcome;

    std::vector<std::pair<GridPoint, GridPoint>> boxes;
    for (const GridRing& r : rings) boxes.push_back(boxOf(r));
    auto inside = [&](std::size_t ring, GridPoint p) {
        const auto& [low, high] = boxes[ring];
        return low.x <= p.x && p.x <= high.x && low.y <= p.y && p.y <= high.y && insideRing(rings[ring], p);
    };
    for (std::size_t r = 1; r < rings.size(); ++r) {
        if (!inside(0, rings[r][0])) {
            outcome.error = names[r] + " lies outside the outline";
            return outcome;
        }
        for (std::size_t k = 1; k < rings.size(); ++k) {
            if (k != r && inside(k, rings[r][0])) {
                outcome.error = names[r] + " lies inside " + names[k];
                return outcome;
            }
        }
    }
    turn(rings[0], true);
    for (std::size_t r = 1; r < rings.size(); ++r) turn(rings[r], false);
    if (rings.size() > 1 && holeFilling != HoleFilling::BridgesOnly) {
        if (fillBySweep(rings, outcome)) return outcome;
        if (holeFilling == HoleFilling::SweepOnly) {
            outcome.error = "the sweep could not fill the shape";
            return outcome;
        }
    }
    std::vector<GridRing> holes;
    for (std::size_t r = 1; r < rings.size(); ++r) holes.push_back(std::move(rings[r]));
    OutlineList joined;
    std::vector<std::uint32_t> order;
    outcome.error = joinHoles(rings[0], std::move(holes), joined, order);
    if (!outcome.error.empty()) return outcome;

    // What is no longer needed goes before the ear clipping takes its share:
    // building the ground of a large shape is mostly a matter of memory.
    std::vector<GridRing>().swap(rings);
    std::vector<Spot> corners;
    std::vector<std::uint32_t> ids;
    corners.reserve(order.size());
    ids.reserve(order.size());
    for (std::uint32_t corner : order) {
        corners.push_back(spotOf(joined.at(corner)));
        ids.push_back(joined.point[corner]);
    }
    std::vector<std::uint32_t>().swap(order);
    std::vector<IdTriangle> tris;
    std::vector<Neighbours> neighbours;
    tris.reserve(corners.size());
    outcome.error = clipEars(corners, ids, joined.points.size(), tris, neighbours);
    std::vector<Spot>().swap(corners);
    if (!outcome.error.empty()) return outcome;
    std::vector<char> bridgePoint(joined.points.size(), 0);
    for (std::uint32_t p = 0; p < joined.points.size(); ++p)
        bridgePoint[p] = joined.sameNext[joined.firstCorner[p]] != OutlineList::none;
    flipEdges(tris, std::move(neighbours), joined.points, bridgePoint, FlipOrder::FirstMadeFirst);
    outcome.triangles.reserve(tris.size());
    for (const IdTriangle& t : tris)
        outcome.triangles.push_back(
            {toWorld(joined.points[t[0]]), toWorld(joined.points[t[1]]), toWorld(joined.points[t[2]])});
    return outcome;
}

}  // namespace leveltool
