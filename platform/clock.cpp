#include "platform/clock.h"

#include <ctime>

namespace platform {

namespace {

std::uint64_t monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

}  // namespace

std::uint32_t tickCount() { return static_cast<std::uint32_t>(monotonicMs()); }

void waitUntilElapsed(std::uint32_t since, std::uint32_t periodMs) {
    for (;;) {
        const std::uint64_t nowMs = monotonicMs();
        const std::uint32_t elapsed = static_cast<std::uint32_t>(nowMs) - since;
        if (elapsed >= periodMs) return;
        // The tick count reaches since + periodMs at the very start of that
        // millisecond of the monotonic clock: sleep until that instant. An
        // interruption by a signal only brings the next round sooner.
        const std::uint64_t deadlineMs = nowMs + (periodMs - elapsed);
        timespec deadline{};
        deadline.tv_sec = static_cast<time_t>(deadlineMs / 1000u);
        deadline.tv_nsec = static_cast<long>(deadlineMs % 1000u) * 1000000L;
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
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
