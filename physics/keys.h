#pragma once
// Key codes of SDL 1.2's key-state array, named here so that the controls and
// the replay's fast-forward can be driven by any key state, the window's, a
// test's or one rebuilt from a ride log.

#include <array>

namespace key {
constexpr int backspace = 8;
constexpr int returnKey = 13;
constexpr int escape = 27;
constexpr int space = 32;
constexpr int comma = 44;
constexpr int period = 46;
constexpr int digit0 = 48;  // digits 0 .. 9 are 48 .. 57
constexpr int leftBracket = 91;
constexpr int rightBracket = 93;
constexpr int a = 97;
constexpr int d = 100;
constexpr int e = 101;
constexpr int f = 102;
constexpr int i = 105;
constexpr int q = 113;
constexpr int r = 114;
constexpr int s = 115;
constexpr int w = 119;
constexpr int up = 273;
constexpr int down = 274;
constexpr int right = 275;
constexpr int left = 276;
constexpr int home = 278;
constexpr int end = 279;
constexpr int leftShift = 304;
// Entries 0 .. 255 are cleared after every key step (except a, w, d, s), so
// those keys act once per press; the array itself is larger (SDLK_LAST).
constexpr int resetRangeEnd = 256;
constexpr int stateArraySize = 323;  // SDLK_LAST in SDL 1.2
}  // namespace key

// The key state a frame sees, indexed by SDL 1.2 key code: non-zero while the
// key counts as pressed. A plain value with the layout of SDL's own array, so
// the window copies SDL's state in and out and a frame can be driven from any
// source without a window.
using Keys = std::array<unsigned char, key::stateArraySize>;
