// The crossing count that decides whether a union is worth starting: exact on
// small cases, the same as comparing every pair on random ones (the strips of
// the sweep must neither miss a pair nor count one twice), leaving out the
// crossings at a stroke's corners, and stopping at its cap and budget.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tools/level/crossing_count.h"

namespace {

using leveltool::countCrossings;
using leveltool::CrossingTally;
using leveltool::GridSegment;

constexpr std::size_t noCap = 1u << 30;
constexpr double noBudget = 1e18;

// A regular star polygon {n/k} on a circle: n * (k - 1) crossings.
std::vector<GridSegment> star(int n, int k) {
    std::vector<GridSegment> edges;
    auto corner = [n](int i, std::int64_t& x, std::int64_t& y) {
        x = std::llround(100000 * std::cos(2 * M_PI * i / n));
        y = std::llround(100000 * std::sin(2 * M_PI * i / n));
    };
    for (int i = 0; i < n; ++i) {
        GridSegment s;
        corner(i * k % n, s.ax, s.ay);
        corner((i + 1) * k % n, s.bx, s.by);
        edges.push_back(s);
    }
    return edges;
}

TEST(CrossingCount, CountsProperCrossingsOnly) {
    struct Case {
        const char* name;
        std::vector<GridSegment> segments;
        std::size_t crossings;
    };
    std::vector<GridSegment> grid;  // 30 rows across 40 columns
    for (int i = 0; i < 30; ++i) grid.push_back({0, 10 * i + 5, 1000, 10 * i + 5});
    for (int i = 0; i < 40; ++i) grid.push_back({10 * i + 3, 0, 10 * i + 3, 1000});
    const std::vector<Case> cases = {
        {"pentagram", star(5, 2), 5},
        {"star of 101 corners, step 50", star(101, 50), 101 * 49},
        {"grid of long lines", grid, 30 * 40},
        {"sharing an end", {{0, 0, 10, 10}, {10, 10, 20, 0}}, 0},
        {"an end on the other's inside", {{0, 0, 10, 0}, {5, 0, 5, 10}}, 0},
        {"overlapping along one line", {{0, 0, 10, 0}, {5, 0, 15, 0}}, 0},
        {"crossing at a non-grid point", {{0, 0, 3, 1}, {0, 1, 3, 0}}, 1},
        {"far apart", {{0, 0, 10, 10}, {100, 0, 110, 10}}, 0},
    };
    for (const Case& c : cases) {
        const CrossingTally tally = countCrossings(c.segments, noCap, noBudget);
        EXPECT_EQ(tally.crossings, c.crossings) << c.name;
        EXPECT_FALSE(tally.overCap || tally.overBudget) << c.name;
    }
}

// Random segments, short and long, against every pair compared in turn.
TEST(CrossingCount, AgreesWithComparingEveryPair) {
    std::mt19937 random(30);
    for (const int length : {20, 300, 5000}) {
        std::uniform_int_distribution<int> at(0, 5000), step(-length, length);
        std::vector<GridSegment> segments;
        for (int i = 0; i < 1500; ++i) {
            const int x = at(random), y = at(random);
            segments.push_back({x, y, x + step(random), y + step(random)});
        }
        std::size_t crossings = 0;
        for (std::size_t i = 0; i < segments.size(); ++i)
            for (std::size_t j = i + 1; j < segments.size(); ++j)
                crossings += countCrossings({segments[i], segments[j]}, noCap, noBudget).crossings;
        SCOPED_TRACE("segments up to " + std::to_string(length) + " long");
        EXPECT_GT(crossings, 0u);
        EXPECT_EQ(countCrossings(segments, noCap, noBudget).crossings, crossings);
    }
}

// Edges of one line crossing within `nearby` places of each other do not
// count, going round where the line is closed; edges of other lines, and of
// no line, always do.
TEST(CrossingCount, CrossingsNearbyAlongOneLineDoNotCount) {
    auto pair = [](std::uint32_t line, std::int64_t place, std::uint32_t otherLine, std::int64_t otherPlace,
                   std::int64_t period) {
        return std::vector<GridSegment>{{0, 0, 10, 10, line, place, period}, {0, 10, 10, 0, otherLine, otherPlace, period}};
    };
    struct Case {
        const char* name;
        std::vector<GridSegment> segments;
        std::size_t crossings;
    };
    const std::vector<Case> cases = {
        {"two places apart", pair(1, 4, 1, 6, 0), 0},
        {"three places apart", pair(1, 4, 1, 7, 0), 1},
        {"apart the long way, near going round", pair(1, 1, 1, 19, 20), 0},
        {"near in place, on other lines", pair(1, 4, 2, 5, 0), 1},
        {"on no line", pair(0, 4, 0, 4, 0), 1},
    };
    for (const Case& c : cases) EXPECT_EQ(countCrossings(c.segments, noCap, noBudget, 2).crossings, c.crossings) << c.name;
}

TEST(CrossingCount, StopsPastItsCapOrBudget) {
    const std::vector<GridSegment> segments = star(1001, 500);  // 499,499 crossings
    const CrossingTally capped = countCrossings(segments, 1000, noBudget);
    EXPECT_TRUE(capped.overCap);
    EXPECT_EQ(capped.crossings, 1001u);
    EXPECT_LT(capped.pairsTested, 100000u) << "went on after the cap";
    // 25,000 long edges all side by side cross nowhere; counting them looks
    // at a few of their pairs, and a budget below that stops it.
    std::vector<GridSegment> comb;
    for (int i = 0; i < 25000; ++i) comb.push_back({4 * i, 0, 4 * i + 1, 1000000});
    const CrossingTally apart = countCrossings(comb, noCap, noBudget);
    EXPECT_EQ(apart.crossings, 0u);
    EXPECT_FALSE(apart.overBudget);
    EXPECT_LT(apart.pairsTested, 25000u * 1000) << "compared edges far apart in x";
    EXPECT_EQ(leveltool::mostSideBySide(comb), 25000u);
    EXPECT_TRUE(countCrossings(comb, noCap, 1000).overBudget);
}

}  // namespace
