#pragma once
// The pixels of the stepping line drawer. The drawer walks one world unit at a
// time along the longer axis, adding the slope to the other coordinate in
// double arithmetic, and plots the truncation of both. Walking a line millions
// of units long just to find the few hundred pixels that land in the window
// would take seconds, so long lines are walked in runs: stretches in which
// every double addition rounds the same way and the position after m steps is
// start + m * increment, exactly. Inside a run only the steps whose pixels can
// land in the window are visited. The pixels plotted are bit for bit those of
// the one-unit walk.

#include <cmath>
#include <cstdint>
#include <utility>

#include "display/window_size.h"
#include "physics/vec2.h"

namespace linestep {

// True when v is finite and its truncation toward zero fits a 32-bit integer,
// so converting it to int32 is defined.
inline bool fitsInt32(double v) { return v > -2147483649.0 && v < 2147483648.0; }

// The window pixel (wx, wy) of the world pixel (x, y) seen from view, or
// false outside the window. The test runs in doubles since the offset from
// the view centre may lie far beyond any int; trunc(d) lies in [-512, 511]
// exactly when -513 < d < 512, and in [-384, 383] when -385 < d < 384.
inline bool worldToWindow(std::int32_t x, std::int32_t y, Vec2 view, int& wx, int& wy) {
    const double dx = static_cast<double>(x) - view.x;
    const double dy = static_cast<double>(y) - view.y;
    if (!(dx > -(windowMiddleX + 1.0) && dx < windowWidth - windowMiddleX && dy > -(windowMiddleY + 1.0) &&
          dy < windowHeight - windowMiddleY))
        return false;
    wx = static_cast<int>(dx) + windowMiddleX;
    wy = static_cast<int>(dy) + windowMiddleY;
    return true;
}

// Over the next `steps` repetitions of v = v + step, every addition adds
// exactly `inc`; steps 0 means the next addition must be done literally.
struct Run {
    double inc;
    std::int64_t steps;
};
Run exactRun(double v, double step);

// A world pixel (x, y) can land in the window around view only if
// view - 513 < x < view + 512 on each axis; values further out are skipped.
// The wider axis's reach serves both.
constexpr double reachBelow = windowMiddleX + 2.0;  // one more than the window reach, for the truncation
constexpr double reachAbove = windowMiddleX + 1.0;

// Lines up to this many steps are walked one unit at a time, as designed.
constexpr double shortLineSteps = 4096.0;

// Indices m in [0, last] at which start + m * inc may lie in (lo, hi); a
// superset, empty when first > last.
struct IndexRange {
    std::int64_t first;
    std::int64_t last;
};
IndexRange indicesInside(double start, double inc, double lo, double hi, std::int64_t last);

// The largest m in [0, last] with start + m * inc <= end (inc > 0, start <= end,
// start + m * inc exact for every m up to last).
std::int64_t lastIndexAtMost(double start, double inc, double end, std::int64_t last);

// Walks the major axis p from p to pEnd in steps of 1.0, the minor axis q in
// steps of slope, and calls plot(trunc p, trunc q) for every step whose pixel
// can land in the window; plot then does the exact clip.
template <class PlotPQ>
void walk(double p, double q, double pEnd, double slope, double viewP, double viewQ, PlotPQ&& plot) {
    auto plotTruncated = [&](double pv, double qv) {
        if (fitsInt32(qv)) plot(static_cast<std::int32_t>(pv), static_cast<std::int32_t>(qv));
    };
    if (pEnd - p <= shortLineSteps) {
        // Over so few steps the rounding of q stays far below one unit of the
        // straight path from q to its end, so a line whose box lies outside
        // the window's reach has no pixel there.
        const double qEnd = q + (pEnd - p) * slope;
        const double qLow = q < qEnd ? q : qEnd, qHigh = q < qEnd ? qEnd : q;
        if (pEnd < viewP - reachBelow || p > viewP + reachAbove || qHigh < viewQ - reachBelow - 2.0 ||
            qLow > viewQ + reachAbove + 2.0)
            return;
        // Steps before the window's reach only advance; past it none can land.
        for (; p <= pEnd && p < viewP - reachBelow; p += 1.0) q += slope;
        const double pStop = pEnd < viewP + reachAbove ? pEnd : viewP + reachAbove;
        for (; p <= pStop; p += 1.0, q += slope) plotTruncated(p, q);
        return;
    }
    while (p <= pEnd) {
        const Run runP = exactRun(p, 1.0);
        const Run runQ = exactRun(q, slope);
        const std::int64_t n = runP.steps < runQ.steps ? runP.steps : runQ.steps;
        if (n == 0) {
            plotTruncated(p, q);
            p += 1.0;
            q += slope;
            continue;
        }
        if (!(runP.inc > 0.0)) return;  // cannot happen for coordinates that fit int32
        const std::int64_t last = lastIndexAtMost(p, runP.inc, pEnd, n - 1);
        IndexRange inP = indicesInside(p, runP.inc, viewP - reachBelow, viewP + reachAbove, last);
        const IndexRange inQ = indicesInside(q, runQ.inc, viewQ - reachBelow, viewQ + reachAbove, last);
        if (inQ.first > inP.first) inP.first = inQ.first;
        if (inQ.last < inP.last) inP.last = inQ.last;
        for (std::int64_t m = inP.first; m <= inP.last; ++m) {
            const double md = static_cast<double>(m);
            plotTruncated(p + md * runP.inc, q + md * runQ.inc);
        }
        if (last < n - 1) return;  // the walk passed pEnd inside this run
        const double nd = static_cast<double>(n);
        p = p + nd * runP.inc;
        q = q + nd * runQ.inc;
    }
}

// Calls plot(x, y) with the truncated world pixels of the line from (x1, y1)
// to (x2, y2) that can land in the window around view, in drawing order. A
// line with an endpoint that is not finite or does not fit int32 has no
// pixels, nor has any line when the view centre is not finite.
template <class Plot>
void stepLine(double x1, double y1, double x2, double y2, Vec2 view, Plot&& plot) {
    if (!fitsInt32(x1) || !fitsInt32(y1) || !fitsInt32(x2) || !fitsInt32(y2)) return;
    if (!std::isfinite(view.x) || !std::isfinite(view.y)) return;
    const double dx = std::fabs(std::trunc(x2 - x1));
    const double dy = std::fabs(std::trunc(y2 - y1));
    if (dx > dy) {
        if (x1 > x2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const double slope = (y2 - y1) / (x2 - x1);
        walk(x1, y1, x2, slope, view.x, view.y, [&](std::int32_t p, std::int32_t q) { plot(p, q); });
    } else {
        if (y1 > y2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        // y1 == y2 divides by zero; the walk then ends after its first pixel,
        // before the slope is used.
        const double slope = (x2 - x1) / (y2 - y1);
        walk(y1, x1, y2, slope, view.y, view.x, [&](std::int32_t p, std::int32_t q) { plot(q, p); });
    }
}

}  // namespace linestep
