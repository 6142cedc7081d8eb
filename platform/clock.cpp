/*
 * Reads the monotonic clock for frame pacing and the wall clock for date and time texts, so
 * setting the system time does not disturb the pacing.
 */
#include "platform/clock.h"

#include <ctime>

namespace platform {

std::uint32_t tickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                             static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

void waitUntilElapsed(std::uint32_t since, std::uint32_t periodMs) {
    for (;;) {
        // Holds across the wrap: since 4294967290 and a reading of 10 give 16. Measuring anew each
        // pass also covers a nap cut short by a signal.
        const std::uint32_t elapsed = tickCount() - since;
        if (elapsed >= periodMs) return;
        const std::uint32_t remaining = periodMs - elapsed;
        if (remaining > 1) {
            timespec nap{0, static_cast<long>(remaining - 1) * 1000000L};
            nanosleep(&nap, nullptr);
        }
    }
}

namespace {
std::string formatLocalNow(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Both formats give 8 characters plus the terminator.
    char text[16] = {};
    std::strftime(text, sizeof text, format, &local);
    return text;
}
}  // namespace

std::string localDateText() { return formatLocalNow("%m/%d/%y"); }
std::string localTimeText() { return formatLocalNow("%H:%M:%S"); }

}  // namespace platform
