#pragma once
// SDL surfaces as the plain pixels the canvas draws with: the window's pixel
// format, and a digit strip SDL loaded turned into the pixels and colour key
// its blit onto the window would use. Only the window and its tests see this.

#include <SDL.h>

#include "display/canvas.h"

PixelFormat pixelFormatOf(const SDL_PixelFormat& format);

// The strip as SDL 1.2's colour-keyed blit (black keyed away, in the image's
// own format) would copy it onto a surface of `target`'s format. False when
// SDL cannot make the surfaces to work this out on.
bool digitStripFromSurface(SDL_Surface* image, const SDL_PixelFormat& target, DigitStrip& strip);
