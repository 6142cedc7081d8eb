// The digit display: numbers copied glyph by glyph from the digit strip, with
// the clipping and colour key of SDL 1.2's blit, which drew them before the
// canvas was plain memory and whose pictures the tests hold.

#include <cstring>

#include "display/canvas.h"
#include "display/digit_strip.h"

void drawNumber(Canvas& canvas, std::int32_t value, int digitCount, std::int32_t x, std::int32_t y) {
    // 64-bit powers keep a digit count above 10 defined: its leading digits are 0.
    std::int64_t power = 1;
    for (int i = 1; i < digitCount; ++i) power *= 10;
    for (int i = 0; i < digitCount; ++i, power /= 10) {
        // Truncating division: a negative value gives digits 0 to -9, whose
        // source cell starts left of the strip and is clipped by the blit.
        const int digit = static_cast<int>((value / power) % 10);
        blitDigit(canvas, canvas.digits, glyphPitch * digit, 0, glyphSize, glyphSize, x + glyphPitch * i, y, true);
    }
}

namespace {

// SDL's rectangle: signed 16-bit position, unsigned 16-bit size.
struct BlitRect {
    std::int16_t x, y;
    std::uint16_t w, h;
};

// One axis of SDL_UpperBlit's clipping, step for step: the source span
// [from, from + length) is cut to the strip (a part before it moves the
// destination on by as much) and then to the window. The axes never mix.
void clipAxis(std::int16_t sourcePos, std::uint16_t sourceSize, int stripSize, int windowSize,
              std::int16_t& destination, int& from, int& length) {
    from = sourcePos;
    length = sourceSize;
    if (from < 0) {
        length += from;
        destination = static_cast<std::int16_t>(destination - from);
        from = 0;
    }
    if (stripSize - from < length) length = stripSize - from;
    int d = 0 - destination;
    if (d > 0) {
        length -= d;
        destination = static_cast<std::int16_t>(destination + d);
        from += d;
    }
    d = destination + length - windowSize;
    if (d > 0) length -= d;
}

}  // namespace

void blitDigit(Canvas& canvas, const DigitStrip& strip, int srcX, int srcY, int w, int h, int dstX, int dstY,
               bool blackKey) {
    if (!strip.loaded()) return;
    const BlitRect source{static_cast<std::int16_t>(srcX), static_cast<std::int16_t>(srcY),
                          static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h)};
    BlitRect destination{static_cast<std::int16_t>(dstX), static_cast<std::int16_t>(dstY), 0, 0};
    int fromX = 0, fromY = 0, width = 0, height = 0;
    clipAxis(source.x, source.w, strip.width, windowWidth, destination.x, fromX, width);
    clipAxis(source.y, source.h, strip.height, windowHeight, destination.y, fromY, height);
    if (width <= 0 || height <= 0) return;
    for (int row = 0; row < height; ++row) {
        const std::size_t from = static_cast<std::size_t>(fromY + row) * strip.width + fromX;
        std::uint8_t* to = canvas.pixels + (destination.y + row) * canvas.pitch + destination.x * 4;
        for (int column = 0; column < width; ++column, to += 4)
            if (!blackKey || strip.opaque[from + column]) std::memcpy(to, &strip.pixels[from + column], 4);
    }
    markDrawn(canvas, destination.x, destination.y, destination.x + width, destination.y + height);
}
