#pragma once
// The game's one display context: the 1024 x 768 window surface, the digit
// image, the frame rhythm and game clock, the view centre, and the control
// timers the player's keys share with it. The drawing operations work on the
// surface pixel by pixel; the surface keeps its pixels between frames because
// every frame erases the previous frame's shapes instead of clearing.

#include <SDL.h>

#include <cstdint>
#include <string>

#include "physics/controls.h"
#include "physics/vec2.h"
#include "platform/clock.h"

constexpr int windowWidth = 1024;
constexpr int windowHeight = 768;

class Screen {
public:
    // Starts SDL and opens the window. When no video surface can be had,
    // surface stays null (the entry reports SDL's error). In record mode the
    // digit image baseDir + "nums.bmp" is loaded; when it is missing the player
    // is told, running is cleared and one number is awaited on standard input.
    // Unless SDL_VIDEODRIVER names a driver, only a real X window is taken:
    // SDL's fallback of drawing the window as text art in the terminal is
    // never what a player wants.
    Screen(bool& running, bool recordMode, const std::string& baseDir);

    SDL_Surface* surface = nullptr;
    SDL_Surface* digitImage = nullptr;
    std::uint32_t lastTick = 0xFFFFFFFFu;  // all bits set: no frame has ended yet
    bool& runFlag;
    ControlState controls;  // turnTime, energy, boostTime and the game clock
    Vec2 viewCentre = Vec2(0.0);
    // Why the event pump cleared the running flag: the window was closed (or
    // Esc pressed), or, in record mode, Backspace asked for a new ride.
    bool restartRequested = false;

    // Ends a frame: the key step (given SDL's key-state array), the event pump
    // (a quit event clears the running flag), presenting the surface, holding
    // the 16 ms rhythm, and the game clock's 33 ms advance with the refill.
    template <class KeyStep>
    void endFrame(KeyStep&& keyStep) {
        keyStep(SDL_GetKeyState(nullptr));
        pumpEvents();
        SDL_Flip(surface);
        holdFrameRhythm();
        controls.clock += 33;
        refillEnergy(controls);
        lastTick = platform::tickCount();
    }

    // Drawing primitives. World coordinates are placed relative to viewCentre;
    // window coordinates are pixels. Every pixel outside the window is dropped.
    std::uint32_t mapColour(std::uint8_t r, std::uint8_t g, std::uint8_t b) const;
    void setViewCentre(Vec2 centre) { viewCentre = centre; }
    void putPixel(std::int32_t x, std::int32_t y, std::uint32_t colour, bool world);
    void drawLine(double x1, double y1, double x2, double y2, std::uint32_t colour);
    void drawCircle(double cx, double cy, double r, std::uint32_t colour);
    void fillRect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                  std::uint32_t colour);

    // Digits from the digit image, 19 pixels apart, leading zeros, last
    // digitCount digits only.
    void drawNumber(std::int32_t value, int digitCount, std::int32_t x, std::int32_t y);
    void blitDigit(SDL_Surface* image, int srcX, int srcY, int w, int h, int dstX, int dstY,
                   bool blackKey);

private:
    bool recordMode_;
    void pumpEvents();
    void holdFrameRhythm();
};

// True when the player chose SDL's video driver through SDL_VIDEODRIVER.
bool videoDriverChosenByUser();

// The vehicle's outline a-b-c, then spokes from a, b and c to the centre point:
// to centre at half the colour value, or, in the erase colour 0, to prevCentre.
void drawTriangle(Vec2 a, Vec2 b, Vec2 c, Screen& screen, std::uint32_t colour, Vec2 centre,
                  Vec2 prevCentre);
