#pragma once
// The window pixels a world-coordinate shape can write, worked out once per
// shape from its extent, for the canvas's drawn box. Boxes are a little
// generous (a pixel or two on each side) and never too small: presenting
// them must show every pixel the shape wrote.

#include <cmath>

#include "display/canvas.h"
#include "display/line_stepper.h"

namespace drawnbox {

// The window positions [first, end) along one axis that world positions in
// [lo, hi] can land on seen from view; false when none can. A drawing
// operation truncates a world position (-1 from floor(lo) covers that) and
// putPixel truncates again after subtracting the view, which keeps the order.
inline bool windowSpan(double lo, double hi, double view, int middle, int size, int& first, int& end) {
    const double a = std::trunc(std::floor(lo) - 1.0 - view) + middle;
    const double b = std::trunc(std::ceil(hi) + 1.0 - view) + middle + 1.0;
    if (!(a < size) || !(b > 0.0)) return false;  // NaN included
    first = a > 0.0 ? static_cast<int>(a) : 0;
    end = b < size ? static_cast<int>(b) : size;
    return true;
}

// Marks the world box [xlo, xhi] x [ylo, yhi]; wholeColumns / wholeRows take
// the window's full width / height instead of that axis's extent.
inline void markWorldBox(Canvas& canvas, double xlo, double ylo, double xhi, double yhi, bool wholeColumns = false,
                         bool wholeRows = false) {
    int left = 0, right = windowWidth, top = 0, bottom = windowHeight;
    const Vec2 view = canvas.viewCentre;
    if (!wholeColumns && !windowSpan(xlo, xhi, view.x, windowMiddleX, windowWidth, left, right)) return;
    if (!wholeRows && !windowSpan(ylo, yhi, view.y, windowMiddleY, windowHeight, top, bottom)) return;
    markDrawn(canvas, left, top, right, bottom);
}

// A line's pixels: its major axis steps exactly from one end to the other;
// its minor axis accumulates the slope, which over a short line strays far
// less than a pixel from the straight path, and over a long one may stray
// further, so then the window's whole extent on that axis is taken.
inline void markLine(Canvas& canvas, double x1, double y1, double x2, double y2) {
    const bool xMajor = std::fabs(std::trunc(x2 - x1)) > std::fabs(std::trunc(y2 - y1));
    const bool drifts = std::fabs(xMajor ? x2 - x1 : y2 - y1) > linestep::shortLineSteps;
    markWorldBox(canvas, std::fmin(x1, x2), std::fmin(y1, y2), std::fmax(x1, x2), std::fmax(y1, y2),
                 drifts && !xMajor, drifts && xMajor);
}

// A circle's points lie within r of its centre.
inline void markCircle(Canvas& canvas, double cx, double cy, double r) {
    const double reach = std::fabs(r);
    markWorldBox(canvas, cx - reach, cy - reach, cx + reach, cy + reach);
}

}  // namespace drawnbox
