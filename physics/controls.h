#pragma once
// The player's keys, applied at the end of every record-mode frame.

#include <cstdint>

#include "physics/sim_state.h"

// Control timers and boost energy; the Screen holds one and advances its clock.
struct ControlState {
    std::int32_t turnTime = -1;  // game-clock time the rotation cooldown counts from; -1: none yet
    std::int32_t energy = 1000;  // boost energy
    std::int32_t boostTime = 0;  // game-clock time of the last boost
    std::int32_t clock = 0;      // game clock, 33 ms per frame
};

constexpr std::int32_t fullEnergy = 1000;

// Reads and clears (codes 0..255 except a, w, d, s) the key-state array.
void applyControls(unsigned char* keys, SimState& sim, ControlState& controls);

// Called by the Screen after the clock has advanced: energy is full again once
// the clock is more than 3000 ms past the last boost.
inline void refillEnergy(ControlState& controls) {
    if (controls.clock > controls.boostTime + 3000) controls.energy = fullEnergy;
}
