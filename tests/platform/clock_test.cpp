// The frame wait: it sleeps to the instant the tick count has moved on by the
// period, and never returns before.

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

TEST(Clock, WaitReturnsOnlyOnceThePeriodHasPassedOnTheTickCount) {
    struct Case {
        const char* what;
        std::uint32_t startedAgo, period;
    };
    const Case cases[] = {
        {"a whole frame", 0, 16},
        {"the rest of a frame half over", 8, 16},
        {"one millisecond", 0, 1},
        {"no period", 0, 0},
        {"a frame that took longer than the period", 40, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int round = 0; round < 5; ++round) {
            const std::uint32_t since = platform::tickCount() - c.startedAgo;
            platform::waitUntilElapsed(since, c.period);
            EXPECT_GE(platform::tickCount() - since, c.period);
        }
    }
}

}  // namespace
