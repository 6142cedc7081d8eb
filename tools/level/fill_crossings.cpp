#include "tools/level/fill_crossings.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <set>

#include "tools/level/fill_cells.h"

namespace leveltool::filler {

namespace {

bool before(GridPoint p, GridPoint q) { return p.x < q.x || (p.x == q.x && p.y < q.y); }

}  // namespace

// A sweep from left to right (Shamos and Hoey) that certifies in
// O(n log n) that no two edges touch wrongly: edges are kept in their order
// across the sweep line, and only neighbours in that order are compared.
// Returns false whenever it cannot be sure (a point used twice, a point on
// another edge, edges overlapping): the cell search then finds the fault.
bool sweepFindsNothing(const EdgeSet& set) {
    const std::vector<Edge>& edges = set.edges;
    const auto m = static_cast<std::uint32_t>(edges.size());
    // Each edge's ends in the sweep's order, side by side in memory and in
    // doubles (exact, see orient): the ordering of the edges reads them many
    // times.
    struct Xy {
        double x, y;
        bool operator==(const Xy& q) const { return x == q.x && y == q.y; }
        bool operator!=(const Xy& q) const { return !(*this == q); }
    };
    struct Ends {
        Xy left, right;
    };
    std::vector<Ends> ends(m);
    // Point i of the rings (in the edges' order) is where edge i starts and
    // where edge previous[i] ends.
    std::vector<std::uint32_t> previous(m);
    std::vector<SweepStop> stops(m);
    for (std::uint32_t i = 0; i < m; ++i) {
        const GridPoint a = set.from(edges[i]), b = set.to(edges[i]);
        const GridPoint l = before(a, b) ? a : b, r = before(a, b) ? b : a;
        ends[i] = {{static_cast<double>(l.x), static_cast<double>(l.y)}, {static_cast<double>(r.x), static_cast<double>(r.y)}};
        previous[i] = edges[i].index == 0 ? i + static_cast<std::uint32_t>(set.rings[edges[i].ring].size()) - 1 : i - 1;
        stops[i] = {a.x, a.y, i};
    }
    sortAlongSweep(stops);
    // Every point once: then the only edges meeting at a point are the two
    // of its corner.
    for (std::uint32_t k = 0; k + 1 < m; ++k)
        if (stops[k].x == stops[k + 1].x && stops[k].y == stops[k + 1].y) return false;

    bool unsure = false;
    std::uint32_t inserting = 0;
    // a below b, where one of them is the edge being inserted.
    auto below = [&](std::uint32_t a, std::uint32_t b) {
        const bool aNew = a == inserting;
        const std::uint32_t fresh = aNew ? a : b, old = aNew ? b : a;
        const Ends& o = ends[old];
        const Xy p = ends[fresh].left;
        int side = orient(o.left, o.right, p);  // > 0: the new edge starts above the old one
        if (side == 0) {
            if (p != o.left || !set.adjacent(edges[fresh], edges[old])) {
                unsure = true;
                return a < b;
            }
            side = orient(p, o.right, ends[fresh].right);  // both start at p: compare directions
            if (side == 0) {
                unsure = true;
                return a < b;
            }
        }
        return aNew ? side < 0 : side > 0;
    };
    using Status = std::set<std::uint32_t, decltype(below)>;
    Status status(below);
    std::vector<Status::iterator> place(m, status.end());
    auto wrong = [&](std::uint32_t a, std::uint32_t b) { return set.meetWrongly(edges[a], edges[b]); };
    // Compares a placed edge with its neighbours.
    auto clashesAround = [&](Status::iterator at) {
        return (at != status.begin() && wrong(*std::prev(at), *at)) ||
               (std::next(at) != status.end() && wrong(*std::next(at), *at));
    };
    auto insert = [&](std::uint32_t edge, Status::iterator hint) {
        inserting = edge;
        place[edge] = status.insert(hint, edge);
        return !unsure && !clashesAround(place[edge]);
    };
    auto remove = [&](std::uint32_t edge) {
        const Status::iterator at = place[edge];
        if (at != status.begin() && std::next(at) != status.end() && wrong(*std::prev(at), *std::next(at)))
            return false;
        status.erase(at);
        return true;
    };
    for (const SweepStop& stop : stops) {
        const Xy p{static_cast<double>(stop.x), static_cast<double>(stop.y)};
        const std::uint32_t in = previous[stop.point], out = stop.point;
        const bool inEnds = ends[in].right == p, outEnds = ends[out].right == p;
        if (inEnds != outEnds) {
            // The outline passes through p: the edge that starts there takes
            // the place of the one that ends there, between the same
            // neighbours, which are compared with it.
            const std::uint32_t ending = inEnds ? in : out, starting = inEnds ? out : in;
            // The tree's node is handed on from one edge to the other.
            const Status::iterator after = std::next(place[ending]);
            Status::node_type node = status.extract(place[ending]);
            node.value() = starting;
            inserting = starting;
            place[starting] = status.insert(after, std::move(node));
            if (unsure || clashesAround(place[starting])) return false;
        } else if (inEnds) {
            if (!remove(std::min(in, out)) || !remove(std::max(in, out))) return false;
        } else {
            // Both start at p: the second goes right beside the first, on
            // the side its direction gives.
            const std::uint32_t first = std::min(in, out), second = std::max(in, out);
            if (!insert(first, status.end())) return false;
            const bool above = orient(p, ends[first].right, ends[second].right) > 0;
            if (!insert(second, above ? std::next(place[first]) : place[first])) return false;
        }
    }
    return true;
}

// First pair of edges that touch where they must not: non-adjacent edges of one
// ring anywhere, adjacent edges beyond their shared point, edges of different
// rings anywhere. Returns "" when there is none. A sweep certifies most
// shapes; otherwise only edges filed under a common cell are compared.
std::string findTouchingEdges(const std::vector<GridRing>& rings, const std::vector<std::string>& ringNames) {
    EdgeSet set{rings, {}};
    std::vector<Edge>& edges = set.edges;
    GridPoint low = rings[0][0], high = rings[0][0];
    for (std::uint32_t r = 0; r < rings.size(); ++r)
        for (std::uint32_t i = 0; i < rings[r].size(); ++i) {
            edges.push_back({r, i});
            extendBox(low, high, rings[r][i]);
        }
    auto from = [&](const Edge& e) { return set.from(e); };
    auto to = [&](const Edge& e) { return set.to(e); };
    auto bad = [&](const Edge& e, const Edge& f) { return set.meetWrongly(e, f); };

    // The sweep certifies a good outline in O(n log n) whatever its shape;
    // when it cannot, the cells find and name the fault.
    if (sweepFindsNothing(set)) return "";
    const CellGrid grid(low, high, 2 * edges.size());
    const CellLists cells = fileUnderCells(grid.cellCount(), edges.size(), [&](std::size_t i, auto&& file) {
        const GridPoint ends[2] = {from(edges[i]), to(edges[i])};
        grid.cover(ends, 2, [&](std::size_t c) {
            file(c);
            return false;
        });
    });

    // Each edge meets the later edges filed under its cells, each of them
    // once: long edges side by side share many cells.
    std::vector<std::uint32_t> metBy(edges.size(), std::numeric_limits<std::uint32_t>::max());
    for (std::uint32_t i = 0; i < edges.size(); ++i) {
        const Edge& e = edges[i];
        std::uint32_t found = i;
        for (std::uint32_t at = cells.itemStart[i]; at < cells.itemStart[i + 1] && found == i; ++at) {
            const std::uint32_t cell = cells.cellsOf[at];
            // A cell lists its edges in order: skip to the later ones.
            const auto first = cells.items.begin() + cells.start[cell], last = cells.items.begin() + cells.start[cell + 1];
            for (auto later = std::upper_bound(first, last, i); later != last; ++later) {
                const std::uint32_t j = *later;
                if (metBy[j] == i) continue;
                metBy[j] = i;
                if (bad(e, edges[j])) {
                    found = j;
                    break;
                }
            }
        }
        if (found == i) continue;
        const Edge& f = edges[found];
        const std::string where = ": edge " + describe(toWorld(from(e))) + "-" + describe(toWorld(to(e))) + " meets edge " +
                                  describe(toWorld(from(f))) + "-" + describe(toWorld(to(f)));
        if (e.ring == f.ring) return ringNames[e.ring] + " crosses itself" + where;
        return ringNames[e.ring] + " touches " + ringNames[f.ring] + where;
    }
    return "";
}

}  // namespace leveltool::filler
