// The digit display: numbers blitted glyph by glyph from the digit strip.

#include <cstdint>
#include <vector>

#include "display/canvas.h"
#include "display/digit_strip.h"
#include "tools/digitfont/digit_font.h"

void drawNumber(Canvas& canvas, std::int32_t value, int digitCount, std::int32_t x, std::int32_t y) {
    // 64-bit powers keep a digit count above 10 defined: its leading digits are 0.
    std::int64_t power = 1;
    for (int i = 1; i < digitCount; ++i) power *= 10;
    for (int i = 0; i < digitCount; ++i, power /= 10) {
        // Truncating division: a negative value gives digits 0 to -9, whose
        // source cell starts left of the strip and is clipped by the blit.
        const int digit = static_cast<int>((value / power) % 10);
        blitDigit(canvas, canvas.digitImage, glyphPitch * digit, 0, glyphSize, glyphSize, x + glyphPitch * i, y,
                  true);
    }
}

void blitDigit(Canvas& canvas, SDL_Surface* image, int srcX, int srcY, int w, int h, int dstX, int dstY,
               bool blackKey) {
    if (!image) return;
    if (blackKey) SDL_SetColorKey(image, SDL_SRCCOLORKEY, SDL_MapRGB(image->format, 0, 0, 0));
    SDL_Rect source{static_cast<Sint16>(srcX), static_cast<Sint16>(srcY), static_cast<Uint16>(w),
                    static_cast<Uint16>(h)};
    SDL_Rect destination{static_cast<Sint16>(dstX), static_cast<Sint16>(dstY), 0, 0};
    // The blit leaves the clipped rectangle it wrote in destination.
    if (SDL_UpperBlit(image, &source, canvas.surface, &destination) == 0)
        markDrawn(canvas, destination.x, destination.y, destination.x + destination.w, destination.y + destination.h);
}

SDL_Surface* makeOwnDigitStrip() {
    const std::vector<std::uint8_t> bmp = digitStripBmp();
    // SDL copies the pixels into a surface of its own.
    return SDL_LoadBMP_RW(SDL_RWFromConstMem(bmp.data(), static_cast<int>(bmp.size())), 1);
}
