#pragma once
// The HUD's timer of a ride on a course: seconds and hundredths with the
// digit strip, right of the two area numbers and drawn the same way (a box
// filled black, then the digits). Like them it needs the digit strip.

#include <cstdint>

#include "display/canvas.h"

// The box the timer covers, in window pixels: x0 <= x < x1, y0 <= y < y1.
constexpr std::int32_t timerBoxX0 = 200;
constexpr std::int32_t timerBoxY0 = 0;
constexpr std::int32_t timerBoxX1 = 304;
constexpr std::int32_t timerBoxY1 = 22;

// frames times framePeriodMs as SSS.hh (the last three digits of the seconds).
void drawRideTimer(Canvas& canvas, std::int32_t frames);
// The same digits and point with the seconds' first digit at column x, over
// what is there.
void drawSecondsAt(Canvas& canvas, std::int32_t frames, std::int32_t x);
// Paints the timer's box black, once, when the timer goes.
void eraseRideTimer(Canvas& canvas);
