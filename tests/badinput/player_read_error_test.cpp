// A recording that opens but cannot be read (a directory) must end its
// replay as the end of a file does, not be replayed as an endless start pose.

#include <gtest/gtest.h>

#include "recording/recording.h"
#include "tests/support/files.h"

namespace {

TEST(PlayerReadError, ADirectoryEndsTheReplayAtOnce) {
    testfiles::TempDir dir;
    Player player;
    ASSERT_TRUE(openPlayer(player, dir.path())) << "a directory opens for reading on Linux";
    SimState sim;
    initSimState(sim);
    const SimState start = sim;
    int framesShown = 0;
    while (readFrame(player, sim) && framesShown < 10) ++framesShown;
    EXPECT_LE(framesShown, 1);
    EXPECT_EQ(sim.pos[0].x, start.pos[0].x);
    EXPECT_EQ(sim.centre.y, start.centre.y);
}

}  // namespace
