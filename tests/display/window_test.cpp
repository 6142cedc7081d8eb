// The window's end of frame on SDL's dummy video driver: it hands SDL back
// the key state the frame left and reports what the events said.

#include <SDL.h>
#include <gtest/gtest.h>

#include "display/window.h"

namespace {

// Ends frames on an SDL window and checks what comes back: the keys, the quit and new-ride flags,
// and the boxes of the canvas that wait to be presented. Events are pushed into SDL's queue first,
// and the next endFrame reports them. The window is created on the first call and shared by the
// tests, so what one test leaves in it is still there for the next.
Window& dummyWindow() {
    static Window* window = new Window(false, "");
    return *window;
}

// SDL_PushEvent copies the event into its queue, so a local one will do.
void pushKeyDown(SDLKey sym) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = sym;
    SDL_PushEvent(&event);
}

TEST(Window, HandsSdlTheKeysTheFrameLeftAndReportsQuitAndNewRide) {
    Window& window = dummyWindow();
    ASSERT_TRUE(window.isOpen()) << SDL_GetError();

    Keys left{};
    left[key::d] = 1;
    left[key::up] = 1;
    WindowEvents events = window.endFrame(left);
    EXPECT_TRUE(events.keys == left) << "no key event came, so the next frame sees what this one left";
    EXPECT_TRUE(window.keys() == left);
    EXPECT_FALSE(events.quit);
    EXPECT_FALSE(events.newRide);

    // The frame cleared d: SDL must not bring it back without a new key-down.
    left[key::d] = 0;
    // Still no event in the queue, so d can only come from the keys handed over.
    EXPECT_EQ(window.endFrame(left).keys[key::d], 0);

    // SDLK_UNKNOWN stands for no key press at all.
    struct Case {
        const char* what;
        bool quitEvent;
        SDLKey key;
        bool quit, newRide;
    };
    const Case cases[] = {
        {"window closed, SIGTERM or SIGINT", true, SDLK_UNKNOWN, true, false},
        {"Esc", false, SDLK_ESCAPE, true, false},
        {"Backspace", false, SDLK_BACKSPACE, false, true},
        {"Backspace and a quit", true, SDLK_BACKSPACE, true, true},
        {"another key", false, SDLK_x, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.quitEvent) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
        if (c.key != SDLK_UNKNOWN) pushKeyDown(c.key);
        // Each case relies on this call having used up the events of the one before: Backspace
        // expects no quit right after Esc did.
        events = window.endFrame(Keys{});
        EXPECT_EQ(events.quit, c.quit);
        EXPECT_EQ(events.newRide, c.newRide);
    }
}

TEST(Window, PresentsTheWholeWindowFirstAndAfterAClearThenOnlyWhatWasDrawn) {
    Window& window = dummyWindow();
    ASSERT_TRUE(window.isOpen()) << SDL_GetError();
    Canvas& canvas = window.canvas;
    const PixelBox whole = PixelBox::wholeWindow();
    auto same = [](const PixelBox& box, const PixelBox& want) {
        return box.left == want.left && box.top == want.top && box.right == want.right && box.bottom == want.bottom;
    };
    // Bounds alone would also match scattered boxes: two of 10 x 10 in opposite corners span {10,
    // 20, 30, 40} but cover 200 pixels, not 400.
    auto boxIs = [&](const PixelBox& want) { return same(canvas.drawn.bounds(), want) && canvas.drawn.area() == want.area(); };
    // Asks a fresh canvas, since the shared window may already have presented a frame.
    EXPECT_EQ(Canvas{}.drawn.area(), whole.area()) << "a window's first frame presents all of it";

    // Takes whatever was waiting, so that the rectangle below is the only thing drawn.
    window.endFrame(Keys{});
    EXPECT_TRUE(canvas.drawn.empty()) << "a present takes the boxes";
    fillRect(canvas, 10, 20, 30, 40, mapColour(canvas, 255, 0, 0));
    EXPECT_TRUE(boxIs({10, 20, 30, 40}));
    clearWindow(window);
    EXPECT_TRUE(boxIs(whole)) << "a cleared window is presented whole";
    window.endFrame(Keys{});
    EXPECT_TRUE(canvas.drawn.empty());
}

}  // namespace
