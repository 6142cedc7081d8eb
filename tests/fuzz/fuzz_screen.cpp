/*
 * Builds the drawing target on the first call and hands the same object back on every later one.
 */
#include "tests/fuzz/fuzz_screen.h"

#include <cstdlib>

#include "tests/fuzz/fuzz_support.h"

namespace fuzz {

Screen& dummyScreen() {
    static bool running = true;
    static Screen* screen = [] {
        // Both variables must be set before the Screen is made, because SDL reads them when its
        // subsystems start.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        auto* made = new Screen(running, false, "");
        if (!made->surface) fail("no dummy video surface");
        made->digitImage = SDL_CreateRGBSurface(SDL_SWSURFACE, 200, 20, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        if (!made->digitImage) fail("no stand-in digit strip");
        SDL_FillRect(made->digitImage, nullptr, SDL_MapRGB(made->digitImage->format, 200, 200, 200));
        return made;
    }();
    return *screen;
}

}  // namespace fuzz
