#include "tools/level/fill.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace leveltool {

namespace {

bool samePoint(Point p, Point q) { return p.x == q.x && p.y == q.y; }

// > 0 when c lies left of the line a->b (y-up frame), 0 when on it.
double cross(Point a, Point b, Point c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

int sign(double v) { return (v > 0) - (v < 0); }

bool onSegment(Point a, Point b, Point p) {
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

// Closed segments a-b and c-d share at least one point.
bool segmentsTouch(Point a, Point b, Point c, Point d) {
    const int o1 = sign(cross(a, b, c)), o2 = sign(cross(a, b, d));
    const int o3 = sign(cross(c, d, a)), o4 = sign(cross(c, d, b));
    if (o1 != o2 && o3 != o4 && o1 * o2 <= 0 && o3 * o4 <= 0) {
        if (o1 != 0 || o2 != 0) return true;
    }
    if (o1 == 0 && onSegment(a, b, c)) return true;
    if (o2 == 0 && onSegment(a, b, d)) return true;
    if (o3 == 0 && onSegment(c, d, a)) return true;
    if (o4 == 0 && onSegment(c, d, b)) return true;
    return false;
}

Ring withoutRepeats(const Ring& ring) {
    Ring out;
    out.reserve(ring.size());
    for (Point p : ring)
        if (out.empty() || !samePoint(out.back(), p)) out.push_back(p);
    while (out.size() > 1 && samePoint(out.front(), out.back())) out.pop_back();
    return out;
}

std::string describe(Point p) {
    auto text = [](double v) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", v);
        return std::string(buffer);
    };
    return "(" + text(p.x) + ", " + text(p.y) + ")";
}

// Edges sorted by their smallest x, so that a sweep only compares edges whose
// x ranges overlap.
struct EdgeRef {
    double minX, maxX;
    int ring;
    std::size_t index;
};

struct Rings {
    std::vector<const Ring*> rings;
    Point from(const EdgeRef& e) const { return (*rings[e.ring])[e.index]; }
    Point to(const EdgeRef& e) const {
        const Ring& r = *rings[e.ring];
        return r[(e.index + 1) % r.size()];
    }
};

bool adjacent(const EdgeRef& e, const EdgeRef& f, std::size_t ringSize) {
    if (e.ring != f.ring) return false;
    return (e.index + 1) % ringSize == f.index || (f.index + 1) % ringSize == e.index;
}

// First pair of edges that touch where they must not: non-adjacent edges of one
// ring anywhere, adjacent edges beyond their shared point, edges of different
// rings anywhere. Returns "" when there is none.
std::string findTouchingEdges(const Rings& all, const std::vector<std::string>& ringNames) {
    std::vector<EdgeRef> edges;
    for (int r = 0; r < static_cast<int>(all.rings.size()); ++r) {
        const Ring& ring = *all.rings[r];
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const Point a = ring[i], b = ring[(i + 1) % ring.size()];
            edges.push_back({std::min(a.x, b.x), std::max(a.x, b.x), r, i});
        }
    }
    std::sort(edges.begin(), edges.end(), [](const EdgeRef& e, const EdgeRef& f) { return e.minX < f.minX; });
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const EdgeRef& e = edges[i];
        const Point a = all.from(e), b = all.to(e);
        for (std::size_t j = i + 1; j < edges.size() && edges[j].minX <= e.maxX; ++j) {
            const EdgeRef& f = edges[j];
            const Point c = all.from(f), d = all.to(f);
            const std::size_t ringSize = all.rings[e.ring]->size();
            bool bad;
            if (adjacent(e, f, ringSize)) {
                // Sharing one end point is how an outline goes on; folding back
                // along the previous edge is not.
                const bool eFirst = (e.index + 1) % ringSize == f.index;
                const Point shared = eFirst ? b : a;
                const Point eOther = eFirst ? a : b, fOther = eFirst ? d : c;
                bad = cross(eOther, shared, fOther) == 0 &&
                      (onSegment(eOther, shared, fOther) || onSegment(shared, fOther, eOther));
            } else {
                bad = segmentsTouch(a, b, c, d);
            }
            if (bad) {
                if (e.ring == f.ring)
                    return ringNames[e.ring] + " crosses itself: edge " + describe(a) + "-" + describe(b) +
                           " meets edge " + describe(c) + "-" + describe(d);
                return ringNames[e.ring] + " touches " + ringNames[f.ring] + ": edge " + describe(a) + "-" +
                       describe(b) + " meets edge " + describe(c) + "-" + describe(d);
            }
        }
    }
    return "";
}

// Point strictly inside, or on the border of, a counter-clockwise polygon?
bool insideRing(const Ring& ring, Point p) {
    bool inside = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const Point a = ring[i], b = ring[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

std::string basicFault(const Ring& ring, const std::string& name) {
    if (ring.size() < 3) return name + " has too few points (" + std::to_string(ring.size()) + ", at least 3)";
    bool allOnOneLine = true;
    for (Point p : ring) allOnOneLine = allOnOneLine && cross(ring[0], ring[1], p) == 0;
    if (allOnOneLine) return name + " has no area (all its points lie on one line)";
    return "";
}

std::string areaFault(const Ring& ring, const std::string& name) {
    if (twiceSignedArea(ring) == 0) return name + " has no area";
    return "";
}

Ring oriented(Ring ring, bool counterClockwise) {
    if ((twiceSignedArea(ring) > 0) != counterClockwise) std::reverse(ring.begin(), ring.end());
    return ring;
}

// Is direction p - v inside the interior wedge at vertex v (between the edges
// from prev and to next) of a counter-clockwise outline?
bool inWedge(Point prev, Point v, Point next, Point p) {
    if (cross(prev, v, next) > 0) return cross(prev, v, p) > 0 && cross(v, next, p) > 0;
    return cross(prev, v, p) > 0 || cross(v, next, p) > 0;
}

// The vertex of the outline that a hole's rightmost point can see, for the
// bridge that joins them. The outline is counter-clockwise; the hole lies
// inside it.
std::size_t bridgeVertex(const std::vector<Point>& outline, Point m) {
    const std::size_t n = outline.size();
    double bestX = INFINITY;
    std::size_t hitEdge = n;
    for (std::size_t i = 0; i < n; ++i) {
        const Point a = outline[i], b = outline[(i + 1) % n];
        // The boundary to the right of an inner point runs upwards (y-up frame).
        if (!(a.y <= m.y && m.y <= b.y && a.y < b.y)) continue;
        const double x = a.x + (m.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (x >= m.x && x < bestX) {
            bestX = x;
            hitEdge = i;
        }
    }
    if (hitEdge == n) return n;
    const Point a = outline[hitEdge], b = outline[(hitEdge + 1) % n];
    const Point hit{bestX, m.y};
    std::size_t candidate;
    if (samePoint(hit, a))
        candidate = hitEdge;
    else if (samePoint(hit, b))
        candidate = (hitEdge + 1) % n;
    else
        candidate = a.x > b.x ? hitEdge : (hitEdge + 1) % n;
    Point p = outline[candidate];

    if (!samePoint(hit, p)) {
        // A vertex inside the triangle (m, hit, p) may hide p; then the one
        // closest in angle to the ray is visible.
        double bestTan = INFINITY, bestDist = INFINITY;
        for (std::size_t i = 0; i < n; ++i) {
            const Point r = outline[i];
            if (samePoint(r, p)) continue;
            const double s1 = cross(m, hit, r), s2 = cross(hit, p, r), s3 = cross(p, m, r);
            const bool inside = (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
            if (!inside || r.x < m.x) continue;
            const double tan = std::fabs(r.y - m.y) / (r.x - m.x);
            const double dist = (r.x - m.x) * (r.x - m.x) + (r.y - m.y) * (r.y - m.y);
            if (tan < bestTan || (tan == bestTan && dist < bestDist)) {
                bestTan = tan;
                bestDist = dist;
                candidate = i;
            }
        }
        p = outline[candidate];
    }
    // A point used by an earlier bridge occurs twice: take the occurrence
    // whose corner opens towards m.
    for (std::size_t i = 0; i < n; ++i) {
        if (!samePoint(outline[i], p)) continue;
        if (inWedge(outline[(i + n - 1) % n], p, outline[(i + 1) % n], m)) return i;
    }
    return candidate;
}

std::string joinHoles(std::vector<Point>& outline, std::vector<Ring> holes) {
    auto rightmost = [](const Ring& ring) {
        return static_cast<std::size_t>(
            std::max_element(ring.begin(), ring.end(), [](Point a, Point b) { return a.x < b.x || (a.x == b.x && a.y > b.y); }) -
            ring.begin());
    };
    std::sort(holes.begin(), holes.end(),
              [&](const Ring& h, const Ring& k) { return h[rightmost(h)].x > k[rightmost(k)].x; });
    for (const Ring& hole : holes) {
        const std::size_t mi = rightmost(hole);
        const Point m = hole[mi];
        const std::size_t pi = bridgeVertex(outline, m);
        if (pi >= outline.size()) return "a hole could not be joined to its outline";
        std::vector<Point> joined;
        joined.reserve(outline.size() + hole.size() + 2);
        joined.insert(joined.end(), outline.begin(), outline.begin() + static_cast<std::ptrdiff_t>(pi) + 1);
        for (std::size_t k = 0; k <= hole.size(); ++k) joined.push_back(hole[(mi + k) % hole.size()]);
        joined.insert(joined.end(), outline.begin() + static_cast<std::ptrdiff_t>(pi), outline.end());
        outline.swap(joined);
    }
    return "";
}

// Ear clipping of one counter-clockwise outline that may touch itself along
// bridges. Only vertices that are not strictly convex, and the bridge ends,
// can lie inside a candidate ear, so only they are tested.
std::string clipEars(const std::vector<Point>& pts, std::vector<Triangle>& out) {
    const std::size_t n = pts.size();
    std::vector<std::size_t> prev(n), next(n);
    for (std::size_t i = 0; i < n; ++i) {
        prev[i] = (i + n - 1) % n;
        next[i] = (i + 1) % n;
    }
    std::vector<char> alive(n, 1);
    std::map<std::pair<double, double>, int> uses;
    for (Point p : pts) ++uses[{p.x, p.y}];
    auto convex = [&](std::size_t i) { return cross(pts[prev[i]], pts[i], pts[next[i]]) > 0; };
    std::vector<std::size_t> blockers;  // may lie inside an ear; dropped lazily
    std::vector<char> isBridgeEnd(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        isBridgeEnd[i] = uses[{pts[i].x, pts[i].y}] > 1;
        if (!convex(i) || isBridgeEnd[i]) blockers.push_back(i);
    }
    auto isEar = [&](std::size_t i) {
        if (!convex(i)) return false;
        const Point a = pts[prev[i]], b = pts[i], c = pts[next[i]];
        for (std::size_t r : blockers) {
            if (!alive[r] || r == prev[i] || r == i || r == next[i]) continue;
            const Point p = pts[r];
            if (samePoint(p, a) || samePoint(p, b) || samePoint(p, c)) continue;
            if (cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0) return false;
        }
        return true;
    };

    std::size_t remaining = n, cursor = 0, misses = 0;
    while (remaining > 3) {
        if (isEar(cursor)) {
            const std::size_t a = prev[cursor], c = next[cursor];
            out.push_back({pts[a], pts[cursor], pts[c]});
            alive[cursor] = 0;
            next[a] = c;
            prev[c] = a;
            --remaining;
            misses = 0;
            cursor = a;
            if (blockers.size() > 64 && blockers.size() > 2 * remaining) {
                blockers.erase(std::remove_if(blockers.begin(), blockers.end(),
                                              [&](std::size_t r) { return !alive[r] || (convex(r) && !isBridgeEnd[r]); }),
                               blockers.end());
            }
        } else {
            cursor = next[cursor];
            if (++misses > remaining) return "the outline cannot be filled (it is degenerate)";
        }
    }
    const std::size_t a = prev[cursor], c = next[cursor];
    if (cross(pts[a], pts[cursor], pts[c]) <= 0) return "the outline cannot be filled (it is degenerate)";
    out.push_back({pts[a], pts[cursor], pts[c]});
    return "";
}

// Ear clipping leaves fans of long, thin triangles, and the game draws every
// triangle's edges. Two triangles sharing an edge form a quad; when the quad
// is convex and its other diagonal gives the pair a larger smallest angle
// (the Delaunay criterion), the shared edge is flipped. The region covered,
// the corners used and the number of triangles stay the same.
double smallestAngle(Point a, Point b, Point c) {
    auto corner = [](Point o, Point u, Point v) {
        const double ux = u.x - o.x, uy = u.y - o.y, vx = v.x - o.x, vy = v.y - o.y;
        return std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy);
    };
    return std::min({corner(a, b, c), corner(b, c, a), corner(c, a, b)});
}

Triangle counterClockwise(Point a, Point b, Point c) {
    return cross(a, b, c) > 0 ? Triangle{a, b, c} : Triangle{a, c, b};
}

using EdgeKey = std::pair<std::pair<double, double>, std::pair<double, double>>;

EdgeKey edgeKey(Point p, Point q) {
    std::pair<double, double> u{p.x, p.y}, v{q.x, q.y};
    if (v < u) std::swap(u, v);
    return {u, v};
}

Point corner(const Triangle& t, int k) { return k == 0 ? t.a : k == 1 ? t.b : t.c; }

void flipThinTriangles(std::vector<Triangle>& tris) {
    std::map<EdgeKey, std::vector<std::size_t>> sharing;
    auto link = [&](std::size_t t) {
        for (int k = 0; k < 3; ++k) sharing[edgeKey(corner(tris[t], k), corner(tris[t], (k + 1) % 3))].push_back(t);
    };
    auto unlink = [&](std::size_t t) {
        for (int k = 0; k < 3; ++k) {
            auto& list = sharing[edgeKey(corner(tris[t], k), corner(tris[t], (k + 1) % 3))];
            list.erase(std::find(list.begin(), list.end(), t));
        }
    };
    for (std::size_t t = 0; t < tris.size(); ++t) link(t);

    std::vector<EdgeKey> pending;
    for (const auto& entry : sharing) pending.push_back(entry.first);
    // Every flip raises the pair's smallest angle, so this ends; the cap only
    // guards against rounding making two flips undo each other forever.
    std::size_t budget = 50 * tris.size() + 100;
    while (!pending.empty() && budget > 0) {
        const EdgeKey key = pending.back();
        pending.pop_back();
        const auto found = sharing.find(key);
        if (found == sharing.end() || found->second.size() != 2) continue;
        const std::size_t t1 = found->second[0], t2 = found->second[1];
        const Point p{key.first.first, key.first.second}, q{key.second.first, key.second.second};
        auto opposite = [&](const Triangle& t) {
            for (int k = 0; k < 3; ++k)
                if (!samePoint(corner(t, k), p) && !samePoint(corner(t, k), q)) return corner(t, k);
            return corner(t, 0);
        };
        const Point r1 = opposite(tris[t1]), r2 = opposite(tris[t2]);
        if (cross(r1, r2, p) * cross(r1, r2, q) >= 0) continue;  // the quad is not strictly convex
        const double before = std::min(smallestAngle(p, q, r1), smallestAngle(q, p, r2));
        const double after = std::min(smallestAngle(r1, r2, p), smallestAngle(r2, r1, q));
        if (!(after > before * (1 + 1e-9))) continue;
        unlink(t1);
        unlink(t2);
        tris[t1] = counterClockwise(r1, r2, p);
        tris[t2] = counterClockwise(r2, r1, q);
        link(t1);
        link(t2);
        for (Point a : {p, q})
            for (Point b : {r1, r2}) pending.push_back(edgeKey(a, b));
        --budget;
    }
}

}  // namespace

double twiceSignedArea(const Ring& ring) {
    double sum = 0;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        sum += ring[j].x * ring[i].y - ring[i].x * ring[j].y;
    return sum;
}

std::string ringFault(const Ring& ring) {
    const Ring clean = withoutRepeats(ring);
    std::string fault = basicFault(clean, "the outline");
    if (fault.empty()) fault = findTouchingEdges(Rings{{&clean}}, {"the outline"});
    if (fault.empty()) fault = areaFault(clean, "the outline");
    return fault;
}

FillOutcome fillShape(const Shape& shape) {
    FillOutcome outcome;
    std::vector<Ring> rings{withoutRepeats(shape.outer)};
    std::vector<std::string> names{"the outline"};
    for (std::size_t h = 0; h < shape.holes.size(); ++h) {
        rings.push_back(withoutRepeats(shape.holes[h]));
        names.push_back("hole " + std::to_string(h + 1));
    }
    for (std::size_t r = 0; r < rings.size(); ++r) {
        outcome.error = basicFault(rings[r], names[r]);
        if (!outcome.error.empty()) return outcome;
    }
    Rings all;
    for (const Ring& r : rings) all.rings.push_back(&r);
    outcome.error = findTouchingEdges(all, names);
    for (std::size_t r = 0; r < rings.size() && outcome.error.empty(); ++r) outcome.error = areaFault(rings[r], names[r]);
    if (!outcome.error.empty()) return outcome;

    std::vector<Point> outline = oriented(rings[0], true);
    std::vector<Ring> holes;
    for (std::size_t r = 1; r < rings.size(); ++r) {
        if (!insideRing(outline, rings[r][0])) {
            outcome.error = names[r] + " lies outside the outline";
            return outcome;
        }
        for (std::size_t k = 1; k < rings.size(); ++k) {
            if (k != r && insideRing(rings[k], rings[r][0])) {
                outcome.error = names[r] + " lies inside " + names[k];
                return outcome;
            }
        }
        holes.push_back(oriented(rings[r], false));
    }
    outcome.error = joinHoles(outline, holes);
    if (outcome.error.empty()) outcome.error = clipEars(outline, outcome.triangles);
    if (outcome.error.empty())
        flipThinTriangles(outcome.triangles);
    else
        outcome.triangles.clear();
    return outcome;
}

}  // namespace leveltool
