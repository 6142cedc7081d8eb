/*
 * Pins down the state a ride starts from and how the list of touched edges answers lookups. The
 * pose is compared exactly, without a tolerance.
 */
#include <gtest/gtest.h>

#include "physics/sim_state.h"

namespace {

TEST(SimState, StartPose) {
    SimState sim;
    startRideState(sim);

    const Vec2 pos[3] = {{200, 100}, {100, 200}, {300, 200}};
    const double radius[3] = {10, 15, 15};
    const double mass[3] = {3, 10, 10};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(sim.pos[k].x, pos[k].x);
        EXPECT_EQ(sim.pos[k].y, pos[k].y);
        // The previous position equals the current one, although body 0 already has a velocity.
        EXPECT_EQ(sim.prevPos[k].x, pos[k].x);
        EXPECT_EQ(sim.prevPos[k].y, pos[k].y);
        EXPECT_EQ(sim.radius[k], radius[k]);
        EXPECT_EQ(sim.mass[k], mass[k]);
        // The pose is wider than this: body 0 is about 141.4 from each wheel and the wheels are
        // 200 apart.
        EXPECT_EQ(sim.restLen[k], 100);
        EXPECT_FALSE(sim.contact[k]);
    }
    EXPECT_EQ(sim.vel[0].x, 10);
    EXPECT_EQ(sim.vel[0].y, 0);
    EXPECT_EQ(sim.vel[1].x, 0);
    EXPECT_EQ(sim.vel[2].y, 0);
    EXPECT_EQ(sim.prevCentre.x, 0);
    EXPECT_EQ(sim.prevCentre.y, 0);
    EXPECT_EQ(sim.driveWheel, 1);
    EXPECT_EQ(sim.prevDriveWheel, 1);
    EXPECT_EQ(sim.frameCount, 0);
    EXPECT_TRUE(sim.touchedEdges.empty());
    EXPECT_EQ(sim.gravity.y, 0.4);  // set by the entry, left alone by initSimState
}

// After two equal adds, clear has to remove both copies, or the last lookup would still find one.
TEST(SimState, TouchedEdgesMatchBothFieldsAndKeepDuplicates) {
    TouchedEdges edges;
    edges.add({3, 1});
    edges.add({3, 1});
    EXPECT_TRUE(edges.contains({3, 1}));
    EXPECT_FALSE(edges.contains({3, 2}));
    EXPECT_FALSE(edges.contains({1, 3}));
    edges.clear();
    EXPECT_FALSE(edges.contains({3, 1}));
}

}  // namespace
