#include "tools/level/fill_flips.h"

#include <algorithm>
#include <utility>

namespace leveltool::filler {

namespace {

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

}  // namespace

void flipEdges(std::vector<IdTriangle>& tris, std::vector<Neighbours> neighbours, const GridRing& points,
               const std::vector<char>& bridgePoint, FlipOrder order) {
    Flipper(tris, std::move(neighbours), points, bridgePoint).run(order);
}

}  // namespace leveltool::filler
