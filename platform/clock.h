#pragma once
// The few operating-system services the game relies on: a millisecond tick
// counter for frame pacing and the local date and time as short texts for
// naming recordings.

#include <cstdint>
#include <string>

namespace platform {

// Milliseconds from a monotonic clock, wrapping at 2^32. Only differences of
// readings mean anything (unsigned subtraction handles the wrap).
std::uint32_t tickCount();

// Returns once tickCount() - since >= periodMs. Sleeps for most of the wait and
// spins only for the last millisecond, so the frame rhythm is as exact as a
// pure busy wait without burning a core.
void waitUntilElapsed(std::uint32_t since, std::uint32_t periodMs);

// Local date as "MM/DD/YY" and local time as "hh:mm:ss" (24-hour clock).
std::string localDateText();
std::string localTimeText();

}  // namespace platform
