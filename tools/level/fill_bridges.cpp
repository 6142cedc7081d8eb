#include "tools/level/fill_bridges.h"

#include <algorithm>

#include "tools/level/fill_cells.h"

namespace leveltool::filler {

namespace {

// Where the ray from m to the right crosses an edge a-b, as m.x + num / den
// with den > 0.
struct Hit {
    Wide num, den;
};

bool closer(const Hit& h, const Hit& k) { return h.num * k.den < k.num * h.den; }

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

}  // namespace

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

}  // namespace leveltool::filler
