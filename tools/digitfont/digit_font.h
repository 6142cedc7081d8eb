#pragma once
// The project's own digit strip: ten glyphs 0 to 9, white on black, in the
// cells of display/digit_strip.h, as the bytes of a 24-bit BMP. The build
// writes it to nums.bmp; the game and the video export draw with it when no
// nums.bmp is at hand. Needs no SDL.

#include <cstdint>
#include <vector>

std::vector<std::uint8_t> digitStripBmp();
