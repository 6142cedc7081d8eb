// The line drawer visits only the part of a long line near the window, yet
// must plot exactly what walking the whole line one unit at a time plots.
// The reference below is that walk, written out literally.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <vector>

#include "display/line_stepper.h"

namespace {

struct Pixel {
    int x, y;
    bool operator==(const Pixel& o) const { return x == o.x && y == o.y; }
};

// World pixel to window pixel, or nothing outside the window.
bool toWindow(std::int32_t x, std::int32_t y, Vec2 view, Pixel& out) {
    const double dx = x - view.x, dy = y - view.y;
    if (!(dx > -513.0 && dx < 512.0 && dy > -385.0 && dy < 384.0)) return false;
    out = {static_cast<int>(dx) + 512, static_cast<int>(dy) + 384};
    return true;
}

// The full one-unit walk; test lines keep every value within int32.
std::vector<Pixel> literalWalk(double x1, double y1, double x2, double y2, Vec2 view) {
    std::vector<Pixel> pixels;
    auto plot = [&](double x, double y) {
        Pixel p;
        if (toWindow(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), view, p)) pixels.push_back(p);
    };
    const int dx = std::abs(static_cast<int>(x2 - x1));
    const int dy = std::abs(static_cast<int>(y2 - y1));
    if (dx > dy) {
        if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
        const double slope = (y2 - y1) / (x2 - x1);
        for (double x = x1, y = y1; x <= x2; y += slope, x += 1.0) plot(x, y);
    } else {
        if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
        const double slope = (x2 - x1) / (y2 - y1);
        for (double x = x1, y = y1; y <= y2; x += slope, y += 1.0) plot(x, y);
    }
    return pixels;
}

// The drawer's window pixels, each checked against the world pixel it comes
// from.
std::vector<Pixel> steppedWalk(double x1, double y1, double x2, double y2, Vec2 view) {
    std::vector<Pixel> pixels;
    linestep::stepLinePixels(x1, y1, x2, y2, view, [&](std::int32_t x, std::int32_t y, int wx, int wy) {
        Pixel fromWorld{-1, -1};
        EXPECT_TRUE(toWindow(x, y, view, fromWorld) && (fromWorld == Pixel{wx, wy}))
            << "world " << x << ", " << y << " drawn at " << wx << ", " << wy;
        pixels.push_back({wx, wy});
    });
    return pixels;
}

// Doubles uniform in [lo, hi), choices among n, and coin tosses.
struct Random {
    explicit Random(unsigned seed) : bits(seed) {}
    double uniform(double lo, double hi) { return lo + (hi - lo) * ((bits() >> 11) * 0x1.0p-53); }
    int pick(int n) { return static_cast<int>(bits() % static_cast<unsigned>(n)); }
    bool coin() { return bits() & 1; }
    double sign() { return coin() ? 1 : -1; }
    std::mt19937_64 bits;
};

struct Line {
    double x1, y1, x2, y2;
    Vec2 view;
};

std::string describe(const Line& l) {
    std::ostringstream out;
    out.precision(17);
    out << "(" << l.x1 << ", " << l.y1 << ") - (" << l.x2 << ", " << l.y2 << ") around (" << l.view.x
        << ", " << l.view.y << ")";
    return out.str();
}

// Returns how many of the lines reach the window.
int expectSamePixels(const std::vector<Line>& lines, bool requireVisible) {
    int visible = 0;
    for (const Line& l : lines) {
        SCOPED_TRACE(describe(l));
        const std::vector<Pixel> expected = literalWalk(l.x1, l.y1, l.x2, l.y2, l.view);
        if (requireVisible) {
            EXPECT_FALSE(expected.empty()) << "the case should reach the window";
        }
        EXPECT_EQ(steppedWalk(l.x1, l.y1, l.x2, l.y2, l.view), expected);
        visible += !expected.empty();
    }
    return visible;
}

// 2^-20 and 2^-43: a minor step of 1.5 * 2^-43 is an exact tie on the grid
// of the values just below 1024, so those additions round to even.
const double tieY1 = 1024.0 - std::ldexp(1.0, -20);
const double tieY2 = 1024.0 + std::ldexp(1.0, -21);

TEST(LineStepper, LongLinesPlotWhatTheFullWalkPlots) {
    expectSamePixels(
        {
            {-1e6, -3e5, 1e6, 2.7e5, {0, -15000}},                        // shallow, through the view
            {-123456.789, 0.1, 7654321.123, -33333.3, {2259476.1927, -10000.0}},
            {5.5, -2e6, -17.25, 3e6, {0, 0}},                             // steep, y-major
            {-3e6 + 0.1, 0.3, 3e6, -0.7, {0, 0}},                         // crosses zero off the grid
            {-2147483000.5, 10.25, -2146000000.25, -20.5, {-2147482800, 0}},  // near the int32 limit
            {2147482000.5, 3.25, 2147483647.0, -20.5, {2147483647.25, 0.5}},    // views beyond it
            {-2147483648.0, 0.0, -2147482000.0, 30.7, {-2147483648.75, 10.5}},
            {0, tieY1, 8388608.0, tieY2, {4194304, 1024}},                // ties on the minor axis
            {tieY1, 0, tieY2, 8388608.0, {1024, 4194304}},                // the same, y-major
            {0, 0, 3e6, 1234.5678, {1.5e6, 617}},
            {-5e6, 3.3, 12.7, -4.1, {0, 0}},                              // ends in the view
            {3.7, 2.2, 9e6, 1e5, {0, 0}},                                 // starts in the view
            {-4e6, 700.0, 4e6, 300.0, {0, 383.5}},                        // grazes the bottom row
        },
        true);
}

TEST(LineStepper, LinesMissingTheWindowPlotNothingThere) {
    expectSamePixels(
        {
            {-1e6, 1000, 1e6, 1000, {0, 0}},        // passes below the window
            {0, 0, 1e6, 1e-310, {5e5, 0}},          // subnormal slope: stays on row 0...
            {0, -1e-310, 1e6, 1e-310, {5e5, 5000}},  // ...here out of view
            {-2e6, -2e6, 2e6, 2e6, {5000, -5000}},  // diagonal past the view
        },
        false);
    EXPECT_FALSE(literalWalk(0, 0, 1e6, 1e-310, {5e5, 0}).empty());
}

// Random lines of every length from a few units to millions, at offsets from
// 0 to 10^9 with fractional coordinates, seen from a point near the line.
TEST(LineStepper, RandomLinesPlotWhatTheFullWalkPlots) {
    Random random(20240611);
    std::vector<Line> lines;
    for (int i = 0; i < 60; ++i) {
        const double length = std::pow(10.0, random.uniform(0.3, 6.4));
        const double angle = random.uniform(0.0, 6.283185307179586);
        const double offset = std::pow(10.0, random.uniform(0.0, 9.0)) * random.sign();
        const double x1 = offset + random.uniform(-1, 1), y1 = -offset * 0.5 + random.uniform(-1, 1);
        const double x2 = x1 + length * std::cos(angle), y2 = y1 + length * std::sin(angle);
        const double t = random.uniform(-0.05, 1.05);
        const Vec2 view{x1 + t * (x2 - x1) + random.uniform(-400, 400),
                        y1 + t * (y2 - y1) + random.uniform(-300, 300)};
        lines.push_back({x1, y1, x2, y2, view});
    }
    EXPECT_GE(expectSamePixels(lines, false), 40);

    // Short lines ending just inside or just outside the window's reach.
    lines.clear();
    for (int i = 0; i < 400; ++i) {
        const double x1 = random.uniform(-1e5, 1e5), y1 = random.uniform(-1e5, 1e5);
        const double length = random.uniform(0, 3000), angle = random.uniform(0.0, 6.283185307179586);
        const double x2 = x1 + length * std::cos(angle), y2 = y1 + length * std::sin(angle);
        const Vec2 end = random.coin() ? Vec2{x1, y1} : Vec2{x2, y2};
        const double side = random.coin() ? 1 : -1;
        const Vec2 view = random.coin()
                              ? Vec2{end.x + side * random.uniform(505, 520), end.y + random.uniform(-300, 300)}
                              : Vec2{end.x + random.uniform(-400, 400), end.y + side * random.uniform(377, 392)};
        lines.push_back({x1, y1, x2, y2, view});
    }
    EXPECT_GE(expectSamePixels(lines, false), 100);
}

// Lines of a level and of the vehicle around the window: inside it, crossing
// its edges and corners, or just missing them, seen from view centres that
// are whole, on the level's grid of halves, arbitrary, or a hair from a whole
// number (where the offset from the view rounds onto a whole pixel).
TEST(LineStepper, RandomLinesAroundTheWindowPlotWhatTheFullWalkPlots) {
    Random random(7031);
    auto viewCoordinate = [&](double around) {
        switch (random.pick(5)) {
            case 0: return std::round(around);
            case 1: return std::round(around * 2) / 2;
            case 2: return std::round(around) + (random.coin() ? 1e-13 : -1e-13);
            case 3: return random.sign() * 1e-300;
            default: return around;
        }
    };
    auto endpoint = [&](double centre, double half) {
        const double v = centre + random.uniform(-1.6, 1.6) * half;
        return random.coin() ? std::round(v / 1.5) * 1.5 : v;  // the level's grid, or anywhere
    };
    std::vector<Line> lines;
    for (int i = 0; i < 3000; ++i) {
        const double far = random.coin() ? random.uniform(-3e6, 3e6) : 0.0;
        const Vec2 view{viewCoordinate(far + random.uniform(-600, 600)),
                        viewCoordinate(-far + random.uniform(-600, 600))};
        const double x1 = endpoint(view.x, 512), y1 = endpoint(view.y, 384);
        // Short ones like a level's edges, and ones across the whole window.
        const double reach = random.coin() ? 60 : 2500;
        lines.push_back({x1, y1, x1 + random.uniform(-reach, reach), y1 + random.uniform(-reach, reach), view});
    }
    EXPECT_GE(expectSamePixels(lines, false), 1500);
}

// Far-off lines crossing the window (or just missing it) from both sides,
// with ends hundreds to millions of units out, at offsets up to the int32
// limit, and ends and views on whole numbers, a hair off them, on the
// level's grid or anywhere.
TEST(LineStepper, LinesFromFarOutsidePlotWhatTheFullWalkPlots) {
    Random random(29);
    auto styled = [&](double v) {
        switch (random.pick(4)) {
            case 0: return std::round(v);
            case 1: return std::round(v) + random.sign() * std::ldexp(1.0, -random.pick(45) - 8);
            case 2: return std::round(v / 1.5) * 1.5;
            default: return v;
        }
    };
    std::vector<Line> lines;
    for (int i = 0; i < 300; ++i) {
        const double limit = 2147483000.0 - 2e7;
        const double offset = std::fmin(std::pow(10.0, random.uniform(0.0, 9.4)), limit) * random.sign();
        const Vec2 view{styled(offset + random.uniform(-50, 50)), styled(random.uniform(-1, 1) * std::fabs(offset))};
        const Vec2 through{view.x + random.uniform(-600, 600), view.y + random.uniform(-450, 450)};
        const double angle = random.uniform(0.0, 6.283185307179586);
        const double before = std::pow(10.0, random.uniform(2.0, 6.7));
        const double after = std::pow(10.0, random.uniform(2.0, 6.7));
        lines.push_back({styled(through.x - before * std::cos(angle)), styled(through.y - before * std::sin(angle)),
                         styled(through.x + after * std::cos(angle)), styled(through.y + after * std::sin(angle)),
                         view});
    }
    EXPECT_GE(expectSamePixels(lines, false), 150);
}

// advance must land on what the additions one by one give: across binade
// boundaries up and down, through zero, among the subnormals, with steps that
// tie on the grid, and from start values the first step changes the binade of.
TEST(LineStepper, AdvanceGivesWhatRepeatedAdditionGives) {
    auto repeated = [](double v, double step, std::int64_t n) {
        for (std::int64_t k = 0; k < n; ++k) v += step;
        return v;
    };
    struct Case {
        double v, step;
        std::int64_t n;
    };
    const double tie = 1.5 * std::ldexp(1.0, -43);  // a tie on the grid just below 1024
    const Case cases[] = {
        {0.1, 0.3, 1000},                                   // from a lower binade than the step
        {1024.0 - std::ldexp(1.0, -20), tie, 2000000},      // ties: odd and even values, into 1024's binade
        {1024.0 - std::ldexp(1.0, -43), tie, 3},             // an odd start value
        {-1024.0 + std::ldexp(1.0, -20), -tie, 2000000},
        // Down onto 1024: the last sum, 3/8 of a grid step below it, rounds on
        // the finer grid there, not to 1024.
        {1024.0 + 10 * std::ldexp(1.0, -42), -1.375 * std::ldexp(1.0, -42), 30},
        {-1024.0 - 10 * std::ldexp(1.0, -42), 1.375 * std::ldexp(1.0, -42), 30},
        {3000.0, -0.3, 20000},                              // down through binades, through zero
        {-7.25, 0.0078125, 5000},                           // exact steps through zero
        {0.0, 1e-310, 100000},                              // subnormals, into the normals
        {-3e-308, 1e-312, 10000000},                        // through zero among the subnormals
        {5e-324, -5e-324, 3},
        {1e-300, 1e-310, 1000},                             // a step that no longer changes v
        {2147483000.25, 1.0, 10000},                        // past 2^31
        {-0.3, 1.0, 1000},                                  // the major axis through zero
        {1.0 / 3.0, 1.0, 100000},
        {1e-310, 1.0, 10},
        {-2147483000.1, 1.0 / 3.0, 3000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe({c.v, c.step, static_cast<double>(c.n), 0, {0, 0}}));
        for (std::int64_t n : {std::int64_t(0), std::int64_t(1), std::int64_t(2), c.n / 3, c.n})
            EXPECT_EQ(linestep::advance(c.v, c.step, n), repeated(c.v, c.step, n)) << n << " steps";
        if (c.step == 1.0) {
            EXPECT_EQ(linestep::advanceByOnes(c.v, c.n), repeated(c.v, 1.0, c.n));
        }
    }
    Random random(53);
    for (int i = 0; i < 300; ++i) {
        const double v = random.sign() * std::pow(2.0, random.uniform(-30, 31));
        const double step = random.sign() * std::pow(2.0, random.uniform(-40, 1));
        const auto n = static_cast<std::int64_t>(std::pow(10.0, random.uniform(0, 5.5)));
        SCOPED_TRACE(describe({v, step, static_cast<double>(n), 0, {0, 0}}));
        EXPECT_EQ(linestep::advance(v, step, n), repeated(v, step, n));
        EXPECT_EQ(linestep::advanceByOnes(v, n), repeated(v, 1.0, n));
    }
}

}  // namespace
