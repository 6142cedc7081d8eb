#pragma once
// The replay's readout along the bottom left of the window: the record shown
// and the number of records, the speed as a fraction, a pause mark while
// paused and an arrow for the direction of play. Digits come from the digit
// strip; without one nothing is drawn. Like the HUD it lies on top of the
// scene in a black box of its own.

#include <cstdint>

#include "display/canvas.h"

struct ReplayReadout {
    std::uint64_t record = 0;  // counted from 0, as trimbo counts
    std::uint64_t count = 0;
    int speedNumerator = 1;
    int speedDenominator = 1;
    bool paused = false;
    bool backwards = false;
};

// The box the readout covers, in window pixels: x0 <= x < x1, y0 <= y < y1.
constexpr std::int32_t readoutBoxX0 = 0;
constexpr std::int32_t readoutBoxY0 = 744;
constexpr std::int32_t readoutBoxX1 = 500;
constexpr std::int32_t readoutBoxY1 = 768;

void drawReplayReadout(Canvas& canvas, const ReplayReadout& readout);
// Paints the readout's box black, as the frame after the readout was hidden
// must before it draws the scene over it.
void eraseReplayReadout(Canvas& canvas);
