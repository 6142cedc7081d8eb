#include "display/replay_readout.h"

#include "display/digit_strip.h"

namespace {

constexpr int recordDigits = 8;  // a 1 GiB recording holds 16.7 million records
constexpr std::int32_t glyphTop = readoutBoxY0 + 2;
constexpr std::int32_t recordX = 2;
constexpr std::int32_t countX = recordX + recordDigits * glyphPitch + 24;
constexpr std::int32_t speedX = countX + recordDigits * glyphPitch + 16;
constexpr std::int32_t pauseX = speedX + 2 * glyphPitch + 20 + glyphPitch + 14;
constexpr std::int32_t arrowX = pauseX + 26;

// A slash in the cell of a glyph, from its bottom left to its top right.
void drawSlash(Canvas& canvas, std::int32_t x, std::uint32_t colour) {
    for (int step = 0; step < glyphSize - 4; ++step)
        for (int width = 0; width < 2; ++width)
            putPixel(canvas, x + step / 2 + width, glyphTop + glyphSize - 3 - step, colour, false);
}

// Two bars, the mark of a pause.
void drawPauseMark(Canvas& canvas, std::uint32_t colour) {
    fillRect(canvas, pauseX, glyphTop + 2, pauseX + 6, glyphTop + glyphSize - 2, colour);
    fillRect(canvas, pauseX + 11, glyphTop + 2, pauseX + 17, glyphTop + glyphSize - 2, colour);
}

// A filled triangle pointing the way the replay plays.
void drawArrow(Canvas& canvas, bool backwards, std::uint32_t colour) {
    constexpr int halfHeight = (glyphSize - 4) / 2;
    for (int column = 0; column <= halfHeight; ++column) {
        // Forwards the tallest column is on the left and the tip on the right.
        const std::int32_t x = backwards ? arrowX + halfHeight - column : arrowX + column;
        const std::int32_t middle = glyphTop + glyphSize / 2;
        fillRect(canvas, x, middle - (halfHeight - column), x + 1, middle + (halfHeight - column) + 1, colour);
    }
}

std::int32_t lastDigits(std::uint64_t value) {
    std::uint64_t limit = 1;
    for (int i = 0; i < recordDigits; ++i) limit *= 10;
    return static_cast<std::int32_t>(value % limit);
}

}  // namespace

void eraseReplayReadout(Canvas& canvas) {
    fillRect(canvas, readoutBoxX0, readoutBoxY0, readoutBoxX1, readoutBoxY1, mapColour(canvas, 0, 0, 0));
}

void drawReplayReadout(Canvas& canvas, const ReplayReadout& readout) {
    if (!canvas.digits.loaded()) return;
    eraseReplayReadout(canvas);
    const std::uint32_t white = mapColour(canvas, 255, 255, 255);
    drawSlash(canvas, countX - 18, white);
    drawSlash(canvas, speedX + 2 * glyphPitch + 4, white);
    if (readout.paused) drawPauseMark(canvas, white);
    drawArrow(canvas, readout.backwards, white);
    drawNumber(canvas, lastDigits(readout.record), recordDigits, recordX, glyphTop);
    drawNumber(canvas, lastDigits(readout.count), recordDigits, countX, glyphTop);
    drawNumber(canvas, readout.speedNumerator, 2, speedX, glyphTop);
    drawNumber(canvas, readout.speedDenominator, 1, speedX + 2 * glyphPitch + 20, glyphTop);
}
