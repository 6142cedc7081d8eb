// Curves and arcs flattened within one world unit of the true curve.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "svg_test_util.h"
#include "tests/support/ring_area.h"
#include "tools/level/svg_path.h"

namespace {

using leveltool::Point;
using leveltool::Ring;
using svgtest::onlyOuter;

const double kPi = 3.14159265358979323846;

// Clamping the projection to 0 .. 1 keeps the nearest point on the segment. Equal ends give len2
// 0, and t is then set to 0 to avoid dividing by it.
double distanceToSegment(Point p, Point a, Point b) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double len2 = dx * dx + dy * dy;
    double t = len2 == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// A single point counts as a line of no length. An empty line gives INFINITY, so a ring that came
// out empty fails the tolerance check instead of passing unseen.
double distanceToPolyline(Point p, const std::vector<Point>& line) {
    double best = INFINITY;
    for (size_t i = 0; i + 1 < line.size(); ++i) best = std::min(best, distanceToSegment(p, line[i], line[i + 1]));
    return line.size() == 1 ? std::hypot(p.x - line[0].x, p.y - line[0].y) : best;
}

using Curve = std::function<Point(double)>;  // t in [0, 1]

// Returns n + 1 points, since both t = 0 and t = 1 are included.
std::vector<Point> sample(const Curve& curve, int n) {
    std::vector<Point> out;
    for (int i = 0; i <= n; ++i) out.push_back(curve(static_cast<double>(i) / n));
    return out;
}

// A ring leaves out the edge from its last point back to its first. Repeating the first point adds
// that edge, without which a gap would be measured where the curve closes.
std::vector<Point> closed(const Ring& ring) {
    std::vector<Point> line = ring;
    if (!ring.empty()) line.push_back(ring[0]);
    return line;
}

// Both ways: the true curve near the segments, and the vertices on the curve.
void expectWithinOneUnit(const Ring& ring, const Curve& curve) {
    std::vector<Point> truth = sample(curve, 4000);
    std::vector<Point> flat = closed(ring);
    double worst = 0;
    for (const Point& p : truth) worst = std::max(worst, distanceToPolyline(p, flat));
    // Only the ring's vertices are held against the curve, not its edges: for an open curve the
    // closing edge rightly runs far from it.
    for (const Point& p : ring) worst = std::max(worst, distanceToPolyline(p, truth));
    EXPECT_LE(worst, 1.0);
    // Without an upper bound, a flattening into thousands of tiny pieces would pass the distance
    // check too.
    EXPECT_LT(ring.size(), 400u) << "flattening far finer than needed";
}

Curve cubic(Point a, Point b, Point c, Point d) {
    return [=](double t) {
        double u = 1 - t;
        return Point{u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x,
                     u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * d.y};
    };
}

Curve quad(Point a, Point b, Point c) {
    return [=](double t) {
        double u = 1 - t;
        return Point{u * u * a.x + 2 * u * t * b.x + t * t * c.x, u * u * a.y + 2 * u * t * b.y + t * t * c.y};
    };
}

// The pieces one after another, each over an equal share of t.
Curve joined(std::vector<Curve> pieces) {
    // The whole part of t times the number of pieces picks the piece and the rest is the position
    // in it: with three pieces, t 0.5 gives 1.5, the middle of the second. At t = 1 the whole part
    // would be one past the end, so it is limited to the last piece, which then gets 1. At least
    // one piece is needed.
    return [=](double t) {
        double scaled = t * pieces.size();
        size_t i = std::min(pieces.size() - 1, static_cast<size_t>(scaled));
        return pieces[i](scaled - i);
    };
}

// truth is the curve in world units, after every transform in body has been applied, with its
// control points worked out by hand.
struct CurveCase {
    const char* name;
    const char* body;
    Curve truth;
};

TEST(SvgCurves, FlattenedWithinOneUnitOfTheTrueCurve) {
    // A reflected control point is the previous one mirrored at the joint: (100,-100) at (100,0)
    // gives (100,100) for S, and (100,-200) at (200,0) gives (300,200) for T. Relative points
    // start from the current one, so 0 -400 from (10,10) is (10,-390). Radii of 1 cannot span a
    // chord of 200 and grow to 100. In the last arc, 110 400 reads as the flags 1 and 1, then the
    // end point 0 400.
    const CurveCase cases[] = {
        {"C", "<path d='M0 0 C0 -400 600 -400 600 0'/>", cubic({0, 0}, {0, -400}, {600, -400}, {600, 0})},
        {"c relative", "<path d='M10 10 c0 -400 600 -400 600 0'/>",
         cubic({10, 10}, {10, -390}, {610, -390}, {610, 10})},
        {"S reflects the control point of C and of S",
         "<path d='M0 0 C0 -100 100 -100 100 0 S200 100 200 0 s100 -100 100 0'/>",
         joined({cubic({0, 0}, {0, -100}, {100, -100}, {100, 0}), cubic({100, 0}, {100, 100}, {200, 100}, {200, 0}),
                 cubic({200, 0}, {200, -100}, {300, -100}, {300, 0})})},
        {"S without a curve before uses the current point", "<path d='M0 0 S300 300 300 0'/>",
         cubic({0, 0}, {0, 0}, {300, 300}, {300, 0})},
        {"Q", "<path d='M0 0 Q300 -600 600 0'/>", quad({0, 0}, {300, -600}, {600, 0})},
        {"T reflects the control point of Q and of T", "<path d='M0 0 Q100 -200 200 0 T400 0 t200 0'/>",
         joined({quad({0, 0}, {100, -200}, {200, 0}), quad({200, 0}, {300, 200}, {400, 0}),
                 quad({400, 0}, {500, -200}, {600, 0})})},
        {"implicit repeated C", "<path d='M0 0 C0 -100 100 -100 100 0 100 100 200 100 200 0'/>",
         joined({cubic({0, 0}, {0, -100}, {100, -100}, {100, 0}), cubic({100, 0}, {100, 100}, {200, 100}, {200, 0})})},
        {"curve in a scaled group, tolerance in world units",
         "<g transform='scale(20)'><path d='M0 0 Q15 -30 30 0'/></g>", quad({0, 0}, {300, -600}, {600, 0})},
        {"A half circle", "<path d='M0 0 A100 100 0 0 1 200 0'/>",
         [](double t) { return Point{100 - 100 * std::cos(kPi * t), -100 * std::sin(kPi * t)}; }},
        {"A radii too small are scaled up", "<path d='M0 0 A1 1 0 0 0 200 0'/>",
         [](double t) { return Point{100 - 100 * std::cos(kPi * t), 100 * std::sin(kPi * t)}; }},
        {"a rotated half ellipse, flags written without separators", "<path d='M0 0 a200 100 90 110 400'/>",
         [](double t) { return Point{100 * std::sin(kPi * t), 200 - 200 * std::cos(kPi * t)}; }},
    };
    for (const CurveCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectWithinOneUnit(onlyOuter(c.body), c.truth);
    }
}


double lengthOf(const std::vector<Point>& line) {
    double sum = 0;
    for (size_t i = 0; i + 1 < line.size(); ++i) sum += std::hypot(line[i + 1].x - line[i].x, line[i + 1].y - line[i].y);
    return sum;
}

// Every chord lies on the inside of its bend: unless the flattening makes
// up for it, a filled curve loses a band along all of its outline.
TEST(SvgCurves, FlattenedCurvesKeepTheAreaTheyEnclose) {
    // The usual control distance with which a cubic comes close to a quarter circle, here for
    // radius 100. It matches the 55.22847498 written in the path.
    const double k = 0.5522847498 * 100;
    const CurveCase cases[] = {
        {"a circle of four cubics",
         "<path d='M100 0 C100 55.22847498 55.22847498 100 0 100 C-55.22847498 100 -100 55.22847498 -100 0 "
         "C-100 -55.22847498 -55.22847498 -100 0 -100 C55.22847498 -100 100 -55.22847498 100 0 Z'/>",
         joined({cubic({100, 0}, {100, k}, {k, 100}, {0, 100}), cubic({0, 100}, {-k, 100}, {-100, k}, {-100, 0}),
                 cubic({-100, 0}, {-100, -k}, {-k, -100}, {0, -100}), cubic({0, -100}, {k, -100}, {100, -k}, {100, 0})})},
        {"a lens of two quadratics", "<path d='M0 0 Q300 -600 600 0 Q300 600 0 0 Z'/>",
         joined({quad({0, 0}, {300, -600}, {600, 0}), quad({600, 0}, {300, 600}, {0, 0})})},
    };
    for (const CurveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Ten times as many samples as in the distance check, because the sampled outline loses a
        // little area to its own chords and that loss must stay far below the limit.
        const std::vector<Point> truth = sample(c.truth, 40000);
        const double missing = ringArea(truth) - ringArea(onlyOuter(c.body));
        // As if the whole outline had moved by this much (world units).
        EXPECT_LT(std::fabs(missing) / lengthOf(truth), 0.05);
    }
}

TEST(SvgCurves, ArcFlagsPickTheCentreAndTheSide) {
    // From (0,0) to (100,100) with radius 100 the centre is (100,0) or (0,100).
    struct Case {
        // The large-arc flag and the sweep flag, in that order.
        const char* flags;
        Point centre;
        // The box around the part that is drawn. Short arcs stay within 0 to 100 both ways, while
        // long ones go round the far side: about (100,0) with radius 100 they reach x 200 and y
        // -100.
        double minX, minY, maxX, maxY;
    } cases[] = {
        {"0 0", {100, 0}, 0, 0, 100, 100},     {"0 1", {0, 100}, 0, 0, 100, 100},
        {"1 0", {0, 100}, -100, 0, 100, 200},  {"1 1", {100, 0}, 0, -100, 200, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Ring ring = onlyOuter(std::string("<path d='M0 0 A100 100 0 ") + c.flags + " 100 100'/>");
        double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
        for (const Point& p : ring) {
            // Points lie on the arc or just outside it, so that chords straddle it.
            const double r = std::hypot(p.x - c.centre.x, p.y - c.centre.y);
            // Both centres are 100 away from the two ends, so it is the points between that give
            // away an arc drawn around the wrong one. The tiny margin is for rounding only: no
            // point may lie inside the circle.
            EXPECT_GE(r, 100 - 1e-6);
            EXPECT_LE(r, 100 + leveltool::kFlatTolerance / 2);
            minX = std::min(minX, p.x), minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
        }
        // The distance check cannot tell the short arc from the long one on the same circle. The
        // box can.
        EXPECT_NEAR(minX, c.minX, 1.0);
        EXPECT_NEAR(minY, c.minY, 1.0);
        EXPECT_NEAR(maxX, c.maxX, 1.0);
        EXPECT_NEAR(maxY, c.maxY, 1.0);
    }
}

TEST(SvgCurves, CirclesEllipsesAndRoundedRects) {
    // A circle of radius 1000 in world units after the group's scale.
    Ring circle = onlyOuter("<g transform='scale(10)'><circle cx='20' cy='10' r='100'/></g>");
    // The scale applies to the centre as well as the radius: (20,10) becomes (200,100) and 100
    // becomes 1000.
    expectWithinOneUnit(circle, [](double t) {
        return Point{200 + 1000 * std::cos(2 * kPi * t), 100 + 1000 * std::sin(2 * kPi * t)};
    });

    // Scaled past the range where the matrix's squares are numbers.
    Ring huge = onlyOuter("<g transform='scale(1e300)'><circle r='1e-297'/></g>");
    // 1e300 times 1e-297 is a plain radius of 1000, but the square of 1e300 overflows a double to
    // infinity. A piece count derived from such squares would come out far too small or huge,
    // which these two bounds catch.
    EXPECT_GT(huge.size(), 30u);
    EXPECT_LT(huge.size(), 2000u);
    expectWithinOneUnit(huge, [](double t) { return Point{1000 * std::cos(2 * kPi * t), 1000 * std::sin(2 * kPi * t)}; });

    Ring ellipse = onlyOuter("<ellipse cx='0' cy='0' rx='300' ry='100' transform='rotate(30)'/>");
    // 30 degrees is pi / 6. The expected points are taken on the unrotated ellipse and then turned
    // by the same angle.
    double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
    expectWithinOneUnit(ellipse, [=](double t) {
        double x = 300 * std::cos(2 * kPi * t), y = 100 * std::sin(2 * kPi * t);
        return Point{c * x - s * y, s * x + c * y};
    });

    // Corner arcs of radius 20: the corner itself is cut off, the arc is followed.
    Ring rounded = onlyOuter("<rect x='0' y='0' width='100' height='60' rx='20'/>");
    std::vector<Point> outline = closed(rounded);
    for (const Point& p : rounded) {
        EXPECT_TRUE(p.x >= 0 && p.x <= 100 && p.y >= 0 && p.y <= 60);
        // For radius 20 the distance from the corner is about 8.28, so 8 leaves a little room, yet
        // a square corner at distance 0 fails.
        EXPECT_GT(std::hypot(p.x, p.y), 8.0);  // the arc passes 20·(√2 − 1) from the corner
    }
    for (int i = 0; i <= 100; ++i) {
        // Runs from pi to 1.5 pi around the centre (20,20), which is the arc from (0,20) to (20,0)
        // at the corner in the origin.
        double a = kPi + 0.5 * kPi * i / 100;
        EXPECT_LE(distanceToPolyline(Point{20 + 20 * std::cos(a), 20 + 20 * std::sin(a)}, outline), 1.0);
    }
}

}  // namespace
