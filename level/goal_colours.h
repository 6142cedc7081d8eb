#pragma once
// The colours a goal is drawn in, by the game and in the level tool's
// pictures: red, green, blue.

#include <cstdint>

struct GoalColour {
    std::uint8_t r, g, b;
};
constexpr GoalColour finishColour{255, 200, 0};  // gold
constexpr GoalColour gateColour{0, 130, 130};     // a gate passed or still ahead
constexpr GoalColour nextGateColour{0, 255, 255};  // the gate to pass next
