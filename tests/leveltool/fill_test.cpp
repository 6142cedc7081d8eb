// Filling outlines with triangles: the triangles must cover exactly the ground,
// never overlap, and use only the outline's own points.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <map>
#include <set>

#include "tools/level/fill.h"

using namespace leveltool;

namespace {

// Judges what fillShape returns by its geometry, without a stored list of expected triangles.
// expectGoodFilling is the shared judge: it checks the triangle count, the corners, each centroid,
// the total area and each pair for overlap, using a point-in-shape test written here. The builders
// box and star and the tables of outlines feed it, while the refusal test calls fillShape itself
// and looks for a fragment of the error text. cross underlies both area and overlap: its sign
// tells the turn direction and its size is twice the triangle's area.
double cross(Point a, Point b, Point c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// Even-odd test: counts the edges crossed by a ray from p towards larger x. For (50, 50) in a
// square from 0 to 100, the side at x = 100 flips the flag and the side at x = 0 does not, so the
// point is inside.
bool insideRing(const Ring& ring, Point p) {
    bool inside = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const Point a = ring[i], b = ring[j];
        // The strict comparison on both ends counts a corner at exactly p's height for one side
        // only, and it skips level edges, so the division by b.y - a.y never meets zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

bool insideGround(const Shape& shape, Point p) {
    if (!insideRing(shape.outer, p)) return false;
    for (const Ring& hole : shape.holes)
        if (insideRing(hole, p)) return false;
    return true;
}

// Interiors of two triangles share no point: some edge of either separates them.
bool interiorsOverlap(const Triangle& s, const Triangle& t) {
    const Point sp[3] = {s.a, s.b, s.c}, tp[3] = {t.a, t.b, t.c};
    // The edges of both triangles must be tried, because the one edge that separates them may
    // belong to either.
    for (int pass = 0; pass < 2; ++pass) {
        const Point* p = pass == 0 ? sp : tp;
        const Point* q = pass == 0 ? tp : sp;
        // The sign of own stands for the winding. Multiplying by it makes a positive product mean
        // the inner side, whichever way round the triangle runs.
        const double own = cross(p[0], p[1], p[2]);
        for (int k = 0; k < 3; ++k) {
            bool separated = true;
            // A corner lying on the edge's line gives zero and still counts as separated, so
            // neighbours that share an edge or a corner do not overlap.
            for (int m = 0; m < 3; ++m)
                if (cross(p[k], p[(k + 1) % 3], q[m]) * own > 0) separated = false;
            if (separated) return false;
        }
    }
    return true;
}

Ring reversed(Ring ring) {
    std::reverse(ring.begin(), ring.end());
    return ring;
}

// Every property a good filling has, for one shape filled one way.
void expectGoodFillingBy(const Shape& shape, std::size_t pointCount, HoleFilling method) {
    const FillOutcome filled = fillShape(shape, KnownRings::Unchecked, method);
    ASSERT_EQ(filled.error, "");
    EXPECT_EQ(filled.triangles.size(), pointCount - 2 + 2 * shape.holes.size());

    double groundArea = std::fabs(twiceSignedArea(shape.outer));
    for (const Ring& hole : shape.holes) groundArea -= std::fabs(twiceSignedArea(hole));
    double sum = 0;
    std::set<std::pair<double, double>> corners;
    for (const Ring& r : shape.holes)
        for (Point p : r) corners.insert({p.x, p.y});
    for (Point p : shape.outer) corners.insert({p.x, p.y});
    for (const Triangle& t : filled.triangles) {
        const double area = std::fabs(cross(t.a, t.b, t.c));
        EXPECT_GT(area, 0) << "zero-area triangle";
        sum += area;
        for (Point p : {t.a, t.b, t.c}) EXPECT_TRUE(corners.count({p.x, p.y})) << "a corner not on the outline";
        const Point centroid{(t.a.x + t.b.x + t.c.x) / 3, (t.a.y + t.b.y + t.c.y) / 3};
        EXPECT_TRUE(insideGround(shape, centroid)) << "triangle outside the ground at " << centroid.x << ", " << centroid.y;
    }
    EXPECT_NEAR(sum, groundArea, 1e-9 * groundArea);
    for (std::size_t i = 0; i < filled.triangles.size(); ++i)
        for (std::size_t j = i + 1; j < filled.triangles.size(); ++j)
            ASSERT_FALSE(interiorsOverlap(filled.triangles[i], filled.triangles[j])) << "triangles " << i << " and " << j;
}

// The same for a shape filled the usual way, and for one with holes, by
// the sweep alone and by bridges alone (the usual way is the sweep, and
// bridges where it cannot go on).
void expectGoodFilling(const Shape& shape, std::size_t pointCount) {
    if (shape.holes.empty()) {
        expectGoodFillingBy(shape, pointCount, HoleFilling::SweepOrBridges);
        return;
    }
    for (HoleFilling method : {HoleFilling::SweepOnly, HoleFilling::BridgesOnly}) {
        SCOPED_TRACE(method == HoleFilling::SweepOnly ? "by the sweep alone" : "by bridges alone");
        expectGoodFillingBy(shape, pointCount, method);
    }
}

Ring box(double left, double top, double right, double bottom) {
    return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

// A star of n points with radii varied by a fixed pattern: many reflex corners.
Ring star(int n, double cx, double cy) {
    Ring ring;
    for (int k = 0; k < n; ++k) {
        // Even points get a radius of 180 to 240 and odd ones 100 to 160, so spikes and notches
        // alternate. Point 0 lies at 180, and point 1 at 100 + 60 * 4 / 10 = 124.
        const double radius = 100 + 60 * ((k * 37) % 11) / 10.0 + (k % 2 ? 0 : 80);
        const double angle = 2 * M_PI * k / n;
        ring.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
    }
    return ring;
}

struct FillCase {
    const char* name;
    Shape shape;
};

std::size_t pointsOf(const Shape& s) {
    std::size_t n = s.outer.size();
    for (const Ring& h : s.holes) n += h.size();
    return n;
}

}  // namespace

TEST(Fill, CoversTheGroundExactlyInBothWindings) {
    const std::vector<FillCase> cases = {
        {"convex hexagon", {{{0, 0}, {40, -10}, {80, 0}, {90, 40}, {40, 70}, {-10, 40}}, {}, ""}},
        {"concave L", {{{0, 0}, {100, 0}, {100, 30}, {30, 30}, {30, 100}, {0, 100}}, {}, ""}},
        {"comb", {{{0, 0}, {10, 0}, {10, 50}, {20, 50}, {20, 0}, {30, 0}, {30, 50}, {40, 50}, {40, 0}, {50, 0}, {50, 80}, {0, 80}}, {}, ""}},
        {"collinear points on every side",
         {{{0, 0}, {50, 0}, {100, 0}, {100, 50}, {100, 100}, {50, 100}, {0, 100}, {0, 50}}, {}, ""}},
        {"collinear run into a reflex corner", {{{0, 0}, {30, 0}, {60, 0}, {90, 0}, {90, 90}, {45, 20}, {0, 90}}, {}, ""}},
        {"star of 60 points", {star(60, 0, 0), {}, ""}},
        {"square with one hole", {box(0, 0, 100, 100), {box(30, 30, 60, 60)}, ""}},
        {"square with two holes side by side", {box(0, 0, 200, 100), {box(20, 20, 80, 80), box(120, 20, 180, 80)}, ""}},
        {"two holes, one hiding the other from the right",
         {box(0, 0, 300, 100), {box(20, 40, 60, 60), box(100, 10, 140, 90)}, ""}},
        {"star with a hole", {star(40, 0, 0), {{{-30, -30}, {30, -30}, {40, 0}, {30, 30}, {-30, 30}}}, ""}},
        {"tunnel through a hill",
         {{{0, 200}, {0, 100}, {100, 20}, {200, 0}, {300, 30}, {400, 100}, {400, 200}},
          {{{80, 150}, {150, 110}, {250, 110}, {320, 150}, {250, 170}, {150, 170}}},
          ""}},
    };
    // Each shape is tried as written and with all its rings reversed. box winds outlines and holes
    // the same way, so fillShape cannot count on holes running against the outline.
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t n = pointsOf(c.shape);
        expectGoodFilling(c.shape, n);
        Shape flipped = c.shape;
        flipped.outer = reversed(flipped.outer);
        for (Ring& h : flipped.holes) h = reversed(h);
        SCOPED_TRACE("reversed winding");
        expectGoodFilling(flipped, n);
    }
}

TEST(Fill, RefusesUnusableOutlines) {
    struct Bad {
        const char* name;
        Shape shape;
        const char* message;
    };
    // An empty message marks a case that must succeed: there, dropping the repeated points,
    // including the closing one, leaves a single triangle. The other messages are fragments, so
    // the rest of the wording may change.
    const std::vector<Bad> cases = {
        {"two points", {{{0, 0}, {10, 0}}, {}, ""}, "too few points"},
        {"three points after repeats go", {{{0, 0}, {0, 0}, {10, 0}, {10, 10}, {0, 0}}, {}, ""}, ""},
        {"all on one line", {{{0, 0}, {10, 0}, {20, 0}, {30, 0}}, {}, ""}, "no area"},
        {"bow tie", {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}, {}, ""}, "crosses itself"},
        {"spike folding back", {{{0, 0}, {10, 0}, {10, 10}, {10, 5}, {0, 10}}, {}, ""}, "crosses itself"},
        {"touching itself at a point", {{{0, 0}, {20, 0}, {10, 10}, {20, 20}, {0, 20}, {10, 10}}, {}, ""}, "crosses itself"},
        {"hole outside", {box(0, 0, 10, 10), {box(20, 20, 30, 30)}, ""}, "outside"},
        {"hole touching the outline", {box(0, 0, 100, 100), {box(0, 30, 50, 60)}, ""}, "touches"},
        {"holes crossing", {box(0, 0, 100, 100), {box(10, 10, 50, 50), box(40, 40, 80, 80)}, ""}, "touches"},
        {"hole inside a hole", {box(0, 0, 100, 100), {box(10, 10, 90, 90), box(40, 40, 60, 60)}, ""}, "inside hole"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        const FillOutcome filled = fillShape(c.shape);
        if (std::string(c.message).empty()) {
            EXPECT_EQ(filled.error, "");
            EXPECT_EQ(filled.triangles.size(), 1u);
        } else {
            EXPECT_NE(filled.error.find(c.message), std::string::npos) << filled.error;
            EXPECT_TRUE(filled.triangles.empty());
        }
    }
}

TEST(Fill, RingsShownApartAreStillCheckedForNestingAndFractions) {
    // A caller that has shown the rings apart spares the touching check,
    // nothing else: holes are still placed, and rings in fractions (which
    // the filler may round onto another grid than the caller's) are checked.
    const Shape good{box(0, 0, 100, 100), {box(10, 10, 40, 40), box(60, 60, 90, 90)}, ""};
    const FillOutcome trusted = fillShape(good, KnownRings::LieApart), checked = fillShape(good);
    ASSERT_EQ(trusted.error, "");
    ASSERT_EQ(trusted.triangles.size(), checked.triangles.size());
    for (std::size_t i = 0; i < checked.triangles.size(); ++i) {
        const Triangle &t = trusted.triangles[i], &u = checked.triangles[i];
        EXPECT_TRUE(t.a.x == u.a.x && t.a.y == u.a.y && t.b.x == u.b.x && t.b.y == u.b.y && t.c.x == u.c.x &&
                    t.c.y == u.c.y);
    }
    const struct {
        const char* name;
        Shape shape;
        const char* message;
    } cases[] = {
        {"hole outside", {box(0, 0, 10, 10), {box(20, 20, 30, 30)}, ""}, "outside"},
        {"hole inside a hole", {box(0, 0, 100, 100), {box(10, 10, 90, 90), box(40, 40, 60, 60)}, ""}, "inside hole"},
        {"fractions touching", {box(0, 0, 100.5, 100), {box(0, 30, 50.5, 60)}, ""}, "touches"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FillOutcome filled = fillShape(c.shape, KnownRings::LieApart);
        EXPECT_NE(filled.error.find(c.message), std::string::npos) << filled.error;
    }
}

TEST(Fill, ManyHolesShareBridgeCorners) {
    // Holes in rows at the same heights bridge to the same corners, so later
    // bridges must pick the right one of a corner's two occurrences.
    Shape shape{{{0, 0}, {400, 0}, {400, 300}, {0, 300}}, {}, ""};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) {
            // Odd rows shift right by 20. The holes reach at most x = 360 and y = 260, inside the
            // 400 by 300 outline, and the spacing of 90 keeps these 40 by 50 triangles apart.
            // Twelve holes make 40 points and so 62 triangles.
            const double x = 30 + column * 90 + (row % 2) * 20, y = 30 + row * 90;
            shape.holes.push_back({{x, y}, {x + 40, y + 20}, {x + 10, y + 50}});
        }
    expectGoodFilling(shape, pointsOf(shape));
}

// A box holding a grid of holes, hole(x, y, column, row) in each cell of 40.
template <typename Hole>
Shape boxOfHoles(int columns, int rows, Hole hole) {
    const double width = columns * 40.0 + 20, height = rows * 40.0 + 20;
    Shape shape{box(0, 0, width, height), {}, ""};
    for (int column = 0; column < columns; ++column)
        for (int row = 0; row < rows; ++row) shape.holes.push_back(hole(10 + column * 40.0, 10 + row * 40.0, column, row));
    return shape;
}

TEST(Fill, ManyHolesFarApartJoinWithoutCrossing) {
    // Enough holes that the bridges are searched among cells: rays from
    // the holes run exactly through other holes' corners and along their
    // edges, pass between them to the far outline, or meet a far edge whose
    // end other holes hide.
    std::vector<FillCase> cases = {
        {"squares in rows and columns",
         boxOfHoles(12, 6, [](double x, double y, int, int) { return box(x, y, x + 20, y + 20); })},
        {"diamonds staggered by row", boxOfHoles(10, 7,
                                                 [](double x, double y, int, int row) {
                                                     const double dx = (row % 2) * 15;
                                                     return Ring{{x + dx + 10, y}, {x + dx, y + 10}, {x + dx + 10, y + 20},
                                                                 {x + dx + 20, y + 10}};
                                                 })},
        {"octagons at varied heights", boxOfHoles(14, 4,
                                                  [](double x, double y, int column, int) {
                                                      Ring ring;
                                                      const double cy = y + 10 + ((column * 7) % 5) * 3;
                                                      for (int k = 0; k < 8; ++k)
                                                          ring.push_back({std::round(x + 12 + 11 * std::cos(k * M_PI / 4)),
                                                                          std::round(cy + 11 * std::sin(k * M_PI / 4))});
                                                      return ring;
                                                  })},
        {"slanted bars hiding a tall one", boxOfHoles(8, 9,
                                                      [](double x, double y, int column, int row) {
                                                          if (column == 7)
                                                              return row == 0 ? box(x, 15, x + 10, 345) : box(x + 12, y, x + 16, y + 4);
                                                          const double s = 3 + (row * 5 + column) % 7;
                                                          return Ring{{x, y + s}, {x + 28, y}, {x + 28, y + 3}, {x, y + s + 3}};
                                                      })},
    };
    // A box with a corner every 6 units along its sides, so that a near
    // corner is found for most holes, and one whose nearest corner lies
    // behind the bridge of a hole joined before it.
    Shape sides{{}, {{{34, 48}, {28, 50}, {28, 46}}, {{9, 29}, {8, 30}, {7, 29}, {8, 28}},
                     {{7, 17}, {5, 19}, {3, 17}, {5, 15}}, {{52, 56}, {46, 57}, {46, 53}}},
                ""};
    for (int x = 0; x < 60; x += 6) sides.outer.push_back({double(x), 0});
    for (int y = 0; y < 60; y += 6) sides.outer.push_back({60, double(y)});
    for (int x = 60; x > 0; x -= 6) sides.outer.push_back({double(x), 60});
    for (int y = 60; y > 0; y -= 6) sides.outer.push_back({0, double(y)});
    cases.push_back({"a near corner behind a bridge", sides});
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectGoodFilling(c.shape, pointsOf(c.shape));
    }
}

TEST(Fill, LargeBumpyGroundStaysExact) {
    // Terrain as level makers draw it: a long bumpy top over a flat bottom,
    // with integer coordinates as in the text format.
    Ring ground;
    const int bumps = 400;
    // The top stays between y = 60 and y = 172, well clear of the bottom at 400, so the outline
    // cannot cross itself. With the two bottom corners there are 403 points and 401 triangles.
    for (int k = 0; k <= bumps; ++k) ground.push_back({k * 10.0, 100.0 + ((k * 7919) % 13) * 6.0 - (k % 3) * 20.0});
    ground.push_back({bumps * 10.0, 400});
    ground.push_back({0, 400});
    expectGoodFilling({ground, {}, ""}, ground.size());
}

namespace {

// atan2 of the cross and dot products gives the angle at a corner from 0 to 180 degrees, obtuse
// ones included, without normalising the sides.
double smallestAngleDegrees(const Triangle& t) {
    auto corner = [](Point o, Point u, Point v) {
        const double ux = u.x - o.x, uy = u.y - o.y, vx = v.x - o.x, vy = v.y - o.y;
        return std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy) * 180 / M_PI;
    };
    return std::min({corner(t.a, t.b, t.c), corner(t.b, t.c, t.a), corner(t.c, t.a, t.b)});
}

}  // namespace

TEST(Fill, BandsOfGroundBecomeStripsNotFans) {
    // A band with many points along its top and bottom: plain ear clipping
    // fans it out from a few corners into slivers the game draws as a mesh
    // of long red lines; the filled band must be a strip of sturdy triangles.
    Ring band;
    for (int k = 0; k <= 40; ++k) band.push_back({k * 50.0, 100.0 + (k % 2) * 5});
    // The bottom runs backwards so that the ring goes round the band instead of crossing it.
    for (int k = 40; k >= 0; --k) band.push_back({k * 50.0, 160.0});
    const Shape shape{band, {}, ""};
    expectGoodFilling(shape, band.size());
    const FillOutcome filled = fillShape(shape);
    // A strip triangle with legs of 50 and 60 has a smallest angle of about 40 degrees. A sliver
    // 60 high and 2000 long has less than 2, so 20 parts the two clearly.
    for (const Triangle& t : filled.triangles) EXPECT_GT(smallestAngleDegrees(t), 20) << t.a.x << "," << t.a.y;
}

namespace {

// The shape turned a quarter (x and y swapped) or mirrored: the sweep runs
// from left to right, bottom to top, so each meets its corners in another
// order and from another side.
enum class Turn { None, MirrorX, MirrorY, SwapXY };

Shape turned(const Shape& shape, Turn turn) {
    auto move = [turn](Ring ring) {
        for (Point& p : ring) {
            if (turn == Turn::MirrorX) p.x = -p.x;
            if (turn == Turn::MirrorY) p.y = -p.y;
            if (turn == Turn::SwapXY) std::swap(p.x, p.y);
        }
        return ring;
    };
    Shape out{move(shape.outer), {}, ""};
    for (const Ring& hole : shape.holes) out.holes.push_back(move(hole));
    return out;
}

const Turn everyTurn[] = {Turn::None, Turn::MirrorX, Turn::MirrorY, Turn::SwapXY};

}  // namespace

TEST(Fill, HolesAreFilledWhereverTheyLie) {
    // Layouts where the sweep meets several corners on one vertical line,
    // holes beginning or ending next to the outline, and outlines that
    // themselves open and close pieces (notches).
    Ring rightNotch{{0, 0}, {100, 0}, {100, 20}, {30, 20}, {30, 40}, {100, 40}, {100, 60}, {0, 60}};
    Ring leftNotch{{0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 40}, {70, 40}, {70, 20}, {0, 20}};
    Ring comb;
    for (int t = 0; t < 4; ++t)
        for (Point p : {Point{t * 30.0, 0}, Point{t * 30.0 + 20, 0}, Point{t * 30.0 + 20, 80}, Point{t * 30.0 + 30, 80}})
            comb.push_back(p);
    comb.push_back({120, 100});
    comb.push_back({0, 100});
    const std::vector<FillCase> cases = {
        {"holes a unit from the outline's sides and corner",
         {box(0, 0, 100, 100), {box(1, 1, 10, 10), {{1, 50}, {20, 40}, {20, 60}}, {{99, 50}, {80, 55}, {80, 45}}}, ""}},
        {"boxes side by side at one height",
         {box(0, 0, 100, 40), {box(10, 10, 30, 30), box(40, 10, 60, 30), box(70, 10, 90, 30)}, ""}},
        {"a column of boxes on one vertical line", {box(0, 0, 40, 130), {box(10, 10, 30, 30), box(10, 50, 30, 70), box(10, 90, 30, 120)}, ""}},
        {"diamonds whose tips share a height and a vertical line with others",
         {box(0, 0, 100, 100),
          {{{10, 50}, {20, 40}, {30, 50}, {20, 60}}, {{30, 20}, {40, 10}, {50, 20}, {40, 30}}, {{50, 50}, {60, 40}, {70, 50}, {60, 60}},
           {{30, 80}, {40, 70}, {50, 80}, {40, 90}}},
          ""}},
        {"a hole beginning on the line of another's vertical side",
         {box(0, 0, 100, 100), {box(10, 10, 30, 30), {{30, 50}, {50, 40}, {50, 60}}, {{50, 80}, {30, 90}, {30, 70}}}, ""}},
        {"outline corners on the lines of the holes' ends",
         {{{0, 0}, {10, 0}, {20, -10}, {30, 0}, {100, 0}, {100, 100}, {30, 100}, {20, 110}, {10, 100}, {0, 100}},
          {box(10, 10, 30, 30), box(10, 70, 30, 90)},
          ""}},
        {"a notch opening to the side, holes in its arms", {rightNotch, {box(10, 5, 90, 15), box(10, 45, 90, 55), box(5, 25, 25, 35)}, ""}},
        {"a notch opening to the other side", {leftNotch, {box(10, 5, 60, 15), box(10, 45, 60, 55), box(80, 10, 90, 50)}, ""}},
        {"a hole in every tooth of a comb",
         {comb, {box(5, 10, 15, 70), box(35, 10, 45, 70), {{65, 10}, {75, 40}, {65, 70}}, {{105, 10}, {105, 70}, {95, 40}}, box(5, 85, 115, 95)}, ""}},
    };
    for (const FillCase& c : cases)
        for (Turn turn : everyTurn) {
            SCOPED_TRACE(std::string(c.name) + ", turned " + std::to_string(static_cast<int>(turn)));
            expectGoodFilling(turned(c.shape, turn), pointsOf(c.shape));
        }
}

namespace {

// A box of cells, most of them holding a hole: a square, a notched square
// or a star of 3 to 16 points of random radii, in either winding.
Shape randomHoles(std::mt19937& random) {
    const int columns = 1 + random() % 6, rows = 1 + random() % 4;
    Shape shape{box(0, 0, columns * 40.0, rows * 40.0), {}, ""};
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) {
            if (random() % 4 == 0) continue;
            const double x = c * 40, y = r * 40;
            Ring hole;
            switch (random() % 3) {
                case 0:
                    hole = box(x + 5, y + 5, x + 35, y + 35);
                    break;
                case 1:
                    hole = {{x + 5, y + 5},   {x + 35, y + 5},  {x + 35, y + 15}, {x + 15, y + 15}, {x + 15, y + 25}, {x + 35, y + 25},
                            {x + 35, y + 35}, {x + 5, y + 35},  {x + 5, y + 28},  {x + 12, y + 20}, {x + 5, y + 12}};
                    break;
                default:
                    for (int k = 0, n = 3 + random() % 14; k < n; ++k) {
                        const double angle = 2 * M_PI * k / n, radius = 4 + random() % 15;
                        const Point p{std::round(x + 20 + radius * std::cos(angle)), std::round(y + 20 + radius * std::sin(angle))};
                        if (hole.empty() || hole.back().x != p.x || hole.back().y != p.y) hole.push_back(p);
                    }
                    if (hole.back().x == hole.front().x && hole.back().y == hole.front().y) hole.pop_back();
            }
            if (random() % 2) hole = reversed(hole);
            shape.holes.push_back(hole);
        }
    return shape;
}

}  // namespace

TEST(Fill, RandomLayoutsOfHolesAreFilled) {
    std::mt19937 random(11);
    for (int round = 0; round < 80; ++round) {
        const Shape shape = turned(randomHoles(random), everyTurn[round % 4]);
        SCOPED_TRACE("round " + std::to_string(round));
        expectGoodFilling(shape, pointsOf(shape));
    }
}

namespace {

// Does d lie inside the circle through a, b, c (counter-clockwise), by more
// than rounding could hide? Whole coordinates, exact.
bool clearlyInsideCircle(Point a, Point b, Point c, Point d) {
    using Wide = __int128;
    const Wide adx = a.x - d.x, ady = a.y - d.y, bdx = b.x - d.x, bdy = b.y - d.y, cdx = c.x - d.x, cdy = c.y - d.y;
    const Wide alift = adx * adx + ady * ady, blift = bdx * bdx + bdy * bdy, clift = cdx * cdx + cdy * cdy;
    const Wide det = alift * (bdx * cdy - cdx * bdy) + blift * (cdx * ady - adx * cdy) + clift * (adx * bdy - bdx * ady);
    const double size = static_cast<double>(alift) * (std::fabs(double(bdx * cdy)) + std::fabs(double(cdx * bdy))) +
                        static_cast<double>(blift) * (std::fabs(double(cdx * ady)) + std::fabs(double(adx * cdy))) +
                        static_cast<double>(clift) * (std::fabs(double(adx * bdy)) + std::fabs(double(bdx * ady)));
    return static_cast<double>(det) > 1e-6 * size;
}

}  // namespace

TEST(Fill, TheSweepsFillingIsFlippedEverywhere) {
    // Every edge between two of the sweep's triangles that could be flipped
    // is Delaunay (the filling with the largest smallest angles): an edge
    // the flips cannot see across, for want of its neighbour, leaves the
    // sweep's fans of slivers standing.
    std::mt19937 random(5);
    for (int round = 0; round < 40; ++round) {
        const Shape shape = turned(randomHoles(random), everyTurn[round % 4]);
        const FillOutcome filled = fillShape(shape, KnownRings::Unchecked, HoleFilling::SweepOnly);
        ASSERT_EQ(filled.error, "");
        std::map<std::pair<std::pair<double, double>, std::pair<double, double>>, std::vector<Point>> across;
        for (const Triangle& t : filled.triangles) {
            const Point corners[3] = {t.a, t.b, t.c};
            for (int k = 0; k < 3; ++k) {
                const Point u = corners[k], v = corners[(k + 1) % 3], w = corners[(k + 2) % 3];
                const std::pair<double, double> p{u.x, u.y}, q{v.x, v.y};
                across[p < q ? std::pair{p, q} : std::pair{q, p}].push_back(w);
            }
        }
        for (const auto& [edge, opposite] : across) {
            if (opposite.size() != 2) continue;
            const Point u{edge.first.first, edge.first.second}, v{edge.second.first, edge.second.second};
            const Point c = opposite[0], d = opposite[1];
            if (cross(c, d, u) * cross(c, d, v) >= 0) continue;  // not a convex quad: cannot be flipped
            const bool turnsLeft = cross(u, v, c) > 0;
            EXPECT_FALSE(clearlyInsideCircle(turnsLeft ? u : v, turnsLeft ? v : u, c, d))
                << "round " << round << ": edge " << u.x << "," << u.y << " - " << v.x << "," << v.y;
        }
    }
}

namespace {

using Wide = __int128;

// Twice the area in exact integers, for shapes of whole coordinates.
Wide exactTwiceArea(const Ring& ring) {
    Wide sum = 0;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        sum += Wide(static_cast<std::int64_t>(ring[j].x)) * static_cast<std::int64_t>(ring[i].y) -
               Wide(static_cast<std::int64_t>(ring[i].x)) * static_cast<std::int64_t>(ring[j].y);
    return sum < 0 ? -sum : sum;
}

Wide exactTwiceArea(const Triangle& t) { return exactTwiceArea(Ring{t.a, t.b, t.c}); }

}  // namespace

TEST(Fill, ExactAtTheEndsOfThe32BitRange) {
    // Near 2^31 products of coordinates need 62 bits and more: in doubles a
    // tiny hole or a thin corner vanishes into rounding.
    const double lo = -2147483648.0, hi = 2147483647.0;
    const std::vector<FillCase> cases = {
        {"small hole near a corner of a huge outline",
         {{{0, -194}, {-1583243008, -1583260060}, {-2120155136, 111214592}, {0, 0}},
          {{{-1583242847, -1583242839}, {-1583242831, -1583242847}, {-1583242845, -1583242847}}},
          ""}},
        {"triangle of doubled area one", {{{0, 0}, {hi, hi - 1}, {hi - 1, hi - 2}}, {}, ""}},
        {"full-range square with a hole by one corner",
         {box(lo, lo, hi, hi), {{{hi - 10, hi - 10}, {hi - 3, hi - 9}, {hi - 4, hi - 2}}}, ""}},
        {"thin sliver along the diagonal", {{{lo, lo}, {hi, hi}, {hi - 1, hi}, {0, 1}}, {}, ""}},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FillOutcome filled = fillShape(c.shape);
        ASSERT_EQ(filled.error, "");
        EXPECT_EQ(filled.triangles.size(), pointsOf(c.shape) - 2 + 2 * c.shape.holes.size());
        Wide ground = exactTwiceArea(c.shape.outer), covered = 0;
        for (const Ring& hole : c.shape.holes) ground -= exactTwiceArea(hole);
        for (const Triangle& t : filled.triangles) {
            EXPECT_GT(exactTwiceArea(t), 0) << "zero-area triangle";
            covered += exactTwiceArea(t);
        }
        EXPECT_TRUE(covered == ground) << "the triangles do not cover exactly the ground";
    }
}

TEST(Fill, CountsTheTrianglesItWillMakeWithoutFilling) {
    const Ring square = box(0, 0, 10, 10);
    const struct {
        const char* name;
        Shape shape;
        std::size_t triangles;
    } cases[] = {
        {"square", {square, {}, ""}, 2},
        {"repeats in a row and a closing repeat", {{{0, 0}, {0, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}, {0, 0}}, {}, ""}, 2},
        {"two holes", {box(0, 0, 100, 100), {box(10, 10, 20, 20), {{40, 40}, {50, 40}, {45, 50}}}, ""}, 2 + 4 + 2 + 3 + 2},
        {"too few points", {{{0, 0}, {1, 1}}, {}, ""}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trianglesNeeded(c.shape), c.triangles);
        const FillOutcome filled = fillShape(c.shape);
        if (filled.error.empty()) {
            EXPECT_EQ(filled.triangles.size(), c.triangles);
        }
    }
}

TEST(Fill, CrowdedLongEdgesAreCheckedAsStrictlyAsAnyOthers) {
    // A star of long thin spikes: its edges crowd every cell they pass, so
    // they are checked by a sweep across the shape; faults must still be
    // found and named, wherever they lie.
    auto spikes = [](int points) {
        Ring ring;
        for (int k = 0; k < points; ++k) {
            const double radius = k % 2 ? 40000 : 100000;
            ring.push_back({std::round(radius * std::cos(2 * M_PI * k / points)),
                            std::round(radius * std::sin(2 * M_PI * k / points))});
        }
        return ring;
    };
    const Ring star = spikes(600);
    expectGoodFilling({star, {}, ""}, star.size());

    Ring crossing = star;
    crossing[100] = {crossing[104].x, crossing[104].y + 1000};  // a tip across the next spike
    Ring sharedTip = star;
    sharedTip[100] = sharedTip[102];  // two spikes end in one point
    Ring tipOnEdge = star;  // a tip exactly on the middle of another spike's edge
    const Point a = star[102];
    tipOnEdge[103] = {a.x + 2 * std::round((star[103].x - a.x) / 2), a.y + 2 * std::round((star[103].y - a.y) / 2)};
    tipOnEdge[100] = {(a.x + tipOnEdge[103].x) / 2, (a.y + tipOnEdge[103].y) / 2};
    const Ring withHoleTouching = star;
    const std::vector<std::pair<const char*, Shape>> faults = {
        {"tip across the next spike", {crossing, {}, ""}},
        {"two tips in one point", {sharedTip, {}, ""}},
        {"tip on another spike's edge", {tipOnEdge, {}, ""}},
        {"hole touching the outline at a corner",
         {withHoleTouching, {{star[1], {star[1].x - 500, star[1].y - 300}, {star[1].x - 500, star[1].y + 300}}}, ""}},
    };
    for (const auto& [name, shape] : faults) {
        SCOPED_TRACE(name);
        const FillOutcome filled = fillShape(shape);
        EXPECT_TRUE(filled.error.find("crosses itself") != std::string::npos ||
                    filled.error.find("touches") != std::string::npos)
            << filled.error;
    }
}

namespace {

// Closed segments a-b and c-d share a point (whole coordinates, exact).
bool closedSegmentsTouch(Point a, Point b, Point c, Point d) {
    auto side = [](Point p, Point q, Point r) {
        const double v = cross(p, q, r);
        return (v > 0) - (v < 0);
    };
    auto within = [](Point p, Point q, Point r) {
        return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
               r.y <= std::max(p.y, q.y);
    };
    const int s1 = side(a, b, c), s2 = side(a, b, d), s3 = side(c, d, a), s4 = side(c, d, b);
    if (s1 * s2 < 0 && s3 * s4 < 0) return true;
    return (s1 == 0 && within(a, b, c)) || (s2 == 0 && within(a, b, d)) || (s3 == 0 && within(c, d, a)) ||
           (s4 == 0 && within(c, d, b));
}

// Every pair of edges compared: edges that follow each other may share only
// their common point, all others nothing.
bool touchesAnywhere(const std::vector<Ring>& rings) {
    struct E {
        std::size_t ring, index;
        Point a, b;
    };
    std::vector<E> edges;
    for (std::size_t r = 0; r < rings.size(); ++r)
        for (std::size_t i = 0; i < rings[r].size(); ++i) edges.push_back({r, i, rings[r][i], rings[r][(i + 1) % rings[r].size()]});
    for (std::size_t i = 0; i < edges.size(); ++i)
        for (std::size_t j = i + 1; j < edges.size(); ++j) {
            const E &e = edges[i], &f = edges[j];
            const std::size_t n = rings[e.ring].size();
            const bool eThenF = e.ring == f.ring && (e.index + 1) % n == f.index;
            const bool fThenE = e.ring == f.ring && (f.index + 1) % n == e.index;
            if (eThenF || fThenE) {
                // Sharing the corner is fine; folding back along the other edge is not.
                const Point corner = eThenF ? e.b : e.a, eFar = eThenF ? e.a : e.b, fFar = eThenF ? f.b : f.a;
                const double ux = eFar.x - corner.x, uy = eFar.y - corner.y, vx = fFar.x - corner.x, vy = fFar.y - corner.y;
                if (ux * vy - uy * vx == 0 && ux * vx + uy * vy > 0) return true;
                continue;
            }
            if (closedSegmentsTouch(e.a, e.b, f.a, f.b)) return true;
        }
    return false;
}

Ring randomRing(std::mt19937& random, int size, int span, double left, double top) {
    std::uniform_int_distribution<int> coordinate(0, span);
    Ring ring;
    for (int k = 0; k < size; ++k) {
        const Point p{left + coordinate(random), top + coordinate(random)};
        if (ring.empty() || ring.back().x != p.x || ring.back().y != p.y) ring.push_back(p);
    }
    while (ring.size() > 1 && ring.front().x == ring.back().x && ring.front().y == ring.back().y) ring.pop_back();
    return ring;
}

}  // namespace

TEST(Fill, AgreesWithAPairByPairCheckOnRandomOutlines) {
    // Small outlines on a coarse grid, with and without a hole: crossings,
    // touches, points on edges, repeated points and overlapping collinear
    // edges come up all the time. Whatever the sweep and the cells decide
    // must be what comparing every pair of edges decides, and every outline
    // they pass must be filled exactly.
    std::mt19937 random(17);
    int filled = 0, refused = 0;
    for (int round = 0; round < 20000; ++round) {
        Shape shape;
        shape.outer = randomRing(random, 4 + round % 9, 8, 0, 0);
        if (round % 3 == 0) shape.holes.push_back(randomRing(random, 3 + round % 4, 3, 2, 2));
        std::vector<Ring> rings{shape.outer};
        rings.insert(rings.end(), shape.holes.begin(), shape.holes.end());
        bool usable = true;
        for (const Ring& r : rings) usable = usable && r.size() >= 3 && twiceSignedArea(r) != 0;
        if (!usable) continue;
        SCOPED_TRACE("round " + std::to_string(round));
        const FillOutcome outcome = fillShape(shape);
        if (touchesAnywhere(rings)) {
            ++refused;
            EXPECT_TRUE(outcome.error.find("crosses itself") != std::string::npos ||
                        outcome.error.find("touches") != std::string::npos)
                << "a touching outline was taken: '" << outcome.error << "'";
            continue;
        }
        if (!outcome.error.empty()) {
            EXPECT_TRUE(outcome.error.find("outside") != std::string::npos) << outcome.error;
            continue;
        }
        ++filled;
        Wide ground = exactTwiceArea(shape.outer), covered = 0;
        for (const Ring& hole : shape.holes) ground -= exactTwiceArea(hole);
        for (const Triangle& t : outcome.triangles) {
            EXPECT_GT(exactTwiceArea(t), 0) << "zero-area triangle";
            covered += exactTwiceArea(t);
        }
        EXPECT_TRUE(covered == ground) << "the triangles do not cover exactly the ground";
        EXPECT_EQ(outcome.triangles.size(), pointsOf(shape) - 2 + 2 * shape.holes.size());
    }
    // Both kinds must have come up often enough to mean something.
    EXPECT_GT(filled, 500);
    EXPECT_GT(refused, 5000);
}
