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
    std::fprintf(stderr, "%s: %s\n", what.c_str(), SDL_GetError());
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
        made->canvas.digitImage = SDL_CreateRGBSurface(SDL_SWSURFACE, 200, 20, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        if (!made->canvas.digitImage) giveUp("no stand-in digit strip");
        SDL_FillRect(made->canvas.digitImage, nullptr, SDL_MapRGB(made->canvas.digitImage->format, 200, 200, 200));
        return made;
    }();
    return instance->canvas;
}

inline std::uint32_t pixel(const Canvas& s, int x, int y) {
    std::uint32_t value;
    std::memcpy(&value, static_cast<const std::uint8_t*>(s.surface->pixels) + y * s.surface->pitch + x * 4, 4);
    return value;
}

inline void fill(Canvas& s, std::uint32_t colour) {
    for (int y = 0; y < windowHeight; ++y)
        for (int x = 0; x < windowWidth; ++x)
            std::memcpy(static_cast<std::uint8_t*>(s.surface->pixels) + y * s.surface->pitch + x * 4, &colour, 4);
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

inline Rgb rgbAt(const Canvas& s, int x, int y) {
    Uint8 r, g, b;
    SDL_GetRGB(pixel(s, x, y), s.surface->format, &r, &g, &b);
    return {r, g, b};
}

}  // namespace testcanvas
