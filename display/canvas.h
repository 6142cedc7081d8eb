#pragma once
// What the drawing primitives, the digits and the scene draw on: a 32-bit
// surface of the window's size (its pixels, pitch and colour format), the
// digit strip the HUD numbers come from, and the view centre world points are
// placed around. The window's surface is one canvas; a MemoryCanvas is one
// with no window and no video mode, for tests, benchmarks and video export.
// Every primitive writes straight into the pixels, nothing is buffered or
// cleared: the scene erases the previous frame's shapes instead.

#include <SDL.h>

#include <cstdint>

#include "display/window_size.h"
#include "physics/vec2.h"

// A box of window pixels: columns left to right - 1, rows top to bottom - 1.
struct PixelBox {
    int left = windowWidth, top = windowHeight, right = 0, bottom = 0;  // empty
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    long area() const { return empty() ? 0 : static_cast<long>(right - left) * (bottom - top); }
    static PixelBox wholeWindow() { return {0, 0, windowWidth, windowHeight}; }
};

// The window pixels written since the window last presented, as one box in
// each band of 64 rows: a line across the window grows the bands it passes
// through by its own stretch of columns there, not the whole line's width.
struct DrawnBands {
    static constexpr int rows = 64;
    static constexpr int count = windowHeight / rows;
    static_assert(windowHeight % rows == 0, "the bands cover the window's rows exactly");
    PixelBox band[count];

    bool empty() const;
    bool contains(int x, int y) const { return y >= 0 && y < windowHeight && band[y / rows].contains(x, y); }
    long area() const;
    PixelBox bounds() const;  // the one box around them all
    static DrawnBands wholeWindow();
};

struct Canvas {
    SDL_Surface* surface = nullptr;     // 4 bytes per pixel
    SDL_Surface* digitImage = nullptr;  // null: numbers are not drawn
    Vec2 viewCentre = Vec2(0.0);
    // Holds every pixel the primitives and digits wrote since the window last
    // presented (maybe a few more), so presenting these boxes alone shows what
    // a whole-window present would. Something that writes the pixels by other
    // means marks what it wrote with markDrawn.
    DrawnBands drawn = DrawnBands::wholeWindow();
};

// Grows canvas.drawn to hold the window pixels [left, right) x [top, bottom),
// clipped to the window.
void markDrawn(Canvas& canvas, int left, int top, int right, int bottom);
inline void markWholeWindowDrawn(Canvas& canvas) { canvas.drawn = DrawnBands::wholeWindow(); }

// The pixel value of red, green, blue in the canvas's colour format.
std::uint32_t mapColour(const Canvas& canvas, std::uint8_t r, std::uint8_t g, std::uint8_t b);
inline void setViewCentre(Canvas& canvas, Vec2 centre) { canvas.viewCentre = centre; }

// World coordinates are placed relative to viewCentre (the view centre lands
// on the window's middle pixel); window coordinates are pixels. Every pixel
// outside the window is dropped. The pixels must be accessible: see
// PixelAccess.
void putPixel(Canvas& canvas, std::int32_t x, std::int32_t y, std::uint32_t colour, bool world);
void drawLine(Canvas& canvas, double x1, double y1, double x2, double y2, std::uint32_t colour);
void drawCircle(Canvas& canvas, double cx, double cy, double r, std::uint32_t colour);
void fillRect(Canvas& canvas, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
              std::uint32_t colour);
// The vehicle's outline a-b-c, then spokes from a, b and c to the centre point:
// to centre at half the colour value, or, in the erase colour 0, to prevCentre.
void drawTriangle(Vec2 a, Vec2 b, Vec2 c, Canvas& canvas, std::uint32_t colour, Vec2 centre, Vec2 prevCentre);

// Digits from the digit strip, 19 pixels apart, leading zeros, last
// digitCount digits only. Blits: the pixels must not be locked.
void drawNumber(Canvas& canvas, std::int32_t value, int digitCount, std::int32_t x, std::int32_t y);
void blitDigit(Canvas& canvas, SDL_Surface* image, int srcX, int srcY, int w, int h, int dstX, int dstY,
               bool blackKey);
// The project's own digit strip (the glyphs the build writes to nums.bmp),
// made in memory, for when no nums.bmp is at hand. The caller owns it.
SDL_Surface* makeOwnDigitStrip();

// Direct pixel access for the primitives. A surface that SDL says must be
// locked (a hardware one) is locked for the object's lifetime; SDL's blits
// need it unlocked again.
class PixelAccess {
public:
    explicit PixelAccess(const Canvas& canvas);
    ~PixelAccess();
    PixelAccess(const PixelAccess&) = delete;
    PixelAccess& operator=(const PixelAccess&) = delete;

private:
    SDL_Surface* locked_ = nullptr;
};

// A canvas in memory: the window's size in the 32-bit format the window
// gets (red, green, blue from the high byte down), all black, with no digit
// strip until one is loaded. Needs no video mode, nor SDL started. Frees its
// surface and whatever digit strip canvas.digitImage holds at the end.
class MemoryCanvas {
public:
    MemoryCanvas();
    ~MemoryCanvas();
    MemoryCanvas(const MemoryCanvas&) = delete;
    MemoryCanvas& operator=(const MemoryCanvas&) = delete;

    bool ok() const { return canvas.surface != nullptr; }
    // Loads a digit strip BMP; false when it cannot be read.
    bool loadDigitStrip(const char* path);
    // Takes the project's own digit strip (makeOwnDigitStrip).
    void useOwnDigitStrip();

    Canvas canvas;
};
