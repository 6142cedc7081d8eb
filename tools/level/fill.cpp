#include "tools/level/fill.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numeric>
#include <set>
#include <utility>

namespace leveltool {

namespace {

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

Spot spotOf(GridPoint g) { return {static_cast<double>(g.x), static_cast<double>(g.y)}; }

bool operator==(GridPoint p, GridPoint q) { return p.x == q.x && p.y == q.y; }
bool operator!=(GridPoint p, GridPoint q) { return !(p == q); }

using GridRing = std::vector<GridPoint>;

// Twice the signed area of a, b, c: > 0 when c lies left of the line a->b
// (y-up frame), 0 when on it.
Wide cross(GridPoint a, GridPoint b, GridPoint c) {
    return Wide(b.x - a.x) * (c.y - a.y) - Wide(b.y - a.y) * (c.x - a.x);
}

int sign(Wide v) { return (v > 0) - (v < 0); }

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

GridScale chooseScale(const std::vector<const Ring*>& rings) {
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

GridRing toGrid(const Ring& ring, int shift) {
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

Point toWorld(GridPoint g) { return *g.world; }

Wide twiceArea(const GridRing& ring) {
    // Relative to the first point, so each term stays small; the sum of a
    // simple polygon's terms is bounded by its box.
    Wide sum = 0;
    for (std::size_t i = 1; i + 1 < ring.size(); ++i) sum += cross(ring[0], ring[i], ring[i + 1]);
    return sum;
}

bool inBox(GridPoint a, GridPoint b, GridPoint p) {
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

// Closed segments a-b and c-d share at least one point.
bool segmentsTouch(GridPoint a, GridPoint b, GridPoint c, GridPoint d) {
    const int o1 = orient(a, b, c), o2 = orient(a, b, d);
    const int o3 = orient(c, d, a), o4 = orient(c, d, b);
    if (o1 * o2 < 0 && o3 * o4 < 0) return true;
    if (o1 == 0 && inBox(a, b, c)) return true;
    if (o2 == 0 && inBox(a, b, d)) return true;
    if (o3 == 0 && inBox(c, d, a)) return true;
    if (o4 == 0 && inBox(c, d, b)) return true;
    return false;
}

std::string describe(Point p) {
    auto text = [](double v) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.10g", v);
        return std::string(buffer);
    };
    return "(" + text(p.x) + ", " + text(p.y) + ")";
}

// A uniform grid of cells over a box, for finding what lies near a triangle
// or an edge without looking at everything. Cell arithmetic is in doubles;
// the covered cells are widened by a margin, so that no exact point of the
// shape is missed, and every decision is then made exactly.
class CellGrid {
public:
    template <typename P>
    CellGrid(P low, P high, std::size_t wantedCells) {
        originX_ = static_cast<double>(low.x);
        originY_ = static_cast<double>(low.y);
        const double w = static_cast<double>(high.x - low.x), h = static_cast<double>(high.y - low.y);
        const double cells = static_cast<double>(std::max<std::size_t>(wantedCells, 1));
        size_ = std::max({std::sqrt(w * h / cells), w / cells, h / cells, 1.0});
        perCell_ = 1 / size_;
        columns_ = static_cast<int>(w / size_) + 1;
        rows_ = static_cast<int>(h / size_) + 1;
    }
    std::size_t cellCount() const { return static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_); }
    template <typename P>
    std::size_t cellOf(P p) const {
        return static_cast<std::size_t>(row(static_cast<double>(p.y))) * columns_ + column(static_cast<double>(p.x));
    }

    int columns() const { return columns_; }
    int columnOf(double x) const { return column(x); }
    int rowOf(double y) const { return row(y); }

    // Calls visit(cell) for every cell that the convex polygon of k corners
    // (a triangle, or a segment when k is 2) may reach, row by row; stops
    // and returns true as soon as visit does.
    template <typename Corner, typename Visit>
    bool cover(const Corner* corners, int k, Visit&& visit) const {
        return coverRows(corners, k, [&](int r, int first, int last) {
            const std::size_t rowStart = static_cast<std::size_t>(r) * columns_;
            for (int c = first; c <= last; ++c)
                if (visit(rowStart + c)) return true;
            return false;
        });
    }

    // The same cells as cover, a row at a time: visitRow(row, first column,
    // last column).
    template <typename Corner, typename VisitRow>
    bool coverRows(const Corner* corners, int k, VisitRow&& visitRow) const {
        struct Side {
            double ux, uy, slope, low, high;
        };
        Side sides[3];
        const int sideCount = k == 2 ? 1 : k;
        double top = INFINITY, bottom = -INFINITY;
        for (int i = 0; i < sideCount; ++i) {
            const Corner u = corners[i], v = corners[(i + 1) % k];
            Side& side = sides[i];
            side.ux = static_cast<double>(u.x);
            side.uy = static_cast<double>(u.y);
            const double vx = static_cast<double>(v.x), vy = static_cast<double>(v.y);
            side.slope = vy == side.uy ? 0 : (vx - side.ux) / (vy - side.uy);
            side.low = std::min(side.uy, vy);
            side.high = std::max(side.uy, vy);
            top = std::min(top, side.low);
            bottom = std::max(bottom, side.high);
            if (vy == side.uy) {
                // A level side: its whole x range lies in any band that meets it.
                side.ux = std::min(side.ux, vx);
                side.slope = std::max(static_cast<double>(u.x), vx);
            }
        }
        const double margin = 1 + 1e-3 * size_;
        const int firstRow = row(top - margin), lastRow = row(bottom + margin);
        for (int r = firstRow; r <= lastRow; ++r) {
            const double bandTop = std::max(top, originY_ + r * size_ - margin);
            const double bandBottom = std::min(bottom, originY_ + (r + 1) * size_ + margin);
            double left = INFINITY, right = -INFINITY;
            for (int i = 0; i < sideCount; ++i) {
                const Side& side = sides[i];
                const double low = std::max(side.low, bandTop), high = std::min(side.high, bandBottom);
                if (low > high) continue;
                double x1, x2;
                if (side.low == side.high) {
                    x1 = side.ux;
                    x2 = side.slope;
                } else {
                    x1 = side.ux + (low - side.uy) * side.slope;
                    x2 = side.ux + (high - side.uy) * side.slope;
                }
                left = std::min({left, x1, x2});
                right = std::max({right, x1, x2});
            }
            if (left > right) continue;
            if (visitRow(r, column(left - margin), column(right + margin))) return true;
        }
        return false;
    }

private:
    int column(double x) const { return clampIndex((x - originX_) * perCell_, columns_); }
    int row(double y) const { return clampIndex((y - originY_) * perCell_, rows_); }
    static int clampIndex(double at, int count) {
        if (!(at > 0)) return 0;
        return at >= count - 1 ? count - 1 : static_cast<int>(at);
    }

    double originX_, originY_, size_, perCell_;
    int columns_, rows_;
};

// Items filed under cells, stored in one array (cell c holds
// items[start[c] .. start[c + 1]), in the items' order), and the cells of
// each item (item i is under cellsOf[itemStart[i] .. itemStart[i + 1])).
struct CellLists {
    std::vector<std::uint32_t> start;
    std::vector<std::uint32_t> items;
    std::vector<std::uint32_t> itemStart;
    std::vector<std::uint32_t> cellsOf;
};

template <typename ForEachCellOf>
CellLists fileUnderCells(std::size_t cells, std::size_t count, ForEachCellOf&& forEachCellOf) {
    CellLists lists;
    lists.itemStart.reserve(count + 1);
    for (std::size_t i = 0; i < count; ++i) {
        lists.itemStart.push_back(static_cast<std::uint32_t>(lists.cellsOf.size()));
        forEachCellOf(i, [&](std::size_t c) { lists.cellsOf.push_back(static_cast<std::uint32_t>(c)); });
    }
    lists.itemStart.push_back(static_cast<std::uint32_t>(lists.cellsOf.size()));
    lists.start.assign(cells + 1, 0);
    for (std::uint32_t c : lists.cellsOf) ++lists.start[c + 1];
    std::partial_sum(lists.start.begin(), lists.start.end(), lists.start.begin());
    lists.items.resize(lists.cellsOf.size());
    std::vector<std::uint32_t> fill(lists.start.begin(), lists.start.end() - 1);
    for (std::uint32_t i = 0; i < count; ++i)
        for (std::uint32_t k = lists.itemStart[i]; k < lists.itemStart[i + 1]; ++k) lists.items[fill[lists.cellsOf[k]]++] = i;
    return lists;
}

void extendBox(GridPoint& low, GridPoint& high, GridPoint p) {
    low = {std::min(low.x, p.x), std::min(low.y, p.y)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y)};
}

template <typename Points>
std::pair<GridPoint, GridPoint> boxOf(const Points& points) {
    GridPoint low = points[0], high = points[0];
    for (GridPoint p : points) extendBox(low, high, p);
    return {low, high};
}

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

bool before(GridPoint p, GridPoint q) { return p.x < q.x || (p.x == q.x && p.y < q.y); }

// A point of the rings where the sweep stops.
struct SweepStop {
    Int x, y;
    std::uint32_t point;
};

bool sweepsFirst(const SweepStop& s, const SweepStop& t) { return s.x < t.x || (s.x == t.x && s.y < t.y); }

// Sorts the points in the sweep's order. An outline's points come in long
// runs that rise or fall in that order (ground is drawn from side to side),
// so the runs are found and merged, in time that grows with n log(runs).
void sortAlongSweep(std::vector<SweepStop>& stops) {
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

// Is p inside the ring? Only asked of points that are not on its border.
bool insideRing(const GridRing& ring, GridPoint p) {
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

std::string basicFault(const GridRing& ring, const std::string& name) {
    if (ring.size() < 3) return name + " has too few points (" + std::to_string(ring.size()) + ", at least 3)";
    for (GridPoint p : ring)
        if (orient(ring[0], ring[1], p) != 0) return "";
    return name + " has no area (all its points lie on one line)";
}

void turn(GridRing& ring, bool counterClockwise) {
    if ((twiceArea(ring) > 0) != counterClockwise) std::reverse(ring.begin(), ring.end());
}

// Is direction p - v inside the interior wedge at vertex v (between the edges
// from prev and to next) of a counter-clockwise outline?
bool inWedge(GridPoint prev, GridPoint v, GridPoint next, GridPoint p) {
    if (orient(prev, v, next) > 0) return orient(prev, v, p) > 0 && orient(v, next, p) > 0;
    return orient(prev, v, p) > 0 || orient(v, next, p) > 0;
}

// Where the ray from m to the right crosses an edge a-b, as m.x + num / den
// with den > 0.
struct Hit {
    Wide num, den;
};

bool closer(const Hit& h, const Hit& k) { return h.num * k.den < k.num * h.den; }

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

// The rings to be joined (the outline first, then the holes in the order
// they are joined), their points and edges filed under the cells of one
// grid, so that a bridge is found among what lies near it. Point k of ring
// r has the number first[r] + k here; edge k runs from it to the ring's
// next point.
class RingIndex {
public:
    RingIndex(const std::vector<const GridRing*>& rings, GridPoint low, GridPoint high, std::size_t points)
        : rings_(rings), grid_(low, high, points) {
        for (std::uint32_t r = 0; r < rings.size(); ++r) {
            first_.push_back(static_cast<std::uint32_t>(ringOf_.size()));
            ringOf_.insert(ringOf_.end(), rings[r]->size(), r);
        }
        first_.push_back(static_cast<std::uint32_t>(ringOf_.size()));
        pointCells_ = fileUnderCells(grid_.cellCount(), ringOf_.size(),
                                     [&](std::size_t g, auto&& file) { file(grid_.cellOf(point(static_cast<std::uint32_t>(g)))); });
        edgeCells_ = fileUnderCells(grid_.cellCount(), ringOf_.size(), [&](std::size_t g, auto&& file) {
            const GridPoint ends[2] = {point(static_cast<std::uint32_t>(g)), point(following(static_cast<std::uint32_t>(g)))};
            grid_.cover(ends, 2, [&](std::size_t c) {
                file(c);
                return false;
            });
        });
    }
    const CellGrid& grid() const { return grid_; }
    std::uint32_t ringOf(std::uint32_t g) const { return ringOf_[g]; }
    std::uint32_t indexInRing(std::uint32_t g) const { return g - first_[ringOf_[g]]; }
    GridPoint point(std::uint32_t g) const { return (*rings_[ringOf_[g]])[indexInRing(g)]; }
    std::uint32_t following(std::uint32_t g) const {
        return g + 1 == first_[ringOf_[g] + 1] ? first_[ringOf_[g]] : g + 1;
    }
    template <typename Visit>
    void forEachPointIn(std::size_t cell, Visit&& visit) const {
        for (std::uint32_t k = pointCells_.start[cell]; k < pointCells_.start[cell + 1]; ++k) visit(pointCells_.items[k]);
    }
    template <typename Visit>
    void forEachEdgeIn(std::size_t cell, Visit&& visit) const {
        for (std::uint32_t k = edgeCells_.start[cell]; k < edgeCells_.start[cell + 1]; ++k) visit(edgeCells_.items[k]);
    }

private:
    const std::vector<const GridRing*>& rings_;
    CellGrid grid_;
    std::vector<std::uint32_t> first_, ringOf_;
    CellLists pointCells_, edgeCells_;
};

// What the bridge search sees of the outline as it grows: the rings joined
// so far (those before `joined` in the index), where each ring's points are
// among the outline's points, and the bridges made.
struct JoinedSoFar {
    std::uint32_t joined = 1;                  // rings of the index in the outline
    std::vector<std::uint32_t> firstPoint;     // per joined ring: the outline's number of its point `start`
    std::vector<std::uint32_t> start;          // per joined ring: its point joined first
    std::vector<std::uint32_t> ringSize;       // per joined ring
    std::vector<std::pair<std::uint32_t, std::uint32_t>> bridges;  // outline points: outline end, hole end

    std::uint32_t outlinePoint(const RingIndex& index, std::uint32_t g) const {
        const std::uint32_t r = index.ringOf(g), k = index.indexInRing(g), n = ringSize[r];
        return firstPoint[r] + (k + n - start[r]) % n;
    }
};

// Does the segment from m to q, a point of the outline, touch no edge of
// any ring and no bridge, except those that end at m or q?
bool clearSight(const OutlineList& outline, GridPoint m, GridPoint q, const RingIndex& index, const JoinedSoFar& sofar) {
    // Named copies, not structured bindings: a lambda may not capture those in C++17.
    const std::pair<GridPoint, GridPoint> box = boxOf(std::array<GridPoint, 2>{m, q});
    const GridPoint low = box.first, high = box.second;
    auto blocks = [&](GridPoint a, GridPoint b) {
        if (std::max(a.x, b.x) < low.x || std::min(a.x, b.x) > high.x || std::max(a.y, b.y) < low.y ||
            std::min(a.y, b.y) > high.y)
            return false;
        return !(a == m || b == m || a == q || b == q) && segmentsTouch(m, q, a, b);
    };
    for (const auto& [outer, inner] : sofar.bridges)
        if (blocks(outline.points[outer], outline.points[inner])) return false;
    const GridPoint ends[2] = {m, q};
    return !index.grid().cover(ends, 2, [&](std::size_t cell) {
        bool blocked = false;
        index.forEachEdgeIn(cell, [&](std::uint32_t g) {
            blocked = blocked || blocks(index.point(g), index.point(index.following(g)));
        });
        return blocked;
    });
}

// The ray's point (found) is visible from m but may lie far off, and the
// triangles fanning from a far bridge end are long slivers. A point of the
// outline in the cells near m, nearer than found, that m sees along a
// line through no edge, with the line inside the corners at both ends, is
// taken instead.
std::uint32_t nearerInSight(const OutlineList& outline, GridPoint m, GridPoint beforeM, GridPoint afterM, std::uint32_t found,
                            const std::vector<std::uint32_t>& before, const RingIndex& index, const JoinedSoFar& sofar) {
    auto distance = [&](GridPoint q) { return Wide(q.x - m.x) * (q.x - m.x) + Wide(q.y - m.y) * (q.y - m.y); };
    const Wide limit = distance(outline.points[found]);
    const CellGrid& grid = index.grid();
    const int rows = static_cast<int>(grid.cellCount() / grid.columns());
    const int row = grid.rowOf(static_cast<double>(m.y)), column = grid.columnOf(static_cast<double>(m.x));
    constexpr int kReach = 3;  // cells around m's own
    std::vector<std::pair<Wide, std::uint32_t>> near;
    for (int r = std::max(row - kReach, 0); r <= std::min(row + kReach, rows - 1); ++r)
        for (int c = std::max(column - kReach, 0); c <= std::min(column + kReach, grid.columns() - 1); ++c)
            index.forEachPointIn(static_cast<std::size_t>(r) * grid.columns() + c, [&](std::uint32_t g) {
                if (index.ringOf(g) >= sofar.joined) return;
                const Wide d = distance(index.point(g));
                if (d < limit) near.emplace_back(d, g);
            });
    std::sort(near.begin(), near.end());
    constexpr std::size_t kTried = 24;  // the nearest few; beyond them the ray's point will do
    for (std::size_t k = 0; k < near.size() && k < kTried; ++k) {
        const GridPoint q = index.point(near[k].second);
        if (!inWedge(beforeM, m, afterM, q)) continue;
        const std::uint32_t number = sofar.outlinePoint(index, near[k].second);
        bool opens = false;
        for (std::uint32_t c = outline.firstCorner[number]; c != OutlineList::none && !opens; c = outline.sameNext[c])
            opens = inWedge(outline.at(before[c]), q, outline.at(outline.next[c]), m);
        if (opens && clearSight(outline, m, q, index, sofar)) return number;
    }
    return found;
}

// The corner of the outline that a hole's rightmost point m can see, for the
// bridge that joins them. The outline is counter-clockwise; the hole lies
// inside it. Returns none when there is no such corner.
std::uint32_t bridgeCorner(const OutlineList& outline, GridPoint m, GridPoint beforeM, GridPoint afterM,
                           const std::vector<std::uint32_t>& before, const RingIndex& index, const JoinedSoFar& sofar) {
    // The boundary to the right of an inner point runs upwards (y-up
    // frame): the first such edge that the ray from m to the right meets.
    std::uint32_t hitFrom = OutlineList::none, hitTo = OutlineList::none;
    Hit best{0, 1};
    auto consider = [&](std::uint32_t from, std::uint32_t to) {
        const GridPoint a = outline.points[from], b = outline.points[to];
        if (!(a.y <= m.y && m.y <= b.y && a.y < b.y)) return;
        const Hit hit{Wide(a.x - m.x) * (b.y - a.y) + Wide(m.y - a.y) * (b.x - a.x), Wide(b.y - a.y)};
        if (hit.num < 0) return;
        if (hitFrom == OutlineList::none || closer(hit, best)) {
            best = hit;
            hitFrom = from;
            hitTo = to;
        }
    };
    for (const auto& [outer, inner] : sofar.bridges) {
        consider(outer, inner);
        consider(inner, outer);
    }
    const CellGrid& grid = index.grid();
    const int row = grid.rowOf(static_cast<double>(m.y));
    const std::size_t rowStart = static_cast<std::size_t>(row) * grid.columns();
    auto hitX = [&] { return static_cast<double>(m.x) + static_cast<double>(best.num) / static_cast<double>(best.den); };
    // Cells from m's to the one past the best hit so far (rounding the hit
    // to a double moves it by far less than a cell's margin).
    for (int column = grid.columnOf(static_cast<double>(m.x)); column < grid.columns(); ++column) {
        if (hitFrom != OutlineList::none && column > grid.columnOf(hitX()) + 1) break;
        index.forEachEdgeIn(rowStart + column, [&](std::uint32_t g) {
            if (index.ringOf(g) >= sofar.joined) return;
            consider(sofar.outlinePoint(index, g), sofar.outlinePoint(index, index.following(g)));
        });
    }
    if (hitFrom == OutlineList::none) return OutlineList::none;
    const GridPoint a = outline.points[hitFrom], b = outline.points[hitTo];
    auto hitIs = [&](GridPoint p) { return p.y == m.y && Wide(p.x - m.x) * best.den == best.num; };
    std::uint32_t candidate;
    if (hitIs(a))
        candidate = hitFrom;
    else if (hitIs(b))
        candidate = hitTo;
    else
        candidate = a.x > b.x ? hitFrom : hitTo;
    GridPoint p = outline.points[candidate];

    if (!hitIs(p)) {
        // A corner inside the triangle (m, hit, p) may hide p; then the one
        // closest in angle to the ray is visible. Everything is relative to
        // m and scaled by the hit's denominator, so it stays whole.
        const Int px = p.x - m.x, py = p.y - m.y;
        const int turn = sign(py);  // which side of the ray p is on
        // The triangle's box: the hit lies no farther right than the edge's ends.
        const Int farX = std::max({p.x, a.x, b.x}), lowY = std::min(p.y, m.y), highY = std::max(p.y, m.y);
        Int bestRx = 0, bestRy = 0;
        bool found = false;
        auto test = [&](std::uint32_t number, GridPoint r) {
            if (r.x < m.x || r.x > farX || r.y < lowY || r.y > highY || r == p) return;
            const Int rx = r.x - m.x, ry = r.y - m.y;
            // Inside the closed triangle (m, hit, p): on p's side of the ray
            // (or on it), not beyond the line from the hit to p, nor beyond
            // the line from p to m.
            if (sign(ry) * turn < 0) return;
            const Wide s2 = (Wide(px) * best.den - best.num) * ry - Wide(py) * (Wide(rx) * best.den - best.num);
            if (sign(s2) * turn < 0) return;
            const Wide s3 = Wide(py) * rx - Wide(px) * ry;
            if (sign(s3) * turn < 0) return;
            const Wide ay = ry < 0 ? -Wide(ry) : Wide(ry), bestAy = bestRy < 0 ? -Wide(bestRy) : Wide(bestRy);
            const Wide lhs = ay * bestRx, rhs = bestAy * rx;  // tan(r) < tan(best) when lhs < rhs
            const bool better = !found || lhs < rhs ||
                                (lhs == rhs && Wide(rx) * rx + Wide(ry) * ry < Wide(bestRx) * bestRx + Wide(bestRy) * bestRy);
            if (better) {
                found = true;
                bestRx = rx;
                bestRy = ry;
                candidate = number;
            }
        };
        const Spot corners[3] = {spotOf(m), {hitX(), static_cast<double>(m.y)}, spotOf(p)};
        grid.cover(corners, 3, [&](std::size_t cell) {
            index.forEachPointIn(cell, [&](std::uint32_t g) {
                if (index.ringOf(g) < sofar.joined) test(sofar.outlinePoint(index, g), index.point(g));
            });
            return false;
        });
    }
    candidate = nearerInSight(outline, m, beforeM, afterM, candidate, before, index, sofar);
    // A point used by an earlier bridge has two corners: take the one that
    // opens towards m.
    p = outline.points[candidate];
    for (std::uint32_t c = outline.firstCorner[candidate]; c != OutlineList::none; c = outline.sameNext[c])
        if (inWedge(outline.at(before[c]), p, outline.at(outline.next[c]), m)) return c;
    return outline.firstCorner[candidate];
}

// The corners of the outline in its order, from corner 0.
std::string listInOrder(const OutlineList& outline, std::vector<std::uint32_t>& order) {
    order.clear();
    order.reserve(outline.point.size());
    std::uint32_t corner = 0;
    do {
        order.push_back(corner);
        corner = outline.next[corner];
    } while (corner != 0 && order.size() <= outline.point.size());
    return "";
}

// Joins every hole to the outline by a bridge from its rightmost point,
// the rightmost holes first, and gives the joined outline in order.
std::string joinHoles(const GridRing& outerRing, std::vector<GridRing> holes, OutlineList& outline,
                      std::vector<std::uint32_t>& order) {
    const auto n = static_cast<std::uint32_t>(outerRing.size());
    std::size_t points = n, corners = n;
    for (const GridRing& hole : holes) points += hole.size(), corners += hole.size() + 2;
    outline.points.reserve(points);
    outline.firstCorner.reserve(points);
    outline.point.reserve(corners);
    outline.next.reserve(corners);
    outline.sameNext.reserve(corners);
    std::vector<std::uint32_t> before;  // per corner, the one before it
    before.reserve(corners);
    for (std::uint32_t i = 0; i < n; ++i) {
        outline.addPoint(outerRing[i]);
        before.push_back(i == 0 ? n - 1 : i - 1);
        outline.next[i] = i + 1 == n ? 0 : i + 1;
    }
    auto rightmost = [](const GridRing& ring) {
        return static_cast<std::size_t>(std::max_element(ring.begin(), ring.end(),
                                                         [](GridPoint a, GridPoint b) {
                                                             return a.x < b.x || (a.x == b.x && a.y > b.y);
                                                         }) -
                                        ring.begin());
    };
    std::stable_sort(holes.begin(), holes.end(),
                     [&](const GridRing& h, const GridRing& k) { return h[rightmost(h)].x > k[rightmost(k)].x; });
    if (holes.empty()) return listInOrder(outline, order);
    std::vector<const GridRing*> rings{&outerRing};
    for (const GridRing& hole : holes) rings.push_back(&hole);
    const auto [low, high] = boxOf(outerRing);
    const RingIndex index(rings, low, high, points);
    JoinedSoFar sofar;
    sofar.firstPoint.push_back(0);
    sofar.start.push_back(0);
    sofar.ringSize.push_back(n);
    for (const GridRing& hole : holes) {
        const std::size_t mi = rightmost(hole);
        const std::uint32_t p = bridgeCorner(outline, hole[mi], hole[(mi + hole.size() - 1) % hole.size()],
                                             hole[(mi + 1) % hole.size()], before, index, sofar);
        if (p == OutlineList::none) return "a hole could not be joined to its outline";
        // p, m, the hole round to m again, p again, then on as before.
        const std::uint32_t after = outline.next[p];
        std::uint32_t last = p, firstOfHole = 0;
        auto link = [&](std::uint32_t corner) {
            outline.next[last] = corner;
            before.push_back(last);
            last = corner;
        };
        for (std::size_t k = 0; k < hole.size(); ++k) {
            const std::uint32_t corner = outline.addPoint(hole[(mi + k) % hole.size()]);
            if (k == 0) firstOfHole = corner;
            link(corner);
        }
        link(outline.addCorner(outline.point[firstOfHole]));
        link(outline.addCorner(outline.point[p]));
        outline.next[last] = after;
        before[after] = last;
        sofar.firstPoint.push_back(outline.point[firstOfHole]);
        sofar.start.push_back(static_cast<std::uint32_t>(mi));
        sofar.ringSize.push_back(static_cast<std::uint32_t>(hole.size()));
        sofar.bridges.emplace_back(outline.point[p], outline.point[firstOfHole]);
        ++sofar.joined;
    }
    return listInOrder(outline, order);
}

using IdTriangle = std::array<std::uint32_t, 3>;
constexpr std::uint32_t noTriangle = std::numeric_limits<std::uint32_t>::max();
using Neighbours = std::array<std::uint32_t, 3>;  // the triangle across each edge, or noTriangle

// Ear clipping of one counter-clockwise outline that may touch itself along
// bridges. Only corners that are not strictly convex, and the bridge ends,
// can lie inside a candidate ear, so only they are tested, and only those
// filed under the cells the ear covers. The triangles come with their
// neighbours across each edge: a cut ear's new edge is the edge of the
// triangle that later takes it.
std::string clipEars(const std::vector<Spot>& at, const std::vector<std::uint32_t>& ids, std::size_t distinct,
                     std::vector<IdTriangle>& out, std::vector<Neighbours>& neighbours) {
    const std::size_t n = at.size();
    std::vector<std::uint32_t> prev(n), next(n);
    for (std::size_t i = 0; i < n; ++i) {
        prev[i] = static_cast<std::uint32_t>((i + n - 1) % n);
        next[i] = static_cast<std::uint32_t>((i + 1) % n);
    }
    std::vector<std::uint32_t> uses(distinct, 0);
    for (std::uint32_t id : ids) ++uses[id];
    auto convex = [&](std::size_t i) { return orient(at[prev[i]], at[i], at[next[i]]) > 0; };
    std::vector<char> isBridgeEnd(n, 0);
    // Per corner, kept up to date: only the two corners beside a cut ear change.
    std::vector<char> isConvex(n, 0);
    std::vector<std::uint32_t> blockers;  // may lie inside an ear
    for (std::size_t i = 0; i < n; ++i) {
        isBridgeEnd[i] = uses[ids[i]] > 1;
        isConvex[i] = convex(i);
        if (!isConvex[i] || isBridgeEnd[i]) blockers.push_back(static_cast<std::uint32_t>(i));
    }
    // Cells over the blockers' own box: they often gather in one part of
    // the shape (a star's inner corners).
    Spot low = at[blockers.empty() ? 0 : blockers[0]], high = low;
    for (std::uint32_t b : blockers) {
        low = {std::min(low.x, at[b].x), std::min(low.y, at[b].y)};
        high = {std::max(high.x, at[b].x), std::max(high.y, at[b].y)};
    }
    const CellGrid grid(low, high, blockers.size());
    CellLists cells = fileUnderCells(grid.cellCount(), blockers.size(),
                                     [&](std::size_t b, auto&& file) { file(grid.cellOf(at[blockers[b]])); });
    // A cell holds only the corners that can still spoil an ear: a corner
    // leaves its cell when it is cut off, or when it turns convex and is no
    // bridge end. Cutting an ear only narrows the corners beside it, so a
    // convex corner never turns back, and only those two corners change.
    // Each cell's corners are kept with their coordinates, which the ear
    // tests read in a row.
    struct Blocker {
        double x, y;
        std::uint32_t corner;
    };
    std::vector<Blocker> filed(cells.items.size());
    std::vector<std::uint32_t> cellEnd(cells.start.begin() + 1, cells.start.end());
    std::vector<std::uint32_t> slot(n, noTriangle);  // per corner: its place in filed
    for (std::uint32_t k = 0; k < cells.items.size(); ++k) {
        const std::uint32_t r = blockers[cells.items[k]];
        filed[k] = {at[r].x, at[r].y, r};
        slot[r] = k;
    }
    // One bit per cell that holds a blocker, so that the ear tests pass
    // over empty cells 64 at a time (a wide ear crosses thousands of them).
    const std::size_t wordsPerRow = (static_cast<std::size_t>(grid.columns()) + 63) / 64;
    std::vector<std::uint64_t> occupied(wordsPerRow * (grid.cellCount() / grid.columns()), 0);
    auto bitOf = [&](std::size_t cell) {
        const std::size_t r = cell / grid.columns(), c = cell % grid.columns();
        return std::pair{r * wordsPerRow + c / 64, std::uint64_t{1} << (c % 64)};
    };
    for (std::size_t cell = 0; cell < grid.cellCount(); ++cell)
        if (cellEnd[cell] > cells.start[cell]) {
            const auto [word, bit] = bitOf(cell);
            occupied[word] |= bit;
        }
    std::size_t liveBlockers = blockers.size();
    auto retire = [&](std::uint32_t r) {
        if (slot[r] == noTriangle) return;
        const std::size_t cell = grid.cellOf(at[r]);
        const std::uint32_t last = --cellEnd[cell];
        if (last == cells.start[cell]) {
            const auto [word, bit] = bitOf(cell);
            occupied[word] &= ~bit;
        }
        const Blocker moved = filed[last];
        filed[slot[r]] = moved;
        slot[moved.corner] = slot[r];
        slot[r] = noTriangle;
        --liveBlockers;
    };
    auto retireIfConvex = [&](std::uint32_t r) {
        isConvex[r] = convex(r);
        if (!isBridgeEnd[r] && isConvex[r]) retire(r);
    };

    // The corner that last spoiled a corner's ear often still does: tried first.
    std::vector<std::uint32_t> spoiler(n, noTriangle);
    auto isEar = [&](std::size_t i) {
        if (!isConvex[i]) return false;
        if (liveBlockers == 0) return true;
        const std::size_t ia = prev[i], ic = next[i];
        const Spot corners[3] = {at[ia], at[i], at[ic]};
        const Spot a = corners[0], b = corners[1], c = corners[2];
        const std::uint32_t idA = ids[ia], idB = ids[i], idC = ids[ic];
        const double left = std::min({a.x, b.x, c.x}), right = std::max({a.x, b.x, c.x});
        const double bottom = std::min({a.y, b.y, c.y}), top = std::max({a.y, b.y, c.y});
        auto spoils = [&](const Blocker& p) {
            if (p.x < left || p.x > right || p.y < bottom || p.y > top) return false;
            const std::uint32_t r = p.corner;
            if (r == ia || r == i || r == ic) return false;
            if (ids[r] == idA || ids[r] == idB || ids[r] == idC) return false;
            return orient(a, b, p) >= 0 && orient(b, c, p) >= 0 && orient(c, a, p) >= 0;
        };
        if (spoiler[i] != noTriangle && slot[spoiler[i]] != noTriangle && spoils(filed[slot[spoiler[i]]])) return false;
        auto blockedInRow = [&](int row, int first, int last) {
            const std::uint64_t* words = occupied.data() + static_cast<std::size_t>(row) * wordsPerRow;
            const std::size_t rowStart = static_cast<std::size_t>(row) * grid.columns();
            for (int w = first / 64; w <= last / 64; ++w) {
                std::uint64_t bits = words[w];
                if (w == first / 64) bits &= ~std::uint64_t{0} << (first % 64);
                if (w == last / 64 && last % 64 != 63) bits &= (std::uint64_t{1} << (last % 64 + 1)) - 1;
                for (; bits != 0; bits &= bits - 1) {
                    const std::size_t cell = rowStart + 64 * static_cast<std::size_t>(w) + __builtin_ctzll(bits);
                    for (std::uint32_t k = cells.start[cell]; k < cellEnd[cell]; ++k) {
                        if (spoils(filed[k])) {
                            spoiler[i] = filed[k].corner;
                            return true;
                        }
                    }
                }
            }
            return false;
        };
        // The cells of the ear's box: cells are found by a rounding that
        // never decreases, so they hold every blocker in the closed box.
        const int firstColumn = grid.columnOf(left), lastColumn = grid.columnOf(right);
        for (int row = grid.rowOf(bottom), lastRow = grid.rowOf(top); row <= lastRow; ++row)
            if (blockedInRow(row, firstColumn, lastColumn)) return false;
        return true;
    };

    // owner[v]: the triangle edge (3 * triangle + edge) that the outline's
    // edge from v to next[v] is, once an ear cut has made it.
    std::vector<std::uint32_t> owner(n, noTriangle);
    neighbours.reserve(n);
    auto addTriangle = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, int outlineEdges) {
        const auto t = static_cast<std::uint32_t>(out.size());
        out.push_back({ids[a], ids[b], ids[c]});
        neighbours.push_back({noTriangle, noTriangle, noTriangle});
        const std::uint32_t from[3] = {a, b, c};
        for (int k = 0; k < outlineEdges; ++k) {
            const std::uint32_t edge = owner[from[k]];
            if (edge == noTriangle) continue;
            neighbours[edge / 3][edge % 3] = t;
            neighbours[t][k] = edge / 3;
        }
        return t;
    };

    std::size_t remaining = n, cursor = 0, misses = 0;
    std::uint32_t pivot = noTriangle, skipped = noTriangle;
    std::vector<char> alive(n, 1);
    while (remaining > 3) {
        if (isEar(cursor)) {
            const std::uint32_t a = prev[cursor], c = next[cursor];
            // Its edge c -> a is new: the outline's edge from c goes elsewhere.
            const std::uint32_t t = addTriangle(a, static_cast<std::uint32_t>(cursor), c, 2);
            owner[a] = 3 * t + 2;  // the outline goes on from a to c along this triangle's edge c -> a
            next[a] = c;
            prev[c] = a;
            retire(static_cast<std::uint32_t>(cursor));
            retireIfConvex(a);
            retireIfConvex(c);
            --remaining;
            misses = 0;
            alive[cursor] = 0;
            // Cutting on at c would fan out from a, in ever longer slivers
            // that reach across many cells: a second cut from a goes on
            // past c instead, and comes back to c when no ear lies ahead.
            if (a == pivot) {
                skipped = c;
                cursor = next[c];
            } else {
                cursor = c;
            }
            pivot = a;
        } else {
            cursor = next[cursor];
            pivot = noTriangle;
            if (++misses > remaining) return "the outline cannot be filled (it is degenerate)";
            if (misses == 16 && skipped != noTriangle && alive[skipped]) {
                cursor = skipped;
                skipped = noTriangle;
                misses = 0;
            }
        }
    }
    const std::uint32_t a = prev[cursor], c = next[cursor];
    if (orient(at[a], at[cursor], at[c]) <= 0) return "the outline cannot be filled (it is degenerate)";
    addTriangle(a, static_cast<std::uint32_t>(cursor), c, 3);
    return "";
}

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

class Flipper {
public:
    Flipper(std::vector<IdTriangle>& tris, std::vector<Neighbours> neighbours, const GridRing& points,
            const std::vector<char>& bridgePoint)
        : tris_(tris), neighbour_(std::move(neighbours)) {
        // The points in doubles, exact (see orient), side by side: the
        // tests read four of them at a time, anywhere in the shape.
        points_.reserve(points.size());
        for (GridPoint g : points) points_.push_back(spotOf(g));
        linkAcrossBridges(bridgePoint);
    }

    void run(FlipOrder order) {
        std::vector<PendingEdge> pending;
        pending.reserve(4 * tris_.size());
        for (std::uint32_t t = 0; t < tris_.size(); ++t)
            for (int k = 0; k < 3; ++k)
                if (neighbour_[t][k] != none && neighbour_[t][k] > t) pending.push_back({t, tris_[t][k], tris_[t][(k + 1) % 3]});
        if (order == FlipOrder::FirstMadeFirst) std::reverse(pending.begin(), pending.end());
        // Every flip raises the pair's smallest angle, so this ends; the cap only
        // guards against rounding making two flips undo each other forever.
        std::size_t budget = 50 * tris_.size() + 100;
        while (!pending.empty() && budget > 0) {
            const PendingEdge e = pending.back();
            pending.pop_back();
            if (tryFlip(e, pending)) --budget;
        }
    }

private:
    static constexpr std::uint32_t none = noTriangle;
    struct PendingEdge {
        std::uint32_t triangle, from, to;
    };

    // A triangle's corners differ, so `from` is at most one of them.
    int edgeIndex(std::uint32_t t, std::uint32_t from, std::uint32_t to) const {
        const IdTriangle& c = tris_[t];
        if (c[0] == from) return c[1] == to ? 0 : -1;
        if (c[1] == from) return c[2] == to ? 1 : -1;
        if (c[2] == from) return c[0] == to ? 2 : -1;
        return -1;
    }
    static int after(int k) { return k == 2 ? 0 : k + 1; }
    static int before(int k) { return k == 0 ? 2 : k - 1; }

    // The two sides of a bridge are two edges of the outline with the same
    // ends; the triangles along them are neighbours too. An edge that more
    // than two triangles share is left alone.
    void linkAcrossBridges(const std::vector<char>& bridgePoint) {
        if (bridgePoint.empty()) return;
        std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed;  // undirected edge, triangle * 3 + k
        for (std::uint32_t t = 0; t < tris_.size(); ++t)
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t u = tris_[t][k], v = tris_[t][(k + 1) % 3];
                if (neighbour_[t][k] == none && bridgePoint[u] && bridgePoint[v])
                    keyed.push_back({(std::uint64_t{std::min(u, v)} << 32) | std::max(u, v), 3 * t + k});
            }
        std::sort(keyed.begin(), keyed.end());
        for (std::size_t i = 0; i < keyed.size();) {
            std::size_t j = i;
            while (j < keyed.size() && keyed[j].first == keyed[i].first) ++j;
            if (j - i == 2) {
                const std::uint32_t s = keyed[i].second, o = keyed[i + 1].second;
                neighbour_[s / 3][s % 3] = o / 3;
                neighbour_[o / 3][o % 3] = s / 3;
            }
            i = j;
        }
    }

    // Does d lie inside the circle through a, b, c (counter-clockwise)?
    // Only a clear answer counts: near the circle either diagonal is as good,
    // and rounding must not make two flips undo each other.
    static bool clearlyInsideCircle(Spot a, Spot b, Spot c, Spot d) {
        const double adx = a.x - d.x, ady = a.y - d.y;
        const double bdx = b.x - d.x, bdy = b.y - d.y;
        const double cdx = c.x - d.x, cdy = c.y - d.y;
        const double alift = adx * adx + ady * ady, blift = bdx * bdx + bdy * bdy, clift = cdx * cdx + cdy * cdy;
        const double ab = adx * bdy - bdx * ady, bc = bdx * cdy - cdx * bdy, ca = cdx * ady - adx * cdy;
        const double det = alift * bc + blift * ca + clift * ab;
        const double size = alift * (std::fabs(bdx * cdy) + std::fabs(cdx * bdy)) +
                            blift * (std::fabs(cdx * ady) + std::fabs(adx * cdy)) +
                            clift * (std::fabs(adx * bdy) + std::fabs(bdx * ady));
        return det > 1e-9 * size;
    }

    bool tryFlip(const PendingEdge& e, std::vector<PendingEdge>& pending) {
        const std::uint32_t t1 = e.triangle;
        const int k1 = edgeIndex(t1, e.from, e.to);
        if (k1 < 0) return false;
        const std::uint32_t t2 = neighbour_[t1][k1];
        if (t2 == none) return false;
        const std::uint32_t p = e.from, q = e.to;
        const int k2 = edgeIndex(t2, q, p);
        if (k2 < 0) return false;
        const std::uint32_t r1 = tris_[t1][before(k1)], r2 = tris_[t2][before(k2)];
        const Spot gp = points_[p], gq = points_[q], g1 = points_[r1], g2 = points_[r2];
        if (orient(g1, g2, gp) * orient(g1, g2, gq) >= 0) return false;  // the quad is not strictly convex
        if (!clearlyInsideCircle(gp, gq, g1, g2)) return false;
        const IdTriangle n1{r1, p, r2}, n2{r2, q, r1};

        // Old t1: p->q (t2), q->r1 (a), r1->p (b). Old t2: q->p (t1), p->r2 (c), r2->q (d).
        const std::uint32_t a = neighbour_[t1][after(k1)], b = neighbour_[t1][before(k1)];
        const std::uint32_t c = neighbour_[t2][after(k2)], d = neighbour_[t2][before(k2)];
        tris_[t1] = n1;  // r1->p (b), p->r2 (c), r2->r1 (t2)
        tris_[t2] = n2;  // r2->q (d), q->r1 (a), r1->r2 (t1)
        neighbour_[t1] = {b, c, t2};
        neighbour_[t2] = {d, a, t1};
        repoint(c, r2, p, t1);
        repoint(a, r1, q, t2);
        // The quad's four sides may flip now; those on the outline cannot.
        if (b != none) pending.push_back({t1, r1, p});
        if (c != none) pending.push_back({t1, p, r2});
        if (d != none) pending.push_back({t2, r2, q});
        if (a != none) pending.push_back({t2, q, r1});
        return true;
    }

    // The neighbour across from -> to (seen from the neighbour) is now t.
    void repoint(std::uint32_t neighbour, std::uint32_t from, std::uint32_t to, std::uint32_t t) {
        if (neighbour == none) return;
        const int k = edgeIndex(neighbour, from, to);
        if (k >= 0) neighbour_[neighbour][k] = t;
    }

    std::vector<IdTriangle>& tris_;
    std::vector<Spot> points_;
    std::vector<Neighbours> neighbour_;
};

// Shapes with holes are filled by a sweep from left to right, which needs no
// bridges. The sweep cuts the ground into pieces that each vertical line
// crosses at most once and fills every piece as it passes, by the stack
// method for such pieces: a piece keeps the corners it has not finished, a
// chain bending away from the ground, and each new corner cuts off the
// triangles it can see. Where a hole begins inside a piece, the piece is
// split along a diagonal to the corner the sweep reached last in it; where
// a hole ends, the pieces above and below it go on as one, and the next
// corner the sweep reaches in it is joined to the hole's end. Points are
// taken in (x, y) order, so those on one vertical line come from the bottom
// up, as if the line leant a little. Every test is exact. Should anything
// the sweep meets not fit together (it does not happen for rings that lie
// apart), it gives up, and the holes are joined by bridges instead.
class SweepFiller {
public:
    // The outline counter-clockwise, the holes clockwise: the ground lies
    // left of every edge.
    explicit SweepFiller(const std::vector<GridRing>& rings) {
        std::size_t n = 0;
        for (const GridRing& ring : rings) n += ring.size();
        points_.reserve(n);
        prev_.resize(n);
        next_.resize(n);
        for (const GridRing& ring : rings) {
            const auto first = static_cast<std::uint32_t>(points_.size()), size = static_cast<std::uint32_t>(ring.size());
            for (std::uint32_t k = 0; k < size; ++k) {
                points_.push_back(ring[k]);
                prev_[first + k] = first + (k + size - 1) % size;
                next_[first + k] = first + (k + 1) % size;
            }
        }
        spots_.reserve(n);
        for (GridPoint g : points_) spots_.push_back(spotOf(g));
        holes_ = rings.size() - 1;
    }

    const GridRing& points() const { return points_; }

    // The triangles, counter-clockwise, as numbers of points(), with their
    // neighbours; false when the sweep gave up.
    bool run(std::vector<IdTriangle>& tris, std::vector<Neighbours>& neighbours) {
        const auto n = static_cast<std::uint32_t>(points_.size());
        std::vector<SweepStop> stops(n);
        for (std::uint32_t p = 0; p < n; ++p) stops[p] = {points_[p].x, points_[p].y, p};
        sortAlongSweep(stops);
        rank_.resize(n);
        for (std::uint32_t k = 0; k < n; ++k) {
            if (k > 0 && stops[k].x == stops[k - 1].x && stops[k].y == stops[k - 1].y) return false;
            rank_[stops[k].point] = k;
        }
        edgePiece_.assign(n, none);
        tris_ = &tris;
        neighbours_ = &neighbours;
        tris.clear();
        neighbours.clear();
        tris.reserve(n + 2 * holes_);
        neighbours.reserve(n + 2 * holes_);
        edgeOwner_.reserve(n + 2 * holes_);
        for (const SweepStop& stop : stops)
            if (!visit(stop.point)) return false;
        return ok_ && status_.empty() && tris.size() == n + 2 * holes_ - 2;
    }

private:
    static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    enum Side : std::uint8_t { Lower, Upper, Unknown };

    // A piece of ground between two edges of the sweep line (edge e runs
    // from point e to its next point). Its unfinished corners: stack[0], then
    // a chain on one side (chainSide) that bends away from the ground. When
    // two pieces have met behind a hole, pendingUp is the piece above, still
    // with its own stack; both stacks end at the hole's last point.
    // Each side of a triangle to be is an open edge: none on the rings,
    // else a number under which the first triangle to take it waits for the
    // second (links[i] for stack[i - 1] to stack[i]). A piece's sides beyond
    // its last corners are always edges of the rings: a diagonal is drawn
    // when the sweep reaches its right end, and taken there at once.
    struct Piece {
        std::vector<std::uint32_t> stack, links;
        Side chainSide = Unknown;
        std::uint32_t pendingUp = none;
        std::uint32_t lowerEdge = none, upperEdge = none;
    };

    bool sweepsBefore(std::uint32_t p, std::uint32_t q) const { return rank_[p] < rank_[q]; }

    // The first place in the sweep line whose edge does not pass strictly
    // below point v.
    std::size_t placeOf(std::uint32_t v) const {
        const Spot p = spots_[v];
        std::size_t low = 0, high = status_.size();
        while (low < high) {
            const std::size_t middle = (low + high) / 2;
            const std::uint32_t e = status_[middle], f = next_[e];
            const bool forward = sweepsBefore(e, f);
            const Spot a = spots_[forward ? e : f], b = spots_[forward ? f : e];
            if (orient(a, b, p) > 0)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

    bool at(std::size_t place, std::uint32_t edge) const { return place < status_.size() && status_[place] == edge; }

    std::uint32_t newPiece() {
        if (!spare_.empty()) {
            const std::uint32_t id = spare_.back();
            spare_.pop_back();
            Piece& piece = pieces_[id];
            piece.stack.clear();
            piece.links.clear();
            piece.chainSide = Unknown;
            piece.pendingUp = none;
            return id;
        }
        pieces_.emplace_back();
        return static_cast<std::uint32_t>(pieces_.size() - 1);
    }
    void release(std::uint32_t id) { spare_.push_back(id); }

    std::uint32_t openEdge() {
        edgeOwner_.push_back(none);
        return static_cast<std::uint32_t>(edgeOwner_.size() - 1);
    }

    // Triangle a, b, c with the open edges of its sides a-b, b-c and c-a.
    void emit(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t ab, std::uint32_t bc, std::uint32_t ca) {
        const int turn = orient(spots_[a], spots_[b], spots_[c]);
        if (turn == 0) ok_ = false;
        const auto t = static_cast<std::uint32_t>(tris_->size());
        tris_->push_back(turn > 0 ? IdTriangle{a, b, c} : IdTriangle{a, c, b});
        neighbours_->push_back({noTriangle, noTriangle, noTriangle});
        const std::uint32_t sides[3] = {turn > 0 ? ab : ca, bc, turn > 0 ? ca : ab};
        for (std::uint32_t k = 0; k < 3; ++k) {
            const std::uint32_t e = sides[k];
            if (e == none) continue;
            std::uint32_t& owner = edgeOwner_[e];
            if (owner == none) {
                owner = 3 * t + k;
            } else {
                (*neighbours_)[t][k] = owner / 3;
                (*neighbours_)[owner / 3][owner % 3] = t;
            }
        }
    }

    // u sees every corner of the stack; the open edge from its first corner
    // to u is a ring's, the one from its last corner is given.
    void fan(const Piece& piece, std::uint32_t u, std::uint32_t fromLast) {
        const std::vector<std::uint32_t>& stack = piece.stack;
        std::uint32_t incoming = none;
        for (std::size_t i = 1; i < stack.size(); ++i) {
            const std::uint32_t outgoing = i + 1 == stack.size() ? fromLast : openEdge();
            emit(stack[i - 1], stack[i], u, piece.links[i], outgoing, incoming);
            incoming = outgoing;
        }
    }

    // The next corner u of a piece, on its lower or upper side, reached
    // along the open edge `incoming` from the last corner on that side.
    void step(Piece& piece, std::uint32_t u, Side side, std::uint32_t incoming) {
        std::vector<std::uint32_t>& stack = piece.stack;
        std::vector<std::uint32_t>& links = piece.links;
        if (stack.size() == 1) {
            stack.push_back(u);
            links.push_back(incoming);
            piece.chainSide = side;
            return;
        }
        if (side != piece.chainSide) {
            const std::uint32_t toLast = openEdge();
            fan(piece, u, toLast);
            const std::uint32_t last = stack.back();
            stack.assign({last, u});
            links.assign({none, toLast});
            piece.chainSide = side;
            return;
        }
        // The ground lies left of a lower chain and right of an upper one.
        const int convex = side == Lower ? 1 : -1;
        while (stack.size() >= 2 && orient(spots_[stack[stack.size() - 2]], spots_[stack.back()], spots_[u]) == convex) {
            const std::uint32_t cut = openEdge();
            emit(stack[stack.size() - 2], stack.back(), u, links.back(), incoming, cut);
            stack.pop_back();
            links.pop_back();
            incoming = cut;
        }
        stack.push_back(u);
        links.push_back(incoming);
    }

    // u lies on a side of the piece. A piece waiting behind a hole is first
    // cut from the hole's end to u, and the part that u ends is closed.
    void arrive(std::uint32_t id, std::uint32_t u, Side side) {
        Piece& piece = pieces_[id];
        std::uint32_t incoming = none;
        if (piece.pendingUp != none) {
            Piece& up = pieces_[piece.pendingUp];
            incoming = openEdge();
            if (side == Upper) {
                fan(up, u, incoming);
            } else {
                fan(piece, u, incoming);
                std::swap(piece.stack, up.stack);
                std::swap(piece.links, up.links);
                piece.chainSide = up.chainSide;
            }
            release(piece.pendingUp);
            piece.pendingUp = none;
        }
        step(piece, u, side, incoming);
    }

    void close(std::uint32_t id, std::uint32_t u) {
        Piece& piece = pieces_[id];
        if (piece.pendingUp != none) {
            const Piece& up = pieces_[piece.pendingUp];
            const std::uint32_t cut = openEdge();
            fan(up, u, cut);
            fan(piece, u, cut);
            release(piece.pendingUp);
        } else {
            if (piece.stack.size() < 2) ok_ = false;
            fan(piece, u, none);
        }
        release(id);
    }

    // A hole (or a notch of the outline) begins at u inside the piece, cut
    // from the corner the sweep reached last in it: the piece above it is
    // new, the piece below keeps the lower edge.
    void split(std::uint32_t id, std::uint32_t u) {
        std::uint32_t above = pieces_[id].pendingUp;
        const std::uint32_t cut = openEdge();
        if (above != none) {
            pieces_[id].pendingUp = none;
            step(pieces_[above], u, Lower, cut);
            step(pieces_[id], u, Upper, cut);
        } else {
            above = newPiece();
            Piece &piece = pieces_[id], &up = pieces_[above];
            const std::uint32_t last = piece.stack.back();
            if (piece.chainSide == Lower) {
                std::swap(up.stack, piece.stack);
                std::swap(up.links, piece.links);
                up.chainSide = Lower;
                step(up, u, Lower, cut);
                piece.stack.assign({last, u});
                piece.links.assign({none, cut});
                piece.chainSide = Upper;
            } else {
                up.stack.assign({last, u});
                up.links.assign({none, cut});
                up.chainSide = Lower;
                step(piece, u, Upper, cut);
            }
        }
        Piece &piece = pieces_[id], &up = pieces_[above];
        up.lowerEdge = u;
        up.upperEdge = piece.upperEdge;
        edgePiece_[u] = above;
        edgePiece_[up.upperEdge] = above;
        piece.upperEdge = prev_[u];
        edgePiece_[prev_[u]] = id;
    }

    bool visit(std::uint32_t v) {
        const std::uint32_t a = prev_[v], b = next_[v];
        const bool fromLeft = sweepsBefore(a, v), toRight = sweepsBefore(v, b);
        const std::size_t place = placeOf(v);
        if (fromLeft == toRight) {
            // The ground goes on past v: along its lower side when the edges
            // run to the right, along its upper side when they run back.
            const std::uint32_t ending = fromLeft ? a : v, starting = fromLeft ? v : a;
            const std::uint32_t id = edgePiece_[ending];
            if (!at(place, ending) || id == none) return false;
            if ((fromLeft ? pieces_[id].lowerEdge : pieces_[id].upperEdge) != ending) return false;
            arrive(id, v, fromLeft ? Lower : Upper);
            (fromLeft ? pieces_[id].lowerEdge : pieces_[id].upperEdge) = starting;
            edgePiece_[starting] = id;
            status_[place] = starting;
            return true;
        }
        const bool convex = orient(spots_[a], spots_[v], spots_[b]) > 0;
        if (toRight) {
            if (convex) {
                // A new piece, between v's edges.
                const std::uint32_t id = newPiece();
                Piece& piece = pieces_[id];
                piece.stack.push_back(v);
                piece.links.push_back(none);
                piece.lowerEdge = v;
                piece.upperEdge = a;
                edgePiece_[v] = edgePiece_[a] = id;
            } else {
                // v lies inside the piece whose lower edge is the one below it.
                if (place == 0) return false;
                const std::uint32_t below = status_[place - 1], id = edgePiece_[below];
                if (id == none || pieces_[id].lowerEdge != below || !at(place, pieces_[id].upperEdge)) return false;
                split(id, v);
            }
            const std::uint32_t lowerNew = convex ? v : a, upperNew = convex ? a : v;
            const std::uint32_t pair[2] = {lowerNew, upperNew};
            status_.insert(status_.begin() + static_cast<std::ptrdiff_t>(place), pair, pair + 2);
            return true;
        }
        if (convex) {
            // The piece between v's edges ends at v.
            const std::uint32_t id = edgePiece_[a];
            if (!at(place, a) || !at(place + 1, v) || id == none || pieces_[id].lowerEdge != a || pieces_[id].upperEdge != v)
                return false;
            close(id, v);
        } else {
            // A hole ends at v: the pieces above and below it go on as one.
            const std::uint32_t up = edgePiece_[a], down = edgePiece_[v];
            if (!at(place, v) || !at(place + 1, a) || up == none || down == none || up == down ||
                pieces_[up].lowerEdge != a || pieces_[down].upperEdge != v)
                return false;
            arrive(up, v, Lower);
            arrive(down, v, Upper);
            Piece& piece = pieces_[down];
            piece.pendingUp = up;
            piece.upperEdge = pieces_[up].upperEdge;
            edgePiece_[piece.upperEdge] = down;
        }
        status_.erase(status_.begin() + static_cast<std::ptrdiff_t>(place), status_.begin() + static_cast<std::ptrdiff_t>(place) + 2);
        return true;
    }

    GridRing points_;
    std::vector<Spot> spots_;
    std::vector<std::uint32_t> prev_, next_, rank_;
    std::size_t holes_ = 0;
    std::vector<std::uint32_t> status_;     // edges across the sweep line, from the bottom up
    std::vector<std::uint32_t> edgePiece_;  // per edge on the sweep line: the piece it bounds
    std::vector<Piece> pieces_;
    std::vector<std::uint32_t> spare_;
    std::vector<std::uint32_t> edgeOwner_;  // per open edge: the triangle side that took it first
    std::vector<IdTriangle>* tris_ = nullptr;
    std::vector<Neighbours>* neighbours_ = nullptr;
    bool ok_ = true;
};

// The sweep's triangles cover the ground exactly: each turns
// counter-clockwise (checked as they are made) and together they have its
// area, in exact integers.
bool coversTheArea(const std::vector<IdTriangle>& tris, const GridRing& points, const std::vector<GridRing>& rings) {
    Wide ground = 0, covered = 0;
    for (const GridRing& ring : rings) ground += twiceArea(ring);
    for (const IdTriangle& t : tris) covered += cross(points[t[0]], points[t[1]], points[t[2]]);
    return ground == covered;
}

}  // namespace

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

namespace {

// The sweep's filling, flipped as the ear clipping's is; false (and nothing
// filled) when the sweep gave up.
bool fillBySweep(const std::vector<GridRing>& rings, FillOutcome& outcome) {
    SweepFiller sweep(rings);
    std::vector<IdTriangle> tris;
    std::vector<Neighbours> neighbours;
    if (!sweep.run(tris, neighbours) || !coversTheArea(tris, sweep.points(), rings)) return false;
    const GridRing& points = sweep.points();
    Flipper(tris, std::move(neighbours), points, {}).run(FlipOrder::LastMadeFirst);
    outcome.triangles.reserve(tris.size());
    for (const IdTriangle& t : tris)
        outcome.triangles.push_back({toWorld(points[t[0]]), toWorld(points[t[1]]), toWorld(points[t[2]])});
    return true;
}

}  // namespace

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
    Flipper(tris, std::move(neighbours), joined.points, bridgePoint).run(FlipOrder::FirstMadeFirst);
    outcome.triangles.reserve(tris.size());
    for (const IdTriangle& t : tris)
        outcome.triangles.push_back(
            {toWorld(joined.points[t[0]]), toWorld(joined.points[t[1]]), toWorld(joined.points[t[2]])});
    return outcome;
}

}  // namespace leveltool
