#pragma once
// The game's window: the 1024 x 768 surface the frames are drawn on (handed
// to them as a Canvas), the event pump, presenting and the 16 ms frame rhythm. It holds no
// gameplay state: what a frame does is the frame's business, and the window's
// end of frame only reports what happened meanwhile.

#include <cstdint>
#include <string>

#include "display/canvas.h"
#include "physics/keys.h"

struct SDL_Surface;

// What ended the game, when something did.
enum class QuitCause { None, WindowClosed, Escape, Signal };

// What happened while a frame was presented.
struct WindowEvents {
    // The key state the next frame sees: the state the frame left (its
    // once-per-press keys cleared), updated by the key events taken since.
    Keys keys{};
    // The window was closed, Esc was pressed, or the process got SIGTERM or
    // SIGINT, which SDL turns into the same quit event as closing the window:
    // the ride ends after this frame.
    bool quit = false;
    QuitCause quitCause = QuitCause::None;  // the first that came, when quit
    // Backspace was pressed: a ride ends after this frame and a new one begins.
    bool newRide = false;
    // Keys that went down since the last frame, even if already released: a
    // quick tap counts as a press.
    Keys wentDown{};
};

class Window {
public:
    // Starts SDL and opens the window. When no video surface can be had,
    // isOpen() is false (the entry reports SDL's error). The digit strip at
    // digitStripPath is loaded; when it is missing in record mode the player
    // is told, digitStripMissing is set and one number is awaited on standard
    // input (a replay draws its readout with the project's own digits).
    // Unless SDL_VIDEODRIVER names a driver, only a real X window is taken:
    // SDL's fallback of drawing the window as text art in the terminal is
    // never what a player wants.
    Window(bool recordMode, const std::string& digitStripPath);

    bool isOpen() const { return surface_ != nullptr; }
    bool digitStripMissing = false;
    // The window surface's pixels and format, and the digit strip as plain
    // pixels: what every frame draws on.
    Canvas canvas;

    // The key state as SDL holds it now: what the first frame sees.
    Keys keys() const;

    // Ends a frame: hands SDL back the key state the frame left, takes every
    // pending event (which brings SDL's key state up to date), presents what
    // was drawn since the last present (canvas.drawn; the whole window the
    // first time) and holds the 16 ms rhythm.
    WindowEvents endFrame(const Keys& keysLeft);

private:
    // Points the canvas at the surface's pixels, locking it first if it must be.
    void drawOnSurface();

    SDL_Surface* surface_ = nullptr;  // SDL owns it
    bool locked_ = false;             // held locked while frames draw, when SDL says it must be
    std::uint32_t lastTick = 0xFFFFFFFFu;  // all bits set: no frame has ended yet
};

// True when the player chose SDL's video driver through SDL_VIDEODRIVER.
bool videoDriverChosenByUser();

// Paints the whole window black: a new ride's first frame erases only the
// start pose, not what the ride before it left.
void clearWindow(Window& window);
