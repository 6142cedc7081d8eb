#include "display/window.h"

#include <SDL.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "display/bmp_file.h"
#include "display/digit_strip_file.h"
#include "display/sdl_pixels.h"
#include "platform/clock.h"
#include "platform/frame_rhythm.h"

namespace {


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
    // The game then ends without riding. Started from a launcher in a console
    // window that closes with the game, the message would vanish unread: the
    // game waits for a number (any answer) first.
    int answer = 0;
    std::cin >> answer;
}

// SDL's own key-state array, which its event pump updates.
unsigned char* sdlKeyState() {
    int count = 0;
    unsigned char* state = SDL_GetKeyState(&count);
    return count >= key::stateArraySize ? state : nullptr;
}

// Sends the window the boxes of pixels drawn since the last present: the
// rest of the surface is what the window already shows.
void presentDrawn(SDL_Surface* surface, Canvas& canvas) {
    SDL_Rect rects[DrawnBands::count];
    int n = 0;
    for (const PixelBox& box : canvas.drawn.band)
        if (!box.empty())
            rects[n++] = {static_cast<Sint16>(box.left), static_cast<Sint16>(box.top),
                          static_cast<Uint16>(box.right - box.left), static_cast<Uint16>(box.bottom - box.top)};
    if (n > 0) SDL_UpdateRects(surface, n, rects);
    canvas.drawn = DrawnBands{};
}

// SDL turns SIGTERM and SIGINT into the quit event a closed window sends. To
// tell the two apart, a handler of ours goes first, notes the signal and
// hands it on to SDL's.
volatile std::sig_atomic_t quitSignalSeen = 0;
struct sigaction sdlTermAction {}, sdlIntAction {};

void noteQuitSignal(int sig) {
    quitSignalSeen = 1;
    const struct sigaction& sdl = sig == SIGTERM ? sdlTermAction : sdlIntAction;
    if (sdl.sa_handler != SIG_DFL && sdl.sa_handler != SIG_IGN && sdl.sa_handler != nullptr) sdl.sa_handler(sig);
}

// Only where SDL handles the signal with a plain handler, as it does.
void noteBeforeSdl(int sig, struct sigaction& sdl) {
    struct sigaction previous {};
    if (sigaction(sig, nullptr, &previous) != 0 || (previous.sa_flags & SA_SIGINFO) ||
        previous.sa_handler == SIG_DFL || previous.sa_handler == SIG_IGN)
        return;
    sdl = previous;
    struct sigaction ours {};
    ours.sa_handler = noteQuitSignal;
    sigemptyset(&ours.sa_mask);
    sigaction(sig, &ours, nullptr);
}

void noteQuit(WindowEvents& events, QuitCause cause) {
    if (!events.quit) events.quitCause = cause;
    events.quit = true;
}

}  // namespace

bool videoDriverChosenByUser() { return std::getenv("SDL_VIDEODRIVER") != nullptr; }

Window::Window(bool recordMode, const std::string& digitStripPath) {
    // Without a display SDL would go on to its text-art drivers (aalib,
    // caca), which take over the terminal and ignore the keys.
    if (!videoDriverChosenByUser()) setenv("SDL_VIDEODRIVER", "x11", 1);
    // Video brings the event queue with it; the game keeps its own clock and
    // makes no sound, so SDL's timer thread, audio, joystick and CD-ROM
    // subsystems stay off.
    SDL_Init(SDL_INIT_VIDEO);
    noteBeforeSdl(SIGTERM, sdlTermAction);
    noteBeforeSdl(SIGINT, sdlIntAction);
    surface_ = openWindowSurface();
    if (!surface_) return;
    SDL_WM_SetCaption("KERU", nullptr);
    canvas.format = pixelFormatOf(*surface_->format);
    drawOnSurface();
    // The strip is turned into plain pixels once; the image itself is done with.
    if (SDL_Surface* image = loadRegularBmp(digitStripPath.c_str())) {
        digitStripFromSurface(image, *surface_->format, canvas.digits);
        SDL_FreeSurface(image);
    }
    // A replay draws digits only in its readout, which the project's own
    // digits serve as well when the strip is missing.
    if (!canvas.digits.loaded() && !recordMode) canvas.digits = makeOwnDigitStrip(canvas.format);
    if (!canvas.digits.loaded() && recordMode) {
        digitStripMissing = true;
        reportMissingDigitImage(digitStripPath);
    }
}

Keys Window::keys() const {
    Keys keys{};
    if (const unsigned char* state = sdlKeyState()) std::memcpy(keys.data(), state, keys.size());
    return keys;
}

WindowEvents Window::endFrame(const Keys& keysLeft) {
    // SDL sets a key's entry only on a key-down event (its key repeat stays
    // off), so an entry the frame cleared stays clear while the key is held.
    if (unsigned char* state = sdlKeyState()) std::memcpy(state, keysLeft.data(), keysLeft.size());
    WindowEvents events;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT)
            noteQuit(events, quitSignalSeen ? QuitCause::Signal : QuitCause::WindowClosed);
        if (event.type != SDL_KEYDOWN) continue;
        if (event.key.keysym.sym < key::stateArraySize) events.wentDown[event.key.keysym.sym] = 1;
        if (event.key.keysym.sym == SDLK_ESCAPE) noteQuit(events, QuitCause::Escape);
        if (event.key.keysym.sym == SDLK_BACKSPACE) events.newRide = true;
    }
    events.keys = keys();
    // SDL presents a surface only while it is unlocked.
    if (locked_) SDL_UnlockSurface(surface_);
    locked_ = false;
    presentDrawn(surface_, canvas);
    drawOnSurface();
    if (lastTick != 0xFFFFFFFFu) platform::waitUntilElapsed(lastTick, framePeriodMs);
    lastTick = platform::tickCount();
    return events;
}

void Window::drawOnSurface() {
    // A software surface, as the window takes, needs no lock; a surface SDL
    // says must be locked gives its pixels only while it is.
    if (SDL_MUSTLOCK(surface_)) locked_ = SDL_LockSurface(surface_) == 0;
    canvas.pixels = static_cast<std::uint8_t*>(surface_->pixels);
    canvas.pitch = surface_->pitch;
}

void clearWindow(Window& window) {
    fillRect(window.canvas, 0, 0, windowWidth, windowHeight, 0);
    markWholeWindowDrawn(window.canvas);
}
