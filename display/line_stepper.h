#pragma once
// The pixels of the stepping line drawer. The drawer walks one world unit at a
// time along the longer axis, adding the slope to the other coordinate in
// double arithmetic, and plots the truncation of both. A line may be millions
// of units long and cross the window anywhere, so the walk works out first
// which of its steps can land in the window at all, jumps straight to the
// first of them (landing on the very values the one-unit walk would reach
// there, see advance) and stops after the last: the cost follows the pixels
// in the window, not the line's length. The pixels plotted are bit for bit
// those of the one-unit walk.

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

// v after n repetitions of v = v + step, bit for bit, in a few runs for each
// binade of v crossed on the way.
double advance(double v, double step, std::int64_t n);

// p after n repetitions of p = p + 1.0, bit for bit, for |p| < 2^31 and
// |p + n| < 2^32. A p on the grid of 2^-21 (the spacing of doubles below
// 2^32), as every level coordinate is, adds each 1.0 exactly, so the n of
// them are one exact addition; other values take the runs of advance.
inline double advanceByOnes(double p, std::int64_t n) {
    const double scaled = p * 0x1p21;  // exact, and below 2^52
    if (static_cast<double>(static_cast<std::int64_t>(scaled)) == scaled) return p + static_cast<double>(n);
    return advance(p, 1.0, n);
}

// Lines up to this many steps keep within a small fraction of a pixel of
// their straight path; the drawn box relies on it.
constexpr double shortLineSteps = 4096.0;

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
// The sum is taken modulo 2^32: its true value, a window coordinate, fits.
struct PixelOffset {
    std::uint32_t offset;
    std::int32_t last;  // pixels above this lie beyond the view

    int window(std::int32_t i) const {
        return static_cast<int>(static_cast<std::uint32_t>(i) + offset - static_cast<std::uint32_t>(i > last));
    }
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
    if (fraction != 0.0 && !(whole >= INT32_MIN && whole < INT32_MAX)) return false;
    to.offset = static_cast<std::uint32_t>(middle - whole);
    to.last = fraction == 0.0 ? INT32_MAX : static_cast<std::int32_t>(whole);
    return fraction == 0.0 || std::fabs(v) >= 1028.0 || (fraction > 0x1p-42 && fraction < 1.0 - 0x1p-42);
}

// The steps k >= 0 of the walk from (p, q) towards pEnd, slope = (qEnd - q) /
// (pEnd - p), pEnd - p >= 2, whose pixels may land in the window: a superset
// of them, empty when first > last. Every step outside lands outside.
//
// A coordinate v lands on the window's axis only if its truncation i does, and
// fl(i - view) > -(middle + 1) needs i - view > -(middle + 1) exactly (the
// rounding is monotonic and the bound a double), likewise at the far side; with
// |v - i| < 1 that asks view - (middle + 2) < v < view + (size - middle + 1).
// One more unit on each side takes up the rounding of these bounds.
//
// The walk's own coordinates after k steps, against the exact p + k and
// q + k slope (slope as the walk holds it):
// - p + 1.0 is exact but where the sum reaches a binade of coarser spacing,
//   once per binade below 2^32: the drift stays below 2^-20 in all.
// - every addition to q rounds by at most 2^-53 of a magnitude that stays
//   below qBound = 2 (max(|q|, |qEnd|) + |qEnd - q|) + 1 (|slope| <=
//   |qEnd - q| / 2 here, and the drift is a tiny fraction of the line), or by
//   2^-1075 among the subnormals, so over the at most pEnd - p + 2 steps of the
//   line it drifts by at most qDrift below.
struct StepSpan {
    std::int64_t first;
    std::int64_t last;
};

// The window's reach, as above, on the major axis (p) and the minor one (q).
struct Reach {
    double pLow, pHigh, qLow, qHigh;
};
inline Reach windowReach(Axis major, Axis minor) {
    return {major.view - (major.middle + 3), major.view + (major.size - major.middle + 2),
            minor.view - (minor.middle + 3), minor.view + (minor.size - minor.middle + 2)};
}

constexpr double farBeyond = 0x1p40;  // more steps than any line has

// How far q strays, at most, from the straight path q + k slope.
inline double minorDrift(double p, double q, double pEnd, double qEnd) {
    const double qRise = std::fabs(qEnd - q);
    const double qBound = 2.0 * (std::fmax(std::fabs(q), std::fabs(qEnd)) + qRise) + 1.0;
    // The drift, the rounding of the straight path past qEnd (at most 2^-20 of
    // the rise: the major axis's own drift) and one unit for the rounding of
    // what follows.
    return (pEnd - p + 2.0) * qBound * 0x1p-52 + 0x1p-1000 + qRise * 0x1p-19 + 1.0;
}

// True when no step of the walk can land in the window: its box, widened by
// the drift, misses the reach. Needs no slope, so it comes before the division.
inline bool missesWindow(double p, double q, double pEnd, double qEnd, double qDrift, const Reach& r) {
    return !(pEnd > r.pLow && p < r.pHigh && std::fmax(q, qEnd) + qDrift > r.qLow &&
             std::fmin(q, qEnd) - qDrift < r.qHigh);
}

inline StepSpan stepsNearWindow(double p, double q, double pEnd, double slope, double qDrift, const Reach& r) {
    constexpr double none = -1.0;
    const StepSpan empty{0, -1};
    // Major axis: k within one unit of pLow - p .. pHigh - p, and p + k <= pEnd.
    const double pLast = std::fmin(r.pHigh, pEnd) - p + 1.0;
    std::int64_t first = clampedFloor(r.pLow - p - 1.0, 0.0, farBeyond);
    std::int64_t last = clampedCeil(pLast, none, farBeyond);
    // Minor axis: q + k slope within (qLow - qDrift, qHigh + qDrift). A slope
    // below 2^-40 moves q by less than 2^-7 over any line: it counts as drift.
    if (std::fabs(slope) < 0x1p-40) {
        if (!(q + qDrift + 0x1p-6 > r.qLow && q - qDrift - 0x1p-6 < r.qHigh)) return empty;
    } else {
        const double perStep = 1.0 / slope;
        const double a = (r.qLow - qDrift - q) * perStep, b = (r.qHigh + qDrift - q) * perStep;
        const std::int64_t qFirst = clampedFloor(std::fmin(a, b) - 1.0, none, farBeyond);
        const std::int64_t qLast = clampedCeil(std::fmax(a, b) + 1.0, none, farBeyond);
        if (qFirst > first) first = qFirst;
        if (qLast < last) last = qLast;
    }
    return {first, last};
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
    if (!(pEnd - p >= 2.0)) {
        // At most three steps: walked one unit at a time, no cheaper to jump.
        // p == pEnd divides by zero;
        // the walk then ends after its first pixel, before the slope is used.
        const double slope = (qEnd - q) / (pEnd - p);
        for (; p <= pEnd; p += 1.0, q += slope) plotTruncated(p, q);
        return;
    }
    const Reach reach = windowReach(major, minor);
    double slope;
    StepSpan span;
    if (p > reach.pLow && q > reach.qLow && q < reach.qHigh) {
        // Starts within the reach, as the lines of a level in view mostly do:
        // nothing to skip, and the walk ends where p leaves the reach, or q
        // does (below).
        if (!(p < reach.pHigh)) return;
        slope = (qEnd - q) / (pEnd - p);
        span = {0, clampedCeil(std::fmin(reach.pHigh, pEnd) - p + 1.0, -1.0, farBeyond)};
    } else {
        const double qDrift = minorDrift(p, q, pEnd, qEnd);
        if (missesWindow(p, q, pEnd, qEnd, qDrift, reach)) return;
        slope = (qEnd - q) / (pEnd - p);
        span = stepsNearWindow(p, q, pEnd, slope, qDrift, reach);
        if (span.first > span.last) return;
        // Every step before span.first lands outside; the walk may have ended
        // before it too (p is increasing, so then p is past pEnd already).
        if (span.first > 0) {
            p = advanceByOnes(p, span.first);
            q = advance(q, slope, span.first);
        }
    }
    const std::int64_t steps = span.last - span.first + 1;  // a little over the window's size at most
    // Near the window's edges every pixel is tested; between them the pixels
    // are known to land and go straight to plot. Long steep lines are all
    // tested: each of their writes lands a row (4 KiB) from the last, the
    // memory sets their pace, and there the untested loop measured slower
    // than the tested one.
    const bool untestedPays = major.size == windowWidth || steps < steepRunSteps;
    const StepRange inside = untestedPays ? stepsSurelyInside(p, q, slope, pEnd, major, minor) : StepRange{0, -1};
    const std::int64_t insideLast = inside.last < steps ? inside.last : steps - 1;
    std::int64_t k = 0;
    for (; k < inside.first && k < steps && p <= pEnd; ++k, p += 1.0, q += slope) plotTruncated(p, q);
    PixelOffset toP, toQ;
    if (k == inside.first && k <= insideLast) {
        const double viewP = major.view, viewQ = minor.view;
        if (wholePixelOffset(viewP, major.middle, toP) && wholePixelOffset(viewQ, minor.middle, toQ)) {
            for (; k <= insideLast; ++k, p += 1.0, q += slope) {
                const auto ip = static_cast<std::int32_t>(p), iq = static_cast<std::int32_t>(q);
                plot(ip, iq, toP.window(ip), toQ.window(iq));
            }
        } else {
            for (; k <= insideLast; ++k, p += 1.0, q += slope) {
                const auto ip = static_cast<std::int32_t>(p), iq = static_cast<std::int32_t>(q);
                plot(ip, iq, static_cast<int>(static_cast<double>(ip) - viewP) + major.middle,
                     static_cast<int>(static_cast<double>(iq) - viewQ) + minor.middle);
            }
        }
    }
    // q moves one way only (each rounded sum lies on the slope's side of q),
    // so once past the reach it is done.
    const double qGone = slope > 0.0 ? reach.qHigh : reach.qLow;
    for (; k < steps && p <= pEnd; ++k, p += 1.0, q += slope) {
        if (slope > 0.0 ? q >= qGone : slope < 0.0 && q <= qGone) break;
        plotTruncated(p, q);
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
    // No int32 pixel lands in the window of a view this far off (nor of one
    // that is not finite).
    if (!(std::fabs(view.x) < 0x1p33 && std::fabs(view.y) < 0x1p33)) return;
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
