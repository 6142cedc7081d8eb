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
#include <cstdlib>
#include <utility>

#include "display/window_size.h"
#include "physics/vec2.h"

namespace linestep {

// True when v is finite and its truncation toward zero fits a 32-bit integer,
// so converting it to int32 is defined.
inline bool fitsInt32(double v) { return v > -2147483649.0 && v < 2147483648.0; }

// The window coordinate, along one axis of `size` pixels whose middle pixel
// is `middle`, of the world coordinate v seen from the view's coordinate v0,
// or false outside the window. The test runs in doubles since the offset from
// the view may lie far beyond any int; trunc(d) lies in [-middle, size -
// middle - 1] exactly when -(middle + 1) < d < size - middle.
inline bool axisToWindow(std::int32_t v, double v0, int middle, int size, int& w) {
    const double d = static_cast<double>(v) - v0;
    if (!(d > -(middle + 1.0) && d < size - middle)) return false;
    w = static_cast<int>(d) + middle;
    return true;
}

// The window pixel (wx, wy) of the world pixel (x, y) seen from view, or
// false outside the window.
inline bool worldToWindow(std::int32_t x, std::int32_t y, Vec2 view, int& wx, int& wy) {
    return axisToWindow(x, view.x, windowMiddleX, windowWidth, wx) &&
           axisToWindow(y, view.y, windowMiddleY, windowHeight, wy);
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

// One axis of the window as the walk sees it: the view's coordinate on it,
// its middle pixel and its size.
struct Axis {
    double view;
    int middle;
    int size;
};

// The steps k >= 0 from a walk position (p, q) at which the pixel surely lies
// in the window on both axes, when p advances by 1 and q by slope per step;
// empty when first > last. Outside this range the walk tests every pixel.
//
// Each world coordinate is truncated to a whole world pixel (which moves it by
// less than 1) and then offset from the view; the offset must lie strictly
// between -(middle + 1) and size - middle. Over at most shortLineSteps steps
// the accumulated coordinates stay within 2^-9 of p + k and q + k slope (each
// addition rounds by at most 2^-22 below 2^31), so keeping p + k and
// q + k slope 1.5 + 1/64 inside each bound is enough: 1 for the truncation,
// 1/2 so the rounded offset cannot land on the bound, the rest for the
// rounding of the walk and of this estimate.
struct StepRange {
    std::int64_t first;
    std::int64_t last;
};
constexpr double insideMargin = 1.5 + 1.0 / 64;
// The walk's coordinates keep this far from the int32 limits inside the range,
// so their truncation needs no test there.
constexpr double int32Margin = 2147483000.0;

// floor and ceil of a value clamped to [lo, hi] (lo and hi whole numbers of
// int64 size), by conversion: the library calls would cost more than the
// short walks they bound.
inline std::int64_t clampedFloor(double v, double lo, double hi) {
    if (!(v > lo)) return static_cast<std::int64_t>(lo);
    if (v > hi) return static_cast<std::int64_t>(hi);
    const auto c = static_cast<std::int64_t>(v);
    return static_cast<double>(c) > v ? c - 1 : c;
}
inline std::int64_t clampedCeil(double v, double lo, double hi) {
    if (!(v > lo)) return static_cast<std::int64_t>(lo);
    if (v > hi) return static_cast<std::int64_t>(hi);
    const auto c = static_cast<std::int64_t>(v);
    return static_cast<double>(c) < v ? c + 1 : c;
}

inline StepRange stepsSurelyInside(double p, double q, double slope, double pStop, Axis major, Axis minor) {
    constexpr double none = -1.0, beyond = shortLineSteps + 2.0;
    const double pLow = major.view - (major.middle + 1) + insideMargin;
    const double pHigh = major.view + (major.size - major.middle) - insideMargin;
    double qLow = minor.view - (minor.middle + 1) + insideMargin;
    double qHigh = minor.view + (minor.size - minor.middle) - insideMargin;
    if (qLow < -int32Margin) qLow = -int32Margin;
    if (qHigh > int32Margin) qHigh = int32Margin;
    // Every step of the range must still be on the line (p <= pStop).
    const double pLast = (pStop - 1.0 / 64 < pHigh ? pStop - 1.0 / 64 : pHigh) - p;
    std::int64_t first = clampedCeil(pLow - p, 0.0, beyond);
    std::int64_t last = clampedFloor(pLast, none, beyond);
    if (slope == 0.0) {
        if (!(q >= qLow && q <= qHigh)) return {0, -1};
    } else if (std::fabs(slope) <= 2.0) {
        const double perStep = 1.0 / slope;
        const double a = (qLow - q) * perStep, b = (qHigh - q) * perStep;
        const std::int64_t qFirst = clampedCeil(a < b ? a : b, none, beyond);
        const std::int64_t qLast = clampedFloor(a < b ? b : a, none, beyond);
        if (qFirst > first) first = qFirst;
        if (qLast < last) last = qLast;
    } else {
        return {0, -1};  // a step or less: no line this steep is longer
    }
    return {first, last};
}

// Steep lines up to this many steps take the untested loop inside the window.
constexpr double steepRunSteps = 64.0;

// The window coordinate of a whole world pixel i that lands in the window,
// trunc(i - view) + middle, in integers: i - floor(view) + middle, one less
// beyond the view (where the truncation of a positive offset rounds down).
struct PixelOffset {
    std::int64_t offset;
    std::int64_t last;  // pixels above this lie beyond the view

    int window(std::int32_t i) const { return static_cast<int>(i + offset - (i > last)); }
};

// Sets `to` for the view coordinate v when the integer form gives exactly what
// the double subtraction does for every pixel in the window: always for a
// whole v; otherwise when the subtraction is exact (|v| >= 1028: a pixel in
// the window lies within 514 of v, so within a factor 2), or when v is far
// enough from a whole number that the subtraction's rounding (at most 2^-44
// below 1024) cannot carry the offset onto one.
inline bool wholePixelOffset(double v, int middle, PixelOffset& to) {
    if (!(v > -int32Margin * 2 && v < int32Margin * 2)) return false;
    auto whole = static_cast<std::int64_t>(v);
    if (static_cast<double>(whole) > v) --whole;
    // Exact, but for -1 < v < 0, where it may round by 2^-54: the margins
    // below absorb that, and a fraction rounded up to 1 fails them.
    const double fraction = v - static_cast<double>(whole);
    to.offset = middle - whole;
    to.last = fraction == 0.0 ? INT64_MAX : whole;
    return fraction == 0.0 || std::fabs(v) >= 1028.0 || (fraction > 0x1p-42 && fraction < 1.0 - 0x1p-42);
}

// Walks the major axis from (p, q) to pEnd in steps of 1.0, the minor axis
// in steps of slope = (qEnd - q) / (pEnd - p), and calls plot(ip, iq, wp, wq)
// with every step's world pixel (ip, iq) = (trunc p, trunc q) that lands in
// the window and its window coordinates (wp, wq), in walking order. p <= pEnd.
template <class PlotPQ>
void walk(double p, double q, double pEnd, double qEnd, Axis major, Axis minor, PlotPQ&& plot) {
    auto plotTruncated = [&](double pv, double qv) {
        if (!fitsInt32(qv)) return;
        const auto ip = static_cast<std::int32_t>(pv), iq = static_cast<std::int32_t>(qv);
        int wp, wq;
        if (axisToWindow(ip, major.view, major.middle, major.size, wp) &&
            axisToWindow(iq, minor.view, minor.middle, minor.size, wq))
            plot(ip, iq, wp, wq);
    };
    const double viewP = major.view, viewQ = minor.view;
    if (pEnd - p <= shortLineSteps) {
        // Over so few steps the rounding of q stays far below one unit of the
        // straight path from q to its end, so a line whose box lies outside
        // the window's reach has no pixel there. Most lines of a level are
        // such, so this comes before the division.
        const double qLow = q < qEnd ? q : qEnd, qHigh = q < qEnd ? qEnd : q;
        if (pEnd < viewP - reachBelow || p > viewP + reachAbove || qHigh < viewQ - reachBelow - 2.0 ||
            qLow > viewQ + reachAbove + 2.0)
            return;
        // p == pEnd divides by zero; the walk then ends after its first pixel,
        // before the slope is used.
        const double slope = (qEnd - q) / (pEnd - p);
        // Steps before the window's reach only advance; past it none can land.
        for (; p <= pEnd && p < viewP - reachBelow; p += 1.0) q += slope;
        const double pStop = pEnd < viewP + reachAbove ? pEnd : viewP + reachAbove;
        // Near the window's edges every pixel is tested; between them the
        // pixels are known to land and go straight to plot. Long steep lines
        // are all tested: each of their writes lands a row (4 KiB) from the
        // last, the memory sets their pace, and there the untested loop
        // measured slower than the tested one.
        const bool untestedPays = major.size == windowWidth || pStop - p < steepRunSteps;
        const StepRange inside =
            untestedPays ? stepsSurelyInside(p, q, slope, pStop, major, minor) : StepRange{0, -1};
        std::int64_t k = 0;
        for (; k < inside.first && p <= pStop; ++k, p += 1.0, q += slope) plotTruncated(p, q);
        PixelOffset toP, toQ;
        if (k == inside.first && k <= inside.last) {
            if (wholePixelOffset(viewP, major.middle, toP) && wholePixelOffset(viewQ, minor.middle, toQ)) {
                for (; k <= inside.last; ++k, p += 1.0, q += slope) {
                    const auto ip = static_cast<std::int32_t>(p), iq = static_cast<std::int32_t>(q);
                    plot(ip, iq, toP.window(ip), toQ.window(iq));
                }
            } else {
                for (; k <= inside.last; ++k, p += 1.0, q += slope) {
                    const auto ip = static_cast<std::int32_t>(p), iq = static_cast<std::int32_t>(q);
                    plot(ip, iq, static_cast<int>(static_cast<double>(ip) - viewP) + major.middle,
                         static_cast<int>(static_cast<double>(iq) - viewQ) + minor.middle);
                }
            }
        }
        for (; p <= pStop; p += 1.0, q += slope) plotTruncated(p, q);
        return;
    }
    const double slope = (qEnd - q) / (pEnd - p);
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

// Calls plot(x, y, wx, wy) for every step of the line from (x1, y1) to
// (x2, y2) whose world pixel (x, y) lands at window pixel (wx, wy) around
// view, in drawing order. A line with an endpoint that is not finite or does
// not fit int32 has no pixels, nor has any line when the view centre is not
// finite.
template <class Plot>
void stepLinePixels(double x1, double y1, double x2, double y2, Vec2 view, Plot&& plot) {
    if (!fitsInt32(x1) || !fitsInt32(y1) || !fitsInt32(x2) || !fitsInt32(y2)) return;
    if (!std::isfinite(view.x) || !std::isfinite(view.y)) return;
    const Axis across{view.x, windowMiddleX, windowWidth};
    const Axis down{view.y, windowMiddleY, windowHeight};
    // The truncated differences; below 2^33 in size, so int64 holds them.
    const std::int64_t dx = std::llabs(static_cast<std::int64_t>(x2 - x1));
    const std::int64_t dy = std::llabs(static_cast<std::int64_t>(y2 - y1));
    if (dx > dy) {
        if (x1 > x2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        walk(x1, y1, x2, y2, across, down,
             [&](std::int32_t ip, std::int32_t iq, int wp, int wq) { plot(ip, iq, wp, wq); });
    } else {
        if (y1 > y2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        walk(y1, x1, y2, x2, down, across,
             [&](std::int32_t ip, std::int32_t iq, int wp, int wq) { plot(iq, ip, wq, wp); });
    }
}

// plot(wx, wy) with the window pixel of every step that lands in the window.
template <class Plot>
void stepLineInWindow(double x1, double y1, double x2, double y2, Vec2 view, Plot&& plot) {
    stepLinePixels(x1, y1, x2, y2, view, [&](std::int32_t, std::int32_t, int wx, int wy) { plot(wx, wy); });
}

// plot(x, y) with the world pixel of every step that lands in the window.
template <class Plot>
void stepLine(double x1, double y1, double x2, double y2, Vec2 view, Plot&& plot) {
    stepLinePixels(x1, y1, x2, y2, view, [&](std::int32_t x, std::int32_t y, int, int) { plot(x, y); });
}

}  // namespace linestep
