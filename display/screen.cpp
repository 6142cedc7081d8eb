#include "display/screen.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>

namespace {

constexpr std::uint32_t framePeriodMs = 16;

// The erase-and-redraw scheme needs a surface that keeps what was drawn on it.
// A page-flipped hardware surface shows two buffers in turn, so such a surface
// is replaced by a software one.
SDL_Surface* openWindowSurface() {
    SDL_Surface* surface =
        SDL_SetVideoMode(windowWidth, windowHeight, 32, SDL_HWSURFACE | SDL_DOUBLEBUF);
    if (surface && (surface->flags & SDL_HWSURFACE) && (surface->flags & SDL_DOUBLEBUF))
        surface = SDL_SetVideoMode(windowWidth, windowHeight, 32, SDL_SWSURFACE);
    return surface;
}

void reportMissingDigitImage(const std::string& path) {
    if (access(path.c_str(), F_OK) == 0)
        std::cout << "File \"" << path << "\" cannot be read as a BMP image, terminating.\n";
    else
        std::cout << "File \"" << path << "\" not found, terminating.\n";
    std::cout << SDL_GetError() << "\n" << std::flush;
    int answer = 0;
    std::cin >> answer;
}

}  // namespace

bool videoDriverChosenByUser() { return std::getenv("SDL_VIDEODRIVER") != nullptr; }

Screen::Screen(bool& running, bool recordMode, const std::string& baseDir)
    : runFlag(running), recordMode_(recordMode) {
    // Without a display SDL would go on to its text-art drivers (aalib,
    // caca), which take over the terminal and ignore the keys.
    if (!videoDriverChosenByUser()) setenv("SDL_VIDEODRIVER", "x11", 1);
    // The game makes no sound: a real audio device would only cost start-up
    // time and, on machines without one, fill the console with driver noise.
    // A driver the player chose explicitly is left alone.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SDL_Init(SDL_INIT_EVERYTHING);
    surface = openWindowSurface();
    if (!surface) return;
    SDL_WM_SetCaption("KERU", nullptr);
    if (recordMode) {
        const std::string path = baseDir + "nums.bmp";
        digitImage = SDL_LoadBMP_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
        if (!digitImage) {
            runFlag = false;
            reportMissingDigitImage(path);
        }
    }
    controls.clock = 0;
}

void Screen::pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) runFlag = false;
        if (event.type != SDL_KEYDOWN) continue;
        if (event.key.keysym.sym == SDLK_ESCAPE) runFlag = false;
        if (event.key.keysym.sym == SDLK_BACKSPACE && recordMode_) {
            restartRequested = true;
            runFlag = false;
        }
    }
}

void Screen::holdFrameRhythm() {
    if (lastTick != 0xFFFFFFFFu) platform::waitUntilElapsed(lastTick, framePeriodMs);
}
