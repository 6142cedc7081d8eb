/*
 * Checks the contact geometry of a circle with one segment and with one triangle against tables
 * worked out by hand. The segment cases fix where the foot lies and which way the normal points;
 * the triangle cases fix the push, the fall-back to the previous position and the edges noted as
 * touched. y grows downwards, so a normal of (0, -1) points up on the screen. Calls share no
 * state, so the cases can stand in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "physics/collision.h"

namespace {

void expectVec(Vec2 actual, Vec2 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-12) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-12) << what;
}

struct SegmentCase {
    const char* name;
    Vec2 p, a, b;
    bool onSegment;
    double dist;
    Vec2 foot, normal;
};

// Both ends belong to the segment. For the slanted case the foot lies at (10*20 + 20*20) / 800 =
// 0.75 of the way from a to b, which is (5, 15), and the centre is (-5, 5) from it, hence
// sqrt(50). On the line itself no side is nearer, so the normal follows the direction from a to b.
TEST(SegmentContact, FootOnSegmentDistanceAndNormalTowardsTheCentre) {
    const SegmentCase cases[] = {
        {"below on screen: perp kept", {30, 4}, {0, 0}, {100, 0}, true, 4, {30, 0}, {0, 1}},
        {"above on screen: normal flipped", {30, -4}, {0, 0}, {100, 0}, true, 4, {30, 0}, {0, -1}},
        {"foot exactly at a", {0, 7}, {0, 0}, {100, 0}, true, 7, {0, 0}, {0, 1}},
        {"foot exactly at b", {100, 7}, {0, 0}, {100, 0}, true, 7, {100, 0}, {0, 1}},
        {"on the line: perp kept", {50, 0}, {100, 0}, {0, 0}, true, 0, {50, 0}, {0, -1}},
        {"slanted", {0, 20}, {-10, 0}, {10, 20}, true, std::sqrt(50.0), {5, 15},
         {-std::sqrt(0.5), std::sqrt(0.5)}},
        {"zero length: vertex, no normal", {3, 4}, {0, 0}, {0, 0}, true, 5, {0, 0}, {0, 0}},
        {"before a", {-0.001, 5}, {0, 0}, {100, 0}, false, 0, {}, {}},
        {"beyond b", {100.001, 5}, {0, 0}, {100, 0}, false, 0, {}, {}},
    };
    for (const SegmentCase& c : cases) {
        const Vec2 unset(-999.0);
        double dist = -999.0;
        Vec2 foot = unset;
        Vec2 normal = unset;
        ASSERT_EQ(segmentContact(c.p, c.a, c.b, dist, &foot, &normal), c.onSegment) << c.name;
        if (c.onSegment) {
            EXPECT_NEAR(dist, c.dist, 1e-12) << c.name;
            expectVec(foot, c.foot, c.name);
            expectVec(normal, c.normal, c.name);
        } else {
            // Without a foot on the segment the outputs must keep the values they came in with.
            EXPECT_EQ(dist, -999.0) << c.name;
            expectVec(foot, unset, c.name);
            expectVec(normal, unset, c.name);
        }
        // Null for foot and normal is allowed and must not change the answer.
        double distOnly = -999.0;
        EXPECT_EQ(segmentContact(c.p, c.a, c.b, distOnly, nullptr, nullptr), c.onSegment) << c.name;
    }
}

struct CollisionCase {
    const char* name;
    Vec2 tri[3];
    Vec2 p;
    double r;
    Vec2 prevPos;
    bool contact;
    Vec2 newPos, normal;                // when contact
    std::vector<EdgeRef> touched;       // entries added, oldest first
    bool fellBack;                      // pos = prevPos and vel halved
};

// Triangle index 7, body 1 throughout; the body's vel starts at (4, -6).
const std::vector<CollisionCase>& collisionCases() {
    // The floor's edge 0 lies at y = 20. A centre at (0, 10) with radius 15 is 10 away, so it is
    // pushed along (0, -1) to y = 20 - 15 = 5. Coming from (0, 13) it moved by (0, -3), the way of
    // the push, so it falls back instead. Corners use r - 2 = 13: from (3, -4), at distance 5, the
    // push is 8 along (0.6, -0.8), to (7.8, -10.4), while a corner at 14 is left alone.
    const Vec2 floorTri[3] = {{-100, 20}, {100, 20}, {0, 120}};
    static const std::vector<CollisionCase> cases = {
        {"edge contact, not moving", {floorTri[0], floorTri[1], floorTri[2]}, {0, 10}, 15, {0, 10},
         true, {0, 5}, {0, -1}, {{7, 0}}, false},
        {"edge contact, falling onto it", {floorTri[0], floorTri[1], floorTri[2]}, {0, 10}, 15, {0, 7},
         true, {0, 5}, {0, -1}, {{7, 0}}, false},
        {"edge contact, sliding along it (dot 0 keeps it)", {floorTri[0], floorTri[1], floorTri[2]},
         {0, 10}, 15, {-6, 10}, true, {0, 5}, {0, -1}, {{7, 0}}, false},
        {"moving the way of the push: back to prevPos, edge still noted",
         {floorTri[0], floorTri[1], floorTri[2]}, {0, 10}, 15, {0, 13}, false, {}, {}, {{7, 0}}, true},
        {"exactly r from the edge: nothing", {floorTri[0], floorTri[1], floorTri[2]}, {0, 5}, 15, {0, 5},
         false, {}, {}, {}, false},
        {"centre inside, nearest edge between r and r + 2: nothing", {{0, 0}, {-20, 100}, {20, 100}},
         {0, 84}, 15, {0, 84}, false, {}, {}, {}, false},
        {"corner at 4, nearest edge between r and r + 2: nothing", {{0, 0}, {-20, 12}, {20, 12}},
         {0, -4}, 15, {0, -4}, false, {}, {}, {}, false},
        {"foot off every edge, deep in a corner: nothing", {{0, 0}, {100, 0}, {150, 30}}, {155, 32}, 15,
         {155, 32}, false, {}, {}, {}, false},
        {"corner at 5 with radius 15", {{0, 0}, {-20, 100}, {20, 100}}, {3, -4}, 15, {3, -4}, true,
         {7.8, -10.4}, {0.6, -0.8}, {{7, 0}}, false},
        {"corner at 14, beyond r - 2: nothing", {{0, 0}, {-20, 100}, {20, 100}}, {0, -14}, 15, {0, -14},
         false, {}, {}, {}, false},
        {"equal distances: lower edge", {{0, 0}, {100, 0}, {0, 100}}, {5, 5}, 15, {5, 5}, true,
         {5, 15}, {0, 1}, {{7, 0}}, false},
        {"zero-length edge: onto the vertex, no normal", {{0, 20}, {0, 20}, {50, 100}}, {0, 10}, 15,
         {0, 10}, true, {0, 20}, {0, 0}, {{7, 0}}, false},
    };
    // The list is static, so the reference outlives the call.
    return cases;
}

// Entries past touchedCount are left out of the comparison.
std::vector<EdgeRef> touchedOf(const CircleTriangleContact& found) {
    return std::vector<EdgeRef>(found.touched, found.touched + found.touchedCount);
}

TEST(CollideCircleTriangle, ContactsFallBackAndTouchedEdges) {
    for (const CollisionCase& c : collisionCases()) {
        const CircleTriangleContact found = collideCircleTriangle(c.tri, c.p, c.r, c.prevPos, Vec2(4, -6), 7);
        ASSERT_EQ(found.isContact(), c.contact) << c.name;
        if (c.contact) {
            expectVec(found.newPos, c.newPos, c.name);
            expectVec(found.normal, c.normal, c.name);
        }
        EXPECT_EQ(touchedOf(found), c.touched) << c.name;
        // isContact is false for a fall-back and for no contact alike, so the kind is checked too.
        // On a fall-back the velocity (4, -6) is halved to (2, -3).
        EXPECT_EQ(found.kind == CircleTriangleContact::Kind::FallBack, c.fellBack) << c.name;
        if (c.fellBack) {
            expectVec(found.newPos, c.prevPos, c.name);
            expectVec(found.newVel, Vec2(2, -3), c.name);
        }
    }
}

TEST(CollideCircleTriangle, FarTriangleOnAnySideWritesNothing) {
    // Every vertex just beyond r, on each side in turn.
    const Vec2 p(0, 0);
    const double r = 15;
    const double beyond = 15.000001;
    const Vec2 offsets[] = {{beyond, 0}, {-beyond, 0}, {0, beyond}, {0, -beyond}};
    for (const Vec2& o : offsets) {
        // dir is the unit step from the circle towards the triangle and side is at right angles to
        // it. For the first offset the vertices are (15.000001, 10), (65.000001, 0) and
        // (15.000001, -10) in some winding, so the near edge misses the circle by a millionth.
        const Vec2 dir(o.x > 0 ? 1 : o.x < 0 ? -1 : 0, o.y > 0 ? 1 : o.y < 0 ? -1 : 0);
        const Vec2 side = perp(dir, 1);
        const Vec2 tri[3] = {o + side * 10, o + dir * 50, o - side * 10};
        const CircleTriangleContact found = collideCircleTriangle(tri, p, r, Vec2(0, -50), Vec2(1, 1), 3);
        EXPECT_EQ(found.kind, CircleTriangleContact::Kind::None);
        EXPECT_EQ(found.touchedCount, 0);
    }
}

}  // namespace
