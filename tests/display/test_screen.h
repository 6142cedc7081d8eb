#pragma once
// The one Screen a test process gets from SDL (the dummy video driver in unit
// tests), opened in record mode on the built digit strip, with helpers to read
// and reset its pixels.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "display/screen.h"

namespace testscreen {

inline Screen& screen() {
    static bool running = true;
    static Screen instance(running, true, std::string(std::getenv("SKORVA_ASSET_DIR")) + "/");
    return instance;
}

inline std::uint32_t pixel(const Screen& s, int x, int y) {
    std::uint32_t value;
    std::memcpy(&value, static_cast<const std::uint8_t*>(s.surface->pixels) + y * s.surface->pitch + x * 4, 4);
    return value;
}

inline void fill(Screen& s, std::uint32_t colour) {
    for (int y = 0; y < windowHeight; ++y)
        for (int x = 0; x < windowWidth; ++x)
            std::memcpy(static_cast<std::uint8_t*>(s.surface->pixels) + y * s.surface->pitch + x * 4, &colour, 4);
}

inline std::vector<std::uint32_t> snapshot(const Screen& s) {
    std::vector<std::uint32_t> pixels;
    pixels.reserve(windowWidth * windowHeight);
    for (int y = 0; y < windowHeight; ++y)
        for (int x = 0; x < windowWidth; ++x) pixels.push_back(pixel(s, x, y));
    return pixels;
}

using Pixel = std::pair<int, int>;

// Every window pixel that holds colour, in row-major order.
inline std::vector<Pixel> pixelsOf(const Screen& s, std::uint32_t colour) {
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

inline Rgb rgbAt(const Screen& s, int x, int y) {
    Uint8 r, g, b;
    SDL_GetRGB(pixel(s, x, y), s.surface->format, &r, &g, &b);
    return {r, g, b};
}

}  // namespace testscreen
