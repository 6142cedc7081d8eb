// Drawing primitives: colours, pixels, lines, circles, rectangles and the
// vehicle's triangle, all written straight into a canvas's pixels.

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "display/canvas.h"
#include "display/circle_table.h"
#include "display/digit_strip_file.h"
#include "display/drawn_box.h"
#include "display/line_stepper.h"

namespace linestep {

// Why whole stretches of the walk can be taken at once.
//
// Take a normal double v of the binade [low, 2 low) of magnitudes, where the
// doubles are the multiples of u = 2^-52 low, and a step with |step| < low.
// While the exact sum v + step lies in [low, 2 low] (in magnitude), the
// doubles around it are the multiples of u (2 low being one of them), so
// rounding the sum rounds step to that grid: v + step rounds to v + inc, with
// inc = step rounded to a multiple of u, the same for every such v. One case
// differs: step halfway between two multiples of u, a tie, which rounds to the
// sum with an even last significand bit. From an even v that is always the
// same inc (the one that keeps v even); from an odd v the first addition is
// taken on its own, and the rest run from an even value.
//
// So v + k inc is the walk after k additions as long as every value reached
// keeps a grid step clear of the binade's ends (the exact sum before rounding
// lies within u / 2 of the value reached, so inside the binade). Each of these
// values is a multiple of u no larger than 2 low, so k inc and v + k inc are
// doubles: multiplying and adding gives them exactly. The first addition
// tells inc: v + step rounds to v + inc, and (v + step) - v is then exact.
//
// Below DBL_MIN (zero and the subnormals) and up to it the doubles are the
// multiples of 2^-1074, so a step below DBL_MIN adds exactly.

namespace {

constexpr std::int64_t unboundedSteps = std::int64_t(1) << 62;

std::uint64_t bitsOf(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// 2^e for a normal v with 2^e <= |v| < 2^(e+1).
double binadeLow(double v) {
    const std::uint64_t bits = bitsOf(v) & 0x7ff0000000000000u;
    double low;
    std::memcpy(&low, &bits, sizeof low);
    return low;
}

// The number of k >= 1 for which start + k * inc stays on the right side of
// bound (at most bound for inc > 0, at least bound for inc < 0). start and
// bound lie on the grid of inc within one binade, so the quotient is below
// 2^53 and every start + k * inc tested is exact.
std::int64_t stepsWithin(double start, double inc, double bound) {
    const double quotient = (bound - start) / inc;
    if (!(quotient >= 1.0)) return 0;
    double k = static_cast<double>(static_cast<std::int64_t>(quotient));
    auto beyond = [&](double steps) {
        const double v = start + steps * inc;
        return inc > 0.0 ? v > bound : v < bound;
    };
    while (k > 0.0 && beyond(k)) k -= 1.0;
    return static_cast<std::int64_t>(k);
}

}  // namespace

Run exactRun(double v, double step) {
    const double next = v + step;
    if (next == v) return {0.0, unboundedSteps};  // v no longer changes
    const double mag = std::fabs(v);
    if (mag < DBL_MIN) {
        if (std::fabs(step) >= DBL_MIN) return {0.0, 0};
        return {step, stepsWithin(v, step, step > 0.0 ? DBL_MIN : -DBL_MIN)};
    }
    const double low = binadeLow(mag);
    if (std::fabs(step) >= low) return {0.0, 0};
    const double u = low * 0x1p-52;
    const double inc = next - v;
    // A tie from an odd v: this addition rounds the other way from the next.
    if (std::fabs(step - inc) == 0.5 * u && (bitsOf(v) & 1u)) return {0.0, 0};
    // A sum that left the binade makes v + inc pass these bounds, so the run
    // is empty and the addition is done literally.
    double bound;
    if (v > 0.0)
        bound = inc > 0.0 ? 2.0 * low - u : low + u;
    else
        bound = inc > 0.0 ? -low - u : -2.0 * low + u;
    return {inc, stepsWithin(v, inc, bound)};
}

double advance(double v, double step, std::int64_t n) {
    while (n > 0) {
        const Run run = exactRun(v, step);
        if (run.steps == 0) {
            v += step;
            --n;
            continue;
        }
        const std::int64_t m = run.steps < n ? run.steps : n;
        v += static_cast<double>(m) * run.inc;  // exact, as above
        n -= m;
    }
    return v;
}

}  // namespace linestep

namespace {

inline void storePixel(Canvas& canvas, int x, int y, std::uint32_t colour) {
    std::memcpy(canvas.pixels + y * canvas.pitch + x * 4, &colour, 4);
}

// Columns left .. right - 1 of row y, within the window.
inline void fillRow(Canvas& canvas, int left, int right, int y, std::uint32_t colour) {
    std::uint8_t* pixel = canvas.pixels + y * canvas.pitch + left * 4;
    for (int x = left; x < right; ++x, pixel += 4) std::memcpy(pixel, &colour, 4);
}

// putPixel without the drawn-box bookkeeping, for shapes that mark their box
// once. Leaves the window pixel in x, y; false when it lies outside.
bool plotPixel(Canvas& canvas, std::int32_t& x, std::int32_t& y, std::uint32_t colour, bool world) {
    if (world) {
        int wx, wy;
        if (!linestep::worldToWindow(x, y, canvas.viewCentre, wx, wy)) return false;
        x = wx;
        y = wy;
    } else if (x < 0 || x >= windowWidth || y < 0 || y >= windowHeight) {
        return false;
    }
    storePixel(canvas, x, y, colour);
    return true;
}

}  // namespace

void putPixel(Canvas& canvas, std::int32_t x, std::int32_t y, std::uint32_t colour, bool world) {
    if (plotPixel(canvas, x, y, colour, world)) markDrawn(canvas, x, y, x + 1, y + 1);
}

void drawLine(Canvas& canvas, double x1, double y1, double x2, double y2, std::uint32_t colour) {
    drawnbox::markLine(canvas, x1, y1, x2, y2);
    // putPixel for world points with the pixels and view held in locals: a
    // byte store may alias them, so the compiler would reload them per pixel.
    std::uint8_t* const pixels = canvas.pixels;
    const int pitch = canvas.pitch;
    const Vec2 view = canvas.viewCentre;
    linestep::stepLineInWindow(x1, y1, x2, y2, view,
                       [=](int wx, int wy) { std::memcpy(pixels + wy * pitch + wx * 4, &colour, 4); });
}

void drawCircle(Canvas& canvas, double cx, double cy, double r, std::uint32_t colour) {
    drawnbox::markCircle(canvas, cx, cy, r);
    for (const circle::Point& point : circle::points) {
        const double y = point.sine * r + cy;
        const double x = point.cosine * r + cx;
        if (!linestep::fitsInt32(x) || !linestep::fitsInt32(y)) continue;
        std::int32_t px = static_cast<std::int32_t>(x), py = static_cast<std::int32_t>(y);
        plotPixel(canvas, px, py, colour, true);
    }
}

void fillRect(Canvas& canvas, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
              std::uint32_t colour) {
    // Only the part inside the window would be written; clipping first keeps
    // the loop short whatever the bounds.
    const std::int32_t left = x0 > 0 ? x0 : 0;
    const std::int32_t top = y0 > 0 ? y0 : 0;
    const std::int32_t right = x1 < windowWidth ? x1 : windowWidth;
    const std::int32_t bottom = y1 < windowHeight ? y1 : windowHeight;
    markDrawn(canvas, left, top, right, bottom);
    // Row by row: one colour, so the order of the writes cannot show, and each
    // row is one run of neighbouring pixels.
    for (std::int32_t y = top; y < bottom; ++y) fillRow(canvas, left, right, y, colour);
}

void drawTriangle(Vec2 a, Vec2 b, Vec2 c, Canvas& canvas, std::uint32_t colour, Vec2 centre, Vec2 prevCentre) {
    drawLine(canvas, a.x, a.y, b.x, b.y, colour);
    drawLine(canvas, b.x, b.y, c.x, c.y, colour);
    drawLine(canvas, c.x, c.y, a.x, a.y, colour);
    // Spokes: the whole pixel value halved, not each channel, which gives the
    // grey vehicle its darker spokes and every recorded picture its colours;
    // the erase pass repaints the previous frame's.
    const Vec2 hub = colour != 0 ? centre : prevCentre;
    const auto spokeColour =
        static_cast<std::uint32_t>(static_cast<std::int32_t>(colour) / 2);
    for (const Vec2& v : {a, b, c}) drawLine(canvas, v.x, v.y, hub.x, hub.y, spokeColour);
}

MemoryCanvas::MemoryCanvas() {
    try {
        memory_.assign(static_cast<std::size_t>(windowWidth) * windowHeight, 0);
    } catch (const std::bad_alloc&) {
        return;
    }
    canvas.pixels = reinterpret_cast<std::uint8_t*>(memory_.data());
    canvas.pitch = windowWidth * 4;
}

bool MemoryCanvas::loadDigitStrip(const char* path) {
    DigitStrip strip;
    if (!readDigitStripBmp(path, canvas.format, strip)) return false;
    canvas.digits = std::move(strip);
    return true;
}

void MemoryCanvas::useOwnDigitStrip() { canvas.digits = makeOwnDigitStrip(canvas.format); }
