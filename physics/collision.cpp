#include "physics/collision.h"

namespace {

// How far a corner contact lets the circle sink into the corner, and how far
// beyond the radius the nearest edge must lie before corners are looked at.
constexpr double cornerSlack = 2.0;

bool allBeyondCircle(const Vec2* v, Vec2 p, double r) {
    if (v[0].x - p.x > r && v[1].x - p.x > r && v[2].x - p.x > r) return true;
    if (v[0].x - p.x < -r && v[1].x - p.x < -r && v[2].x - p.x < -r) return true;
    if (v[0].y - p.y > r && v[1].y - p.y > r && v[2].y - p.y > r) return true;
    if (v[0].y - p.y < -r && v[1].y - p.y < -r && v[2].y - p.y < -r) return true;
    return false;
}

struct EdgeHit {
    int edge = -1;  // -1: no edge has its foot on its segment
    double dist = 0.0;
    Vec2 foot = Vec2(0.0);
    Vec2 normal = Vec2(0.0);
};

// The nearest edge whose perpendicular foot lies on it; of equal distances
// the lower edge index stays.
EdgeHit nearestEdge(const Vec2* v, Vec2 p) {
    EdgeHit best;
    for (int i = 0; i < 3; ++i) {
        double dist;
        Vec2 foot;
        Vec2 normal;
        if (!segmentContact(p, v[i], v[(i + 1) % 3], dist, &foot, &normal)) continue;
        if (best.edge < 0 || dist < best.dist) {
            best.edge = i;
            best.dist = dist;
            best.foot = foot;
            best.normal = normal;
        }
    }
    return best;
}

// A corner contact notes edge j, the edge that leaves corner j. The centre's
// feet lie off both edges meeting there (an edge with its foot on it would be
// nearer than r - 2 and have made an edge contact), so neither edge is touched
// more than the other; edge j shares the corner's index, so whoever reads the
// entry finds the corner as the edge's first vertex.
EdgeRef cornerEdge(std::int32_t triangle, int corner) { return EdgeRef{triangle, corner}; }

// Every corner is tested against the same p; the last hit wins and each hit
// notes its edge.
void cornerSearch(const Vec2* v, Vec2 p, double r, std::int32_t triangle, CircleTriangleContact& found) {
    for (int j = 0; j < 3; ++j) {
        Vec2 d = p - v[j];
        const double len = d.normalize();
        if (len < r - cornerSlack) {
            found.kind = CircleTriangleContact::Kind::Corner;
            found.newPos = v[j] + d * (r - cornerSlack);
            found.normal = d;
            found.touched[found.touchedCount++] = cornerEdge(triangle, j);
        }
    }
}

}  // namespace

bool segmentContact(Vec2 p, Vec2 a, Vec2 b, double& dist, Vec2* foot, Vec2* normal) {
    Vec2 d = b - a;
    d.normalize();
    const double t = dot(d, p - a);
    const Vec2 footPoint = a + d * t;
    if (t < 0) return false;
    if ((b - a).length() < t) return false;
    if (foot) *foot = footPoint;
    if (normal) {
        Vec2 n = perp(d, 1);
        if (dot(p - a, n) < 0) n = -n;
        *normal = n;
    }
    dist = (footPoint - p).length();
    return true;
}

CircleTriangleContact collideCircleTriangle(const Vec2* vertices, Vec2 p, double r, Vec2 prevPos, Vec2 vel,
                                            std::int32_t triangle) {
    CircleTriangleContact found;
    if (allBeyondCircle(vertices, p, r)) return found;

    const EdgeHit best = nearestEdge(vertices, p);
    if (best.edge >= 0 && best.dist < r) {
        found.kind = CircleTriangleContact::Kind::Edge;
        found.newPos = best.foot + best.normal * r;
        found.normal = best.normal;
        found.touched[found.touchedCount++] = EdgeRef{triangle, best.edge};
    } else if (r + cornerSlack < best.dist) {
        cornerSearch(vertices, p, r, triangle, found);
    }
    if (found.kind == CircleTriangleContact::Kind::None) return found;

    // A push the same way the body is already travelling would carry it on
    // through the surface: put it back where the previous frame left it.
    if (dot(p - found.newPos, p - prevPos) < 0) {
        found.kind = CircleTriangleContact::Kind::FallBack;
        found.newPos = prevPos;
        found.newVel = vel / 2;
    }
    return found;
}
