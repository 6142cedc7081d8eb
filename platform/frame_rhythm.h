#pragma once
// The game's frame rhythm: frames are paced 16 ms of wall time apart, so a
// ride runs at 62.5 frames a second (125/2, a frame lasting 2/125 s). The
// window paces by it, videos play at it, and the tools and benchmarks turn
// frame counts into time with it. (The game clock the controls time with
// steps by its own 33 ms a frame.)

#include <cstdint>

constexpr std::uint32_t framePeriodMs = 16;
// Frames a second as a fraction, for encoders that keep rates exactly.
constexpr int frameRateNumerator = 1000 / 8;             // 125
constexpr int frameRateDenominator = framePeriodMs / 8;  // 2
constexpr double framesPerSecond = 1000.0 / framePeriodMs;  // 62.5
static_assert(framesPerSecond * frameRateDenominator == frameRateNumerator, "one rate");
constexpr int framesPerHour = 3600 * 1000 / framePeriodMs;  // 225000

// n frames in seconds: n / 62.5, which is n * 2 / 125 exactly rounded.
constexpr double secondsOfFrames(double frames) { return frames / framesPerSecond; }
