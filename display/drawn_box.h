#pragma once
// The window pixels a shape can write, worked out once per shape from its
// extent, for the canvas's drawn bands. Boxes are a little generous (a few
// pixels on each side) and never too small: presenting them must show every
// pixel the shape wrote.

#include "display/canvas.h"

namespace drawnbox {

// Every pixel of a line up to linestep::shortLineSteps long lies within this
// many pixels of the straight segment in window space, on each axis: one for
// the drawer's truncation, one for putPixel's after subtracting the view, and
// the slope's rounding, far below a pixel over so few steps.
constexpr double lineReach = 3.0;

// floor(v) for v > -64, without a call into the maths library.
inline int floorAbove64(double v) { return static_cast<int>(v + 64.0) - 64; }

// Grows band i by columns [left, right) and rows [top, bottom) of that band,
// clipped to the window.
inline void growBand(DrawnBands& drawn, int i, int left, int top, int right, int bottom) {
    PixelBox& b = drawn.band[i];
    const int bandTop = i * DrawnBands::rows;
    top = top > bandTop ? top : bandTop;
    bottom = bottom < bandTop + DrawnBands::rows ? bottom : bandTop + DrawnBands::rows;
    left = left > 0 ? left : 0;
    right = right < windowWidth ? right : windowWidth;
    if (right <= left || bottom <= top) return;
    b.left = left < b.left ? left : b.left;
    b.top = top < b.top ? top : b.top;
    b.right = right > b.right ? right : b.right;
    b.bottom = bottom > b.bottom ? bottom : b.bottom;
}

// Marks the segment (ax, ay)-(bx, by) in window space, ay <= by, lying in the
// window widened by lineReach, band by band.
void markSegmentBands(Canvas& canvas, double ax, double ay, double bx, double by);

// The lines markLine leaves to it: those that reach out of the window, or are
// long. (ax, ay)-(bx, by) is the line in window space, ay <= by.
void markLineOutside(Canvas& canvas, double ax, double ay, double bx, double by, double x1, double y1, double x2,
                     double y2);

// A line's pixels, band by band: the segment is cut to the window (widened by
// lineReach), and each band of rows it passes gets the columns of the piece
// of segment within lineReach of its rows. Most lines lie inside the window
// and within one or two bands, or wholly outside, and cost a few comparisons
// here.
inline void markLine(Canvas& canvas, double x1, double y1, double x2, double y2) {
    const double offsetX = windowMiddleX - canvas.viewCentre.x;
    const double offsetY = windowMiddleY - canvas.viewCentre.y;
    double ax = x1 + offsetX, ay = y1 + offsetY, bx = x2 + offsetX, by = y2 + offsetY;
    if (ay > by) {
        const double tx = ax, ty = ay;
        ax = bx;
        ay = by;
        bx = tx;
        by = ty;
    }
    const double lo = ax < bx ? ax : bx, hi = ax < bx ? bx : ax;
    constexpr double low = -lineReach, right = windowWidth + lineReach, bottom = windowHeight + lineReach;
    if (hi < low || lo > right || by < low || ay > bottom) return;  // no pixel in the window
    if (!(lo >= low && hi <= right && ay >= low && by <= bottom)) {
        markLineOutside(canvas, ax, ay, bx, by, x1, y1, x2, y2);
        return;
    }
    // Inside the widened window a line is far shorter than a long one.
    const int rowTop = floorAbove64(ay - lineReach);
    const int rowEnd = floorAbove64(by + lineReach) + 2;
    const int first = (rowTop > 0 ? rowTop : 0) / DrawnBands::rows;
    const int last = (rowEnd <= windowHeight ? rowEnd - 1 : windowHeight - 1) / DrawnBands::rows;
    if (last - first > 1) {
        markSegmentBands(canvas, ax, ay, bx, by);
        return;
    }
    if (first > last) return;  // on the widened window's bottom edge: three rows below every pixel
    // One band, or a short line across the border of two: its box in each.
    const int columnFrom = floorAbove64(lo - lineReach), columnEnd = floorAbove64(hi + lineReach) + 2;
    growBand(canvas.drawn, first, columnFrom, rowTop, columnEnd, rowEnd);
    if (last != first) growBand(canvas.drawn, last, columnFrom, rowTop, columnEnd, rowEnd);
}

// A circle's points lie within |r| of its centre.
void markCircle(Canvas& canvas, double cx, double cy, double r);

}  // namespace drawnbox
