#pragma once
// The digit strip "nums.bmp": ten glyphs 0 to 9 in cells of glyphSize x
// glyphSize pixels that start glyphPitch pixels apart, so neighbouring cells
// share a column. The generator draws it and the HUD blits from it.

#include <cstdint>
#include <vector>

constexpr int glyphPitch = 19;
constexpr int glyphSize = 20;
constexpr int digitStripWidth = 9 * glyphPitch + glyphSize;  // 191
constexpr int digitStripHeight = glyphSize;

// A loaded strip as plain pixels: its colours already in the canvas's pixel
// format, and which pixels its colour key (black) makes transparent.
struct DigitStrip {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // row by row, width per row
    std::vector<std::uint8_t> opaque;   // 0 where the colour key leaves the canvas alone
    bool loaded() const { return width > 0 && height > 0; }
};
