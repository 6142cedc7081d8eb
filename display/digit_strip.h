#pragma once
// The digit strip "nums.bmp": ten glyphs 0 to 9 in cells of glyphSize x
// glyphSize pixels that start glyphPitch pixels apart, so neighbouring cells
// share a column. The generator draws it and the HUD blits from it.

constexpr int glyphPitch = 19;
constexpr int glyphSize = 20;
constexpr int digitStripWidth = 9 * glyphPitch + glyphSize;  // 191
constexpr int digitStripHeight = glyphSize;
