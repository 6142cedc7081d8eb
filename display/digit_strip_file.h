#pragma once
// Reading a digit strip BMP into plain pixels without SDL, for canvases with
// no window (video export, icons, tests). It reads what SDL 1.2 reads of an
// uncompressed BMP of 1, 4, 8, 24 or 32 bits per pixel, and gives the pixels
// and colour key SDL's blit would: black keyed away (for a palette, the
// entry nearest to black), colours packed into `format`. The window loads
// its strip through SDL itself (display/sdl_pixels.h).

#include <cstdint>
#include <string>
#include <vector>

#include "display/canvas.h"

// False, leaving `strip` alone, when the file cannot be read or is no such BMP.
bool readDigitStripBmp(const std::string& path, const PixelFormat& format, DigitStrip& strip);
// The same for the bytes of a BMP file.
bool parseDigitStripBmp(const std::vector<std::uint8_t>& file, const PixelFormat& format, DigitStrip& strip);

// The project's own digit strip (the glyphs the build writes to nums.bmp),
// for when no nums.bmp is at hand.
DigitStrip makeOwnDigitStrip(const PixelFormat& format);

// r, g, b packed into format as SDL's blit writes them (no alpha bits).
inline std::uint32_t blitColour(const PixelFormat& f, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return mapColour(f, r, g, b) & ~f.alphaMask;
}
