// Drawing primitives: colours, pixels, lines, circles, rectangles and the
// vehicle's triangle, all written straight into a canvas's pixels.

#include <cfloat>
#include <cmath>
#include <cstring>

#include "display/canvas.h"
#include "display/circle_table.h"
#include "display/drawn_box.h"
#include "display/line_stepper.h"

namespace linestep {

namespace {

constexpr std::int64_t unboundedSteps = std::int64_t(1) << 62;
constexpr double maxRunSteps = 9007199254740992.0;  // 2^53: every count below is exact in a double

// The number of k >= 1 for which start + k * inc stays on the right side of
// bound (at most bound for inc > 0, at least bound for inc < 0). start and
// bound lie on the grid of inc, so every start + k * inc tested is exact.
std::int64_t stepsWithin(double start, double inc, double bound) {
    double k = std::floor((bound - start) / inc);
    if (!(k > 0.0)) return 0;
    if (k > maxRunSteps) k = maxRunSteps;
    auto beyond = [&](double steps) {
        const double v = start + steps * inc;
        return inc > 0.0 ? v > bound : v < bound;
    };
    while (k > 0.0 && beyond(k)) k -= 1.0;
    return static_cast<std::int64_t>(k);
}

// The increment that rounding gives step on the grid of spacing u, for a value
// v on that grid; 0 when it depends on v's parity and v is odd (a tie that
// rounds to even), which the caller resolves with one literal addition.
bool roundedIncrement(double v, double step, double u, double& inc) {
    const double q = step / u;  // exact: u is a power of two
    const double below = std::floor(q);
    if (q - below != 0.5) {
        inc = std::nearbyint(q) * u;
        return true;
    }
    // A tie rounds to the neighbour with an even last significand bit. From an
    // even v that neighbour is always the same, and it keeps v even.
    if (std::fmod(v / u, 2.0) != 0.0) return false;
    inc = (std::fmod(below, 2.0) == 0.0 ? below : below + 1.0) * u;
    return true;
}

}  // namespace

Run exactRun(double v, double step) {
    if (v + step == v) return {0.0, unboundedSteps};  // v no longer changes
    const double mag = std::fabs(v);
    if (mag < DBL_MIN) {
        // Zero and the subnormals share one grid of spacing 2^-1074 up to
        // DBL_MIN, on which every sum is exact.
        if (std::fabs(step) >= DBL_MIN) return {0.0, 0};
        return {step, stepsWithin(v, step, step > 0.0 ? DBL_MIN : -DBL_MIN)};
    }
    // v lies in the binade [low, 2 low) of its magnitude, where doubles are
    // the multiples of u. While v + step stays inside, the rounded sum is
    // v plus step rounded to that grid.
    int exponent = 0;
    std::frexp(mag, &exponent);
    const double low = std::ldexp(1.0, exponent - 1);
    const double u = std::ldexp(1.0, exponent - 53);
    if (std::fabs(step) >= low) return {0.0, 0};
    double inc = 0.0;
    if (!roundedIncrement(v, step, u, inc) || inc == 0.0) return {0.0, 0};
    // Keep every next value one grid step clear of the binade's ends, so the
    // exact sum before rounding (within u / 2 of it) stays inside the binade.
    double bound;
    if (v > 0.0)
        bound = inc > 0.0 ? 2.0 * low - u : low + u;
    else
        bound = inc > 0.0 ? -low - u : -2.0 * low + u;
    return {inc, stepsWithin(v, inc, bound)};
}

IndexRange indicesInside(double start, double inc, double lo, double hi, std::int64_t last) {
    if (inc == 0.0) return start > lo && start < hi ? IndexRange{0, last} : IndexRange{0, -1};
    const double a = (lo - start) / inc;
    const double b = (hi - start) / inc;
    // Two indices of slack on each side cover the rounding of a and b.
    const double from = std::floor(std::fmin(a, b)) - 2.0;
    const double to = std::ceil(std::fmax(a, b)) + 2.0;
    const double lastD = static_cast<double>(last);
    if (!(to >= 0.0) || !(from <= lastD)) return {0, -1};
    return {from > 0.0 ? static_cast<std::int64_t>(from) : 0,
            to < lastD ? static_cast<std::int64_t>(to) : last};
}

std::int64_t lastIndexAtMost(double start, double inc, double end, std::int64_t last) {
    const double lastD = static_cast<double>(last);
    double m = std::floor((end - start) / inc);
    if (!(m >= 0.0)) m = 0.0;
    if (m > lastD) m = lastD;
    while (m > 0.0 && start + m * inc > end) m -= 1.0;
    while (m < lastD && start + (m + 1.0) * inc <= end) m += 1.0;
    return static_cast<std::int64_t>(m);
}

}  // namespace linestep

namespace {

inline void storePixel(SDL_Surface* surface, int x, int y, std::uint32_t colour) {
    auto* row = static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch;
    std::memcpy(row + x * 4, &colour, 4);
}

// Columns left .. right - 1 of row y, within the window.
inline void fillRow(SDL_Surface* surface, int left, int right, int y, std::uint32_t colour) {
    auto* pixel = static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch + left * 4;
    for (int x = left; x < right; ++x, pixel += 4) std::memcpy(pixel, &colour, 4);
}

}  // namespace

std::uint32_t mapColour(const Canvas& canvas, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return SDL_MapRGB(canvas.surface->format, r, g, b);
}

namespace {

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
    storePixel(canvas.surface, x, y, colour);
    return true;
}

}  // namespace

void putPixel(Canvas& canvas, std::int32_t x, std::int32_t y, std::uint32_t colour, bool world) {
    if (plotPixel(canvas, x, y, colour, world)) markDrawn(canvas, x, y, x + 1, y + 1);
}

void drawLine(Canvas& canvas, double x1, double y1, double x2, double y2, std::uint32_t colour) {
    drawnbox::markLine(canvas, x1, y1, x2, y2);
    // putPixel for world points with the surface and view held in locals: a
    // byte store may alias them, so the compiler would reload them per pixel.
    auto* const pixels = static_cast<std::uint8_t*>(canvas.surface->pixels);
    const int pitch = canvas.surface->pitch;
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
    for (std::int32_t y = top; y < bottom; ++y) fillRow(canvas.surface, left, right, y, colour);
}

void drawTriangle(Vec2 a, Vec2 b, Vec2 c, Canvas& canvas, std::uint32_t colour, Vec2 centre, Vec2 prevCentre) {
    drawLine(canvas, a.x, a.y, b.x, b.y, colour);
    drawLine(canvas, b.x, b.y, c.x, c.y, colour);
    drawLine(canvas, c.x, c.y, a.x, a.y, colour);
    // Spokes: halving the whole pixel value, not each channel, as the picture
    // has always been drawn; the erase pass repaints the previous frame's.
    const Vec2 hub = colour != 0 ? centre : prevCentre;
    const auto spokeColour =
        static_cast<std::uint32_t>(static_cast<std::int32_t>(colour) / 2);
    for (const Vec2& v : {a, b, c}) drawLine(canvas, v.x, v.y, hub.x, hub.y, spokeColour);
}

PixelAccess::PixelAccess(const Canvas& canvas) {
    if (SDL_MUSTLOCK(canvas.surface) && SDL_LockSurface(canvas.surface) == 0) locked_ = canvas.surface;
}

PixelAccess::~PixelAccess() {
    if (locked_) SDL_UnlockSurface(locked_);
}

MemoryCanvas::MemoryCanvas() {
    canvas.surface =
        SDL_CreateRGBSurface(SDL_SWSURFACE, windowWidth, windowHeight, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
}

MemoryCanvas::~MemoryCanvas() {
    if (canvas.digitImage) SDL_FreeSurface(canvas.digitImage);
    if (canvas.surface) SDL_FreeSurface(canvas.surface);
}

bool MemoryCanvas::loadDigitStrip(const char* path) {
    SDL_Surface* image = SDL_LoadBMP_RW(SDL_RWFromFile(path, "rb"), 1);
    if (!image) return false;
    if (canvas.digitImage) SDL_FreeSurface(canvas.digitImage);
    canvas.digitImage = image;
    return true;
}
