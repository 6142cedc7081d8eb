#pragma once
// The canvas the tests draw on: one in memory, of the window's size and
// format, with the built digit strip, and helpers to read and reset its
// pixels. No window and no video mode are needed.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "display/canvas.h"

namespace testcanvas {

// The digit strip the build made, for tests that draw numbers.
inline std::string digitStripPath() {
    const char* dir = std::getenv("SKORVA_ASSET_DIR");
    return std::string(dir ? dir : "build/assets") + "/nums.bmp";
}

[[noreturn]] inline void giveUp(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

// One canvas per test process, with the built digit strip loaded.
inline Canvas& canvas() {
    static MemoryCanvas* instance = [] {
        auto* made = new MemoryCanvas;
        if (!made->ok()) giveUp("no in-memory canvas");
        if (!made->loadDigitStrip(digitStripPath().c_str())) giveUp("no digit strip " + digitStripPath());
        return made;
    }();
    return instance->canvas;
}

// One canvas per process whose digit strip is a plain grey stand-in, for
// drawing where no built strip is at hand (the fuzz targets).
inline Canvas& canvasWithStandInDigits() {
    static MemoryCanvas* instance = [] {
        auto* made = new MemoryCanvas;
        if (!made->ok()) giveUp("no in-memory canvas");
        DigitStrip& strip = made->canvas.digits;
        strip.width = 200;
        strip.height = 20;
        strip.pixels.assign(200 * 20, mapColour(made->canvas, 200, 200, 200));
        strip.opaque.assign(200 * 20, 1);
        return made;
    }();
    return instance->canvas;
}

inline std::uint32_t pixel(const Canvas& s, int x, int y) {
    std::uint32_t value;
    std::memcpy(&value, s.pixels + y * s.pitch + x * 4, 4);
    return value;
}

inline void fill(Canvas& s, std::uint32_t colour) {
    for (int y = 0; y < windowHeight; ++y)
        for (int x = 0; x < windowWidth; ++x)
            std::memcpy(s.pixels + y * s.pitch + x * 4, &colour, 4);
}

inline std::vector<std::uint32_t> snapshot(const Canvas& s) {
    std::vector<std::uint32_t> pixels;
    pixels.reserve(windowWidth * windowHeight);
    for (int y = 0; y < windowHeight; ++y)
        for (int x = 0; x < windowWidth; ++x) pixels.push_back(pixel(s, x, y));
    return pixels;
}

using Pixel = std::pair<int, int>;

// Every window pixel that holds colour, in row-major order.
inline std::vector<Pixel> pixelsOf(const Canvas& s, std::uint32_t colour) {
    std::vector<Pixel> found;
    for (int y = 0; y < windowHeight; ++y)
        for (int x = 0; x < windowWidth; ++x)
            if (pixel(s, x, y) == colour) found.emplace_back(x, y);
    return found;
}

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// The red, green and blue of a pixel value in a format of 8-bit channels.
inline Rgb rgbOf(const PixelFormat& f, std::uint32_t value) {
    return {static_cast<int>((value & f.redMask) >> f.redShift), static_cast<int>((value & f.greenMask) >> f.greenShift),
            static_cast<int>((value & f.blueMask) >> f.blueShift)};
}

inline Rgb rgbAt(const Canvas& s, int x, int y) { return rgbOf(s.format, pixel(s, x, y)); }

}  // namespace testcanvas
