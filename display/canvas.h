#pragma once
// What the drawing primitives, the digits and the scene draw on: plain pixel
// memory of the window's size (a pointer, pitch and the colour format), the
// digit strip the HUD numbers come from, and the view centre world points are
// placed around. The window's surface is one canvas; a MemoryCanvas is one
// with no window, for tests, benchmarks, icons and video export. Nothing here
// knows SDL: the window hands its surface's pixels over as a canvas.
// Every primitive writes straight into the pixels, nothing is buffered or
// cleared: the scene erases the previous frame's shapes instead.

#include <cstdint>
#include <vector>

#include "display/digit_strip.h"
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

// How red, green and blue sit in a pixel value of 32 bits: the format the
// window's video mode gives its surface. A channel of fewer than 8 bits
// keeps its high bits (loss: how many low bits it drops).
struct PixelFormat {
    std::uint32_t redMask = 0xFF0000, greenMask = 0x00FF00, blueMask = 0x0000FF, alphaMask = 0;
    std::uint8_t redShift = 16, greenShift = 8, blueShift = 0;
    std::uint8_t redLoss = 0, greenLoss = 0, blueLoss = 0;
};

struct Canvas {
    std::uint8_t* pixels = nullptr;  // 4 bytes per pixel, rows `pitch` bytes apart
    int width = windowWidth;
    int height = windowHeight;
    int pitch = 0;
    PixelFormat format;
    DigitStrip digits;  // empty: numbers are not drawn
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

// The pixel value of red, green, blue in a colour format, as the window's
// video library maps it (alpha bits, if any, set).
inline std::uint32_t mapColour(const PixelFormat& f, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<std::uint32_t>(r >> f.redLoss) << f.redShift |
           static_cast<std::uint32_t>(g >> f.greenLoss) << f.greenShift |
           static_cast<std::uint32_t>(b >> f.blueLoss) << f.blueShift | f.alphaMask;
}
inline std::uint32_t mapColour(const Canvas& canvas, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return mapColour(canvas.format, r, g, b);
}
inline void setViewCentre(Canvas& canvas, Vec2 centre) { canvas.viewCentre = centre; }

// World coordinates are placed relative to viewCentre (the view centre lands
// on the window's middle pixel); window coordinates are pixels. Every pixel
// outside the window is dropped.
void putPixel(Canvas& canvas, std::int32_t x, std::int32_t y, std::uint32_t colour, bool world);
void drawLine(Canvas& canvas, double x1, double y1, double x2, double y2, std::uint32_t colour);
void drawCircle(Canvas& canvas, double cx, double cy, double r, std::uint32_t colour);
void fillRect(Canvas& canvas, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
              std::uint32_t colour);
// The vehicle's outline a-b-c, then spokes from a, b and c to the centre point:
// to centre at half the colour value, or, in the erase colour 0, to prevCentre.
void drawTriangle(Vec2 a, Vec2 b, Vec2 c, Canvas& canvas, std::uint32_t colour, Vec2 centre, Vec2 prevCentre);

// Digits from the digit strip, 19 pixels apart, leading zeros, last
// digitCount digits only.
void drawNumber(Canvas& canvas, std::int32_t value, int digitCount, std::int32_t x, std::int32_t y);
// Copies the rectangle (srcX, srcY, w, h) of the strip with its top-left
// corner at (dstX, dstY), as SDL 1.2's blit does: the rectangle is clipped to
// the strip (a part left of or above it is cut away and the destination
// moves by as much) and to the window; with blackKey the strip's transparent
// pixels leave the canvas alone. The rectangle's fields have the widths of
// SDL's (16 bits), and wrap as they do there.
void blitDigit(Canvas& canvas, const DigitStrip& strip, int srcX, int srcY, int w, int h, int dstX, int dstY,
               bool blackKey);

// A canvas in memory: the window's size in the 32-bit format the window
// gets (red, green, blue from the high byte down), all black, with no digit
// strip until one is loaded.
class MemoryCanvas {
public:
    MemoryCanvas();
    MemoryCanvas(const MemoryCanvas&) = delete;
    MemoryCanvas& operator=(const MemoryCanvas&) = delete;

    bool ok() const { return canvas.pixels != nullptr; }
    // Loads a digit strip BMP (see readDigitStripBmp); false when it cannot be read.
    bool loadDigitStrip(const char* path);
    // Takes the project's own digit strip (makeOwnDigitStrip).
    void useOwnDigitStrip();

    Canvas canvas;

private:
    std::vector<std::uint32_t> memory_;
};
