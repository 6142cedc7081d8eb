/*
 * Turns SDL's pixel format and a loaded digit image into plain data the canvas can draw from
 * without calling SDL. The strip comes from two scratch surfaces in the target's format, onto
 * which the same image is blitted. Comparing them pixel by pixel yields both the converted colours
 * and the transparency.
 */
#include "display/sdl_pixels.h"

#include <cstring>

PixelFormat pixelFormatOf(const SDL_PixelFormat& f) {
    PixelFormat p;
    p.redMask = f.Rmask;
    p.greenMask = f.Gmask;
    p.blueMask = f.Bmask;
    p.alphaMask = f.Amask;
    p.redShift = f.Rshift;
    p.greenShift = f.Gshift;
    p.blueShift = f.Bshift;
    p.redLoss = f.Rloss;
    p.greenLoss = f.Gloss;
    p.blueLoss = f.Bloss;
    return p;
}

namespace {

// The caller frees the result, which is null when SDL cannot create the surface.
SDL_Surface* filledLike(const SDL_Surface* image, const SDL_PixelFormat& target, std::uint32_t fill) {
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, image->w, image->h, 32, target.Rmask, target.Gmask,
                                          target.Bmask, target.Amask);
    if (s) SDL_FillRect(s, nullptr, fill);
    return s;
}

// Valid only for 32-bit surfaces such as filledLike makes. Rows are stepped by pitch, which may be
// larger than width times 4.
std::uint32_t pixelAt(const SDL_Surface* s, int x, int y) {
    std::uint32_t v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * 4, 4);
    return v;
}

}  // namespace

bool digitStripFromSurface(SDL_Surface* image, const SDL_PixelFormat& target, DigitStrip& strip) {
    if (!image || image->w <= 0 || image->h <= 0) return false;
    // SDL's own keyed blit, once over all-zero and once over all-one pixels:
    // where the two differ the key left the target alone, elsewhere both hold
    // the colour the blit converted. So every pixel is what SDL would write.
    SDL_Surface* overZero = filledLike(image, target, 0);
    SDL_Surface* overOnes = filledLike(image, target, 0xFFFFFFFFu);
    bool ok = overZero && overOnes;
    if (ok) {
        SDL_SetColorKey(image, SDL_SRCCOLORKEY, SDL_MapRGB(image->format, 0, 0, 0));
        ok = SDL_BlitSurface(image, nullptr, overZero, nullptr) == 0 &&
             SDL_BlitSurface(image, nullptr, overOnes, nullptr) == 0;
    }
    if (ok) {
        DigitStrip made;
        made.width = image->w;
        made.height = image->h;
        made.pixels.resize(static_cast<std::size_t>(image->w) * image->h);
        made.opaque.resize(made.pixels.size());
        for (int y = 0; y < image->h; ++y)
            for (int x = 0; x < image->w; ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * image->w + x;
                const std::uint32_t zero = pixelAt(overZero, x, y);
                made.pixels[at] = zero;
                // A keyed-out pixel reads 0 on one surface and 0xFFFFFFFF on the other, giving 0
                // here; a copied pixel reads the same on both, giving 1.
                made.opaque[at] = zero == pixelAt(overOnes, x, y);
            }
        // Assigned only after both blits succeeded, so a failure leaves the caller's strip as it
        // was.
        strip = std::move(made);
    }
    if (overZero) SDL_FreeSurface(overZero);
    if (overOnes) SDL_FreeSurface(overOnes);
    return ok;
}
