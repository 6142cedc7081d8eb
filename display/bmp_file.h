#pragma once
// A BMP image read only when its file is a regular one: a FIFO in the place
// of nums.bmp would make SDL's own open wait for a writer, and a device such
// as /dev/zero never end.

#include <SDL.h>

// The image, or nullptr when the file is missing, no regular file, larger
// than any digit strip (64 MiB) or no BMP that SDL reads.
SDL_Surface* loadRegularBmp(const char* path);
