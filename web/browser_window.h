#pragma once
// The game's window in a web page: the canvas is plain memory the frames draw
// on, presented by its drawn boxes onto the page's <canvas id="canvas">; the
// keys come from the page's keyboard events as the game's key codes. The
// frame rhythm is not the window's business here: the browser calls the game
// back once per animation frame, and the entry runs the frames that are due.

#include <cstdint>
#include <string>
#include <vector>

#include "display/canvas.h"
#include "display/window.h"
#include "physics/keys.h"

class BrowserWindow {
public:
    // Starts taking the page's key events and loads the digit strip
    // digitStripPath (a missing strip leaves the numbers out).
    explicit BrowserWindow(const std::string& digitStripPath);
    BrowserWindow(const BrowserWindow&) = delete;
    BrowserWindow& operator=(const BrowserWindow&) = delete;

    Canvas canvas;

    // The key state the next frame sees: starts from keysLeft (what the
    // frame left of the state), updated by the key events that came since
    // the last call, in order. Key repeats never come in, and every key is
    // released when the page or the canvas loses focus.
    WindowEvents takeEvents(const Keys& keysLeft);
    // The key state now, without taking events: what a first frame sees.
    Keys keys() const { return state_; }
    // Puts what was drawn since the last present on the page.
    void present();
    // The whole canvas black, to be presented whole.
    void clear();

    // Called by the page's event handlers.
    void keyEvent(int code, bool down);
    void releaseAllKeys();

private:
    struct KeyEvent {
        std::int16_t code;  // -1: every key released
        bool down;
    };
    std::vector<std::uint32_t> memory_;
    std::vector<std::uint8_t> rgba_;  // one box at a time, as the page's ImageData wants it
    Keys state_{};
    std::vector<KeyEvent> queue_;
};

// The game's key code (SDL 1.2's) for a KeyboardEvent.code, or -1 for a key
// the game has no use for.
int gameKeyCode(const char* code);
