// The line drawer visits only the part of a long line near the window, yet
// must plot exactly what walking the whole line one unit at a time plots.
// The reference below is that walk, written out literally.

#include <gtest/gtest.h>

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
    std::mt19937_64 bits(20240611);
    auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * ((bits() >> 11) * 0x1.0p-53); };
    std::vector<Line> lines;
    for (int i = 0; i < 60; ++i) {
        const double length = std::pow(10.0, uniform(0.3, 6.4));
        const double angle = uniform(0.0, 6.283185307179586);
        const double offset = std::pow(10.0, uniform(0.0, 9.0)) * (bits() & 1 ? 1 : -1);
        const double x1 = offset + uniform(-1, 1), y1 = -offset * 0.5 + uniform(-1, 1);
        const double x2 = x1 + length * std::cos(angle), y2 = y1 + length * std::sin(angle);
        const double t = uniform(-0.05, 1.05);
        const Vec2 view{x1 + t * (x2 - x1) + uniform(-400, 400), y1 + t * (y2 - y1) + uniform(-300, 300)};
        lines.push_back({x1, y1, x2, y2, view});
    }
    EXPECT_GE(expectSamePixels(lines, false), 40);

    // Short lines ending just inside or just outside the window's reach.
    lines.clear();
    for (int i = 0; i < 400; ++i) {
        const double x1 = uniform(-1e5, 1e5), y1 = uniform(-1e5, 1e5);
        const double length = uniform(0, 3000), angle = uniform(0.0, 6.283185307179586);
        const double x2 = x1 + length * std::cos(angle), y2 = y1 + length * std::sin(angle);
        const Vec2 end = bits() & 1 ? Vec2{x1, y1} : Vec2{x2, y2};
        const double side = bits() & 1 ? 1 : -1;
        const Vec2 view = bits() & 1 ? Vec2{end.x + side * uniform(505, 520), end.y + uniform(-300, 300)}
                                     : Vec2{end.x + uniform(-400, 400), end.y + side * uniform(377, 392)};
        lines.push_back({x1, y1, x2, y2, view});
    }
    EXPECT_GE(expectSamePixels(lines, false), 100);
}

// Lines of a level and of the vehicle around the window: inside it, crossing
// its edges and corners, or just missing them, seen from view centres that
// are whole, on the level's grid of halves, arbitrary, or a hair from a whole
// number (where the offset from the view rounds onto a whole pixel).
TEST(LineStepper, RandomLinesAroundTheWindowPlotWhatTheFullWalkPlots) {
    std::mt19937_64 bits(7031);
    auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * ((bits() >> 11) * 0x1.0p-53); };
    auto pick = [&](int n) { return static_cast<int>(bits() % static_cast<unsigned>(n)); };
    auto viewCoordinate = [&](double around) {
        switch (pick(5)) {
            case 0: return std::round(around);
            case 1: return std::round(around * 2) / 2;
            case 2: return std::round(around) + (bits() & 1 ? 1e-13 : -1e-13);
            case 3: return (bits() & 1 ? 1 : -1) * 1e-300;
            default: return around;
        }
    };
    auto endpoint = [&](double centre, double half) {
        const double v = centre + uniform(-1.6, 1.6) * half;
        return bits() & 1 ? std::round(v / 1.5) * 1.5 : v;  // the level's grid, or anywhere
    };
    std::vector<Line> lines;
    for (int i = 0; i < 3000; ++i) {
        const double far = bits() & 1 ? uniform(-3e6, 3e6) : 0.0;
        const Vec2 view{viewCoordinate(far + uniform(-600, 600)), viewCoordinate(-far + uniform(-600, 600))};
        const double x1 = endpoint(view.x, 512), y1 = endpoint(view.y, 384);
        // Short ones like a level's edges, and ones across the whole window.
        const double reach = bits() & 1 ? 60 : 2500;
        lines.push_back({x1, y1, x1 + uniform(-reach, reach), y1 + uniform(-reach, reach), view});
    }
    EXPECT_GE(expectSamePixels(lines, false), 1500);
}

}  // namespace
