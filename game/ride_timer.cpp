/*
 * Turns a frame count into seconds and hundredths on the canvas. drawRideTimer blacks the box
 * first because drawSecondsAt paints over whatever is there.
 */
#include "game/ride_timer.h"

#include "game/course_timing.h"

namespace {

constexpr std::int32_t pointAfter = 3 * 19 + 1;  // after three digits
constexpr std::int32_t hundredthsAfter = pointAfter + 4;
constexpr std::int32_t pointY = 16;
constexpr std::int32_t pointSize = 2;

}  // namespace

void eraseRideTimer(Canvas& canvas) {
    fillRect(canvas, timerBoxX0, timerBoxY0, timerBoxX1, timerBoxY1, mapColour(canvas, 0, 0, 0));
}

void drawRideTimer(Canvas& canvas, std::int32_t frames) {
    fillRect(canvas, timerBoxX0, timerBoxY0, timerBoxX1, timerBoxY1, mapColour(canvas, 0, 0, 0));
    drawSecondsAt(canvas, frames, timerBoxX0);
}

void drawSecondsAt(Canvas& canvas, std::int32_t frames, std::int32_t x) {
    // The product is taken in 64 bits so a large frame count cannot overflow. For 41280 ms the two
    // numbers are 41 and 28; hundredths are cut, not rounded, and 1000 s shows as 0.
    const std::int64_t ms = static_cast<std::int64_t>(frames) * framePeriodMs;
    const std::int32_t pointX = x + pointAfter;
    if (canvas.digits.loaded())
        fillRect(canvas, pointX, pointY, pointX + pointSize, pointY + pointSize, mapColour(canvas, 255, 255, 255));
    drawNumber(canvas, static_cast<std::int32_t>(ms / 1000 % 1000), 3, x, 0);
    drawNumber(canvas, static_cast<std::int32_t>(ms % 1000 / 10), 2, x + hundredthsAfter, 0);
}
