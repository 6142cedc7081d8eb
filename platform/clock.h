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

// Returns once tickCount() - since >= periodMs, sleeping until the instant the
// tick count gets there: the rhythm of a busy wait without its processor time.
void waitUntilElapsed(std::uint32_t since, std::uint32_t periodMs);

// Local date as "MM/DD/YY" and local time as "hh:mm:ss" (24-hour clock).
std::string localDateText();
std::string localTimeText();

}  // namespace platform
