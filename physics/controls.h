#pragma once
// The player's keys, applied at the end of every record-mode frame, and the
// game clock they are timed by.

#include <cstdint>

#include "physics/keys.h"
#include "physics/sim_state.h"

// The game clock counts ticks of its own, 33 per frame whatever the frame took
// (a frame is paced to 16 ms of wall time), so rides time their controls the
// same on every machine. The rotation cooldown, a boost's turn delay and the
// energy refill delay count these ticks.
constexpr std::int32_t gameClockTicksPerFrame = 33;
constexpr std::int32_t fullEnergy = 1000;

// Control timers, boost energy and the game clock: part of a ride's state,
// advanced by the frame, never by the window.
struct ControlState {
    std::int32_t turnTime = -1;  // game-clock tick the rotation cooldown counts from; -1: none yet
    std::int32_t energy = fullEnergy;  // boost energy
    std::int32_t boostTime = 0;  // game-clock tick of the last boost
    std::int32_t clock = 0;      // game clock in ticks
};

// Acts on the key state and then clears its entries 0..255 except a, w, d, s:
// what is left is the state the next frame's keys grow from.
void applyControls(Keys& keys, SimState& sim, ControlState& controls);

// The end of a frame's control time: the clock advances and energy is full
// again once the clock is more than 3000 ticks past the last boost.
void advanceGameClock(ControlState& controls);
