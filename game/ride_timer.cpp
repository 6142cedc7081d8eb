#include "game/ride_timer.h"

#include "game/course_timing.h"

namespace {

constexpr std::int32_t secondsX = timerBoxX0;
constexpr std::int32_t pointX = secondsX + 3 * 19 + 1;  // after three digits
constexpr std::int32_t hundredthsX = pointX + 4;
constexpr std::int32_t pointY = 16;
constexpr std::int32_t pointSize = 2;

}  // namespace

void eraseRideTimer(Canvas& canvas) {
    fillRect(canvas, timerBoxX0, timerBoxY0, timerBoxX1, timerBoxY1, mapColour(canvas, 0, 0, 0));
}

void drawRideTimer(Canvas& canvas, std::int32_t frames) {
    const std::int64_t ms = static_cast<std::int64_t>(frames) * frameMilliseconds;
    fillRect(canvas, timerBoxX0, timerBoxY0, timerBoxX1, timerBoxY1, mapColour(canvas, 0, 0, 0));
    if (canvas.digits.loaded())
        fillRect(canvas, pointX, pointY, pointX + pointSize, pointY + pointSize, mapColour(canvas, 255, 255, 255));
    drawNumber(canvas, static_cast<std::int32_t>(ms / 1000 % 1000), 3, secondsX, 0);
    drawNumber(canvas, static_cast<std::int32_t>(ms % 1000 / 10), 2, hundredthsX, 0);
}
