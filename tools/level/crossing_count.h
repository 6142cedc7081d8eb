#pragma once
// How tangled the outlines going into one polygon union are. Clipper's
// union costs time and memory for every crossing of two of its edges, and
// its result (and then the triangulation) grows with them, while the
// drawing's size does not tell them: a few thousand random points cross
// millions of times. Counting them first, up to a cap, lets the level tool
// refuse such a drawing in a fraction of a second instead of joining it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace leveltool {

// A straight edge between two points of an integer grid. Edges of one line
// (line > 0) numbered along it by `place` do not count where they cross
// within `nearby` places of each other: the edges of a stroke's outline at
// one joint cross as Clipper builds it, a few for every corner. `period` is
// the number of places of a closed line, whose numbering goes round (0: open).
struct GridSegment {
    std::int64_t ax, ay, bx, by;
    std::uint32_t line = 0;
    std::int64_t place = 0;
    std::int64_t period = 0;
};

// The most segments one horizontal line crosses (a segment holds the line
// from its top, included, to its bottom, not): Clipper sweeps its edges from
// top to bottom, and its work grows with the edges times this.
std::size_t mostSideBySide(const std::vector<GridSegment>& segments);

struct CrossingTally {
    std::size_t crossings = 0;  // counted up to just past the cap
    std::size_t pairsTested = 0;
    // Counting stopped: more crossings than the cap, or more pairs looked at
    // than the budget.
    bool overCap = false;
    bool overBudget = false;
};

// Pairs of segments that cross properly, each passing through the other's
// inside (touching ends and overlaps are not counted): the crossings a union
// of these edges must resolve.
//
// A sweep down the y axis keeps the segments whose spans hold the sweep line
// and compares each new segment with those of them near it in x, a cheap box
// test first; so the pairs looked at are at most those side by side, fewer
// than the segments times mostSideBySide (or eight times that, for segments
// spanning a few strips of x). Counting stops once the crossings pass `cap`
// or the pairs looked at pass `pairBudget`.
CrossingTally countCrossings(const std::vector<GridSegment>& segments, std::size_t cap, double pairBudget,
                             std::int64_t nearby = 0);

}  // namespace leveltool
