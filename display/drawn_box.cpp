// The drawn bands: what the window presents of each frame, and the boxes of
// the shapes that are not simple enough to be worked out inline.

#include "display/drawn_box.h"

#include <algorithm>
#include <cmath>

#include "display/line_stepper.h"

bool DrawnBands::empty() const {
    for (const PixelBox& b : band)
        if (!b.empty()) return false;
    return true;
}

long DrawnBands::area() const {
    long sum = 0;
    for (const PixelBox& b : band) sum += b.area();
    return sum;
}

PixelBox DrawnBands::bounds() const {
    PixelBox all;
    for (const PixelBox& b : band) {
        if (b.empty()) continue;
        if (b.left < all.left) all.left = b.left;
        if (b.top < all.top) all.top = b.top;
        if (b.right > all.right) all.right = b.right;
        if (b.bottom > all.bottom) all.bottom = b.bottom;
    }
    return all;
}

DrawnBands DrawnBands::wholeWindow() {
    DrawnBands whole;
    for (int i = 0; i < count; ++i) whole.band[i] = {0, i * rows, windowWidth, (i + 1) * rows};
    return whole;
}

void markDrawn(Canvas& canvas, int left, int top, int right, int bottom) {
    if (top < 0) top = 0;
    if (bottom > windowHeight) bottom = windowHeight;
    for (int i = top / DrawnBands::rows; i * DrawnBands::rows < bottom; ++i)
        drawnbox::growBand(canvas.drawn, i, left, top, right, bottom);
}

namespace drawnbox {

namespace {

// The window positions [first, end) along one axis that world positions in
// [lo, hi] can land on seen from view; false when none can. A drawing
// operation truncates a world position (-1 from floor(lo) covers that) and
// putPixel truncates again after subtracting the view, which keeps the order.
bool windowSpan(double lo, double hi, double view, int middle, int size, int& first, int& end) {
    const double a = std::trunc(std::floor(lo) - 1.0 - view) + middle;
    const double b = std::trunc(std::ceil(hi) + 1.0 - view) + middle + 1.0;
    if (!(a < size) || !(b > 0.0)) return false;  // NaN included
    first = a > 0.0 ? static_cast<int>(a) : 0;
    end = b < size ? static_cast<int>(b) : size;
    return true;
}

// Marks the world box [xlo, xhi] x [ylo, yhi]; wholeColumns / wholeRows take
// the window's full width / height instead of that axis's extent.
void markWorldBox(Canvas& canvas, double xlo, double ylo, double xhi, double yhi, bool wholeColumns,
                  bool wholeRows) {
    int left = 0, right = windowWidth, top = 0, bottom = windowHeight;
    const Vec2 view = canvas.viewCentre;
    if (!wholeColumns && !windowSpan(xlo, xhi, view.x, windowMiddleX, windowWidth, left, right)) return;
    if (!wholeRows && !windowSpan(ylo, yhi, view.y, windowMiddleY, windowHeight, top, bottom)) return;
    markDrawn(canvas, left, top, right, bottom);
}

// A long line, marked from its extent: its major axis steps exactly from one
// end to the other; its minor axis accumulates the slope, which over so many
// steps may stray more than a pixel from the straight path, so the window's
// whole extent on that axis is taken.
void markLongLine(Canvas& canvas, double x1, double y1, double x2, double y2) {
    const bool xMajor = std::fabs(std::trunc(x2 - x1)) > std::fabs(std::trunc(y2 - y1));
    markWorldBox(canvas, std::fmin(x1, x2), std::fmin(y1, y2), std::fmax(x1, x2), std::fmax(y1, y2), !xMajor,
                 xMajor);
}

// Cuts the segment (ax, ay)-(bx, by), ay <= by, to the window widened by
// lineReach (Liang-Barsky); false when nothing of it is left.
bool clipToReach(double& ax, double& ay, double& bx, double& by) {
    const double dx = bx - ax, dy = by - ay;
    double t0 = 0.0, t1 = 1.0;
    auto clip = [&](double p, double q) {  // keeps p * t <= q
        if (p == 0.0) return q >= 0.0;
        const double t = q / p;
        if (p < 0.0) {
            if (t > t1) return false;
            if (t > t0) t0 = t;
        } else {
            if (t < t0) return false;
            if (t < t1) t1 = t;
        }
        return true;
    };
    if (!(clip(-dx, ax + lineReach) && clip(dx, windowWidth + lineReach - ax) && clip(-dy, ay + lineReach) &&
          clip(dy, windowHeight + lineReach - ay)))
        return false;
    bx = ax + t1 * dx;
    by = ay + t1 * dy;
    ax += t0 * dx;
    ay += t0 * dy;
    return true;
}

}  // namespace

void markSegmentBands(Canvas& canvas, double ax, double ay, double bx, double by) {
    const int first = std::max(floorAbove64(ay - lineReach), 0) / DrawnBands::rows;
    const int last = std::min(floorAbove64(by + lineReach) + 1, windowHeight - 1) / DrawnBands::rows;
    const double dy = by - ay;
    const bool level = dy == 0.0;  // spans two bands only through the reach
    const double columnsPerRow = level ? 0.0 : (bx - ax) / dy;
    for (int i = first; i <= last; ++i) {
        // The piece of the segment within lineReach of the band's rows.
        const double bandTop = i * DrawnBands::rows;
        const double from = std::max(ay, bandTop - lineReach);
        const double to = std::min(by, bandTop + DrawnBands::rows + lineReach);
        if (from > to) continue;
        const double xFrom = ax + (from - ay) * columnsPerRow;
        const double xTo = level ? bx : ax + (to - ay) * columnsPerRow;
        growBand(canvas.drawn, i, floorAbove64(std::min(xFrom, xTo) - lineReach), floorAbove64(from - lineReach),
                 floorAbove64(std::max(xFrom, xTo) + lineReach) + 2, floorAbove64(to + lineReach) + 2);
    }
}

void markLineOutside(Canvas& canvas, double ax, double ay, double bx, double by, double x1, double y1, double x2,
                     double y2) {
    if (!(std::fabs(x2 - x1) <= linestep::shortLineSteps && std::fabs(y2 - y1) <= linestep::shortLineSteps)) {
        markLongLine(canvas, x1, y1, x2, y2);
        return;
    }
    // A line an end or the view is not finite for has no pixels.
    if (!(std::isfinite(ax) && std::isfinite(ay) && std::isfinite(bx) && std::isfinite(by))) return;
    if (clipToReach(ax, ay, bx, by)) markSegmentBands(canvas, ax, ay, bx, by);
}

void markCircle(Canvas& canvas, double cx, double cy, double r) {
    const double reach = std::fabs(r);
    markWorldBox(canvas, cx - reach, cy - reach, cx + reach, cy + reach, false, false);
}

}  // namespace drawnbox
