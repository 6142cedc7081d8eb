#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "physics/step.h"
#include "tests/support/vehicle.h"

namespace {

// A tolerance of 0 demands an exact match, and a NaN fails at any tolerance.
void expectVec(Vec2 actual, Vec2 expected, double tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

// Index 0 is the body point, 1 and 2 are the wheels; y grows downwards, so the body point is on
// top.
const Vec2 startPose[3] = {{200, 100}, {100, 200}, {300, 200}};

TEST(StepPhysics, FreeFallAddsTwoThirdsOfGravityPerFrame) {
    const Vec2 velocities[] = {{0, 0}, {2, -1}, {-7.5, 30}};
    for (const Vec2& v : velocities) {
        SimState sim = restingVehicle(startPose[0], startPose[1], startPose[2]);
        sim.gravity = gravityOn;
        for (Vec2& vel : sim.vel) vel = v;
        stepPhysics(sim, LevelView{});
        // One vector serves both checks because the velocity after a frame must equal the distance
        // moved in it.
        const Vec2 expected = v + Vec2(0, 4.0 / 15.0);
        for (int k = 0; k < 3; ++k) {
            expectVec(sim.pos[k] - startPose[k], expected, 1e-9, "displacement");
            expectVec(sim.vel[k], expected, 1e-9, "derived velocity");
        }
    }
}

// Exact comparison works because the rest lengths are computed from these same positions, so no
// spring has even a rounding error to correct.
TEST(StepPhysics, AtRestWithoutGravityNothingMoves) {
    SimState sim = restingVehicle(startPose[0], startPose[1], startPose[2]);
    for (int frame = 0; frame < 50; ++frame) stepPhysics(sim, LevelView{});
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(sim.pos[k].x, startPose[k].x);
        EXPECT_EQ(sim.pos[k].y, startPose[k].y);
        EXPECT_EQ(sim.vel[k].x, 0.0);
        EXPECT_EQ(sim.vel[k].y, 0.0);
    }
}

TEST(StepPhysics, CentreIsTakenFromThePositionsBeforeTheFrame) {
    SimState sim;
    initSimState(sim);
    sim.gravity = gravityOn;
    stepPhysics(sim, LevelView{});
    EXPECT_DOUBLE_EQ(sim.centre.x, 200);
    EXPECT_DOUBLE_EQ(sim.centre.y, 167);
}

TEST(Springs, StretchedSpringPullsTheLighterBodyFurther) {
    // Spring 0 (body point, mass 3, to wheel 1, mass 10) is 110 long against
    // a rest length of 100; springs 1 and 2 are at rest.
    SimState sim = restingVehicle({0, 0}, {110, 0}, {55, 80});
    sim.restLen[0] = 100;
    relaxSprings(sim);
    // The shifts are 400/351 and 120/351, a ratio of 10 to 3, inverse to the masses, so the
    // springs add no net momentum.
    expectVec(sim.pos[0], {400.0 / 351.0, 0}, 1e-12, "body point");
    expectVec(sim.pos[1], {110 - 40.0 / 117.0, 0}, 1e-12, "wheel 1");
    // Wheel 2 must stay put exactly, so springs 1 and 2 may not react to the shift spring 0 gives
    // within the same call.
    expectVec(sim.pos[2], {55, 80}, 0, "wheel 2");
}

TEST(Springs, CoincidingBodiesContributeNothing) {
    SimState sim = restingVehicle({50, 50}, {50, 50}, {50, 150});
    sim.restLen[0] = 100;  // would push them apart if it had a direction
    relaxSprings(sim);
    expectVec(sim.pos[0], {50, 50}, 0, "body point");
    expectVec(sim.pos[1], {50, 50}, 0, "wheel 1");
}

struct InversionCase {
    const char* name;
    Vec2 pos[3];
    // The plain mean of the three positions, rounded: y = (300 + 200 + 200) / 3 = 233.3 gives 233.
    Vec2 centre;
    // Expected change of the body point's velocity; when inside out it is centre minus body point,
    // 233 - 300 = -67. Swapping the wheels restores the start pose's winding, so nothing is added.
    Vec2 added;
};

TEST(Inversion, OnlyAnInsideOutTriangleIsPulledBack) {
    const InversionCase cases[] = {
        {"inside out", {{200, 300}, {100, 200}, {300, 200}}, {200, 233}, {0, -67}},
        {"start pose", {{200, 100}, {100, 200}, {300, 200}}, {200, 167}, {0, 0}},
        {"body point on the wheel line", {{200, 200}, {100, 200}, {300, 200}}, {200, 200}, {0, 0}},
        {"upside down, not inside out", {{200, 300}, {300, 200}, {100, 200}}, {200, 233}, {0, 0}},
    };
    for (const InversionCase& c : cases) {
        SimState sim = restingVehicle(c.pos[0], c.pos[1], c.pos[2]);
        sim.vel[0] = Vec2(1, 2);
        sim.centre = centrePoint(sim.pos);
        expectVec(sim.centre, c.centre, 1e-12, c.name);
        correctInversion(sim);
        expectVec(sim.vel[0], Vec2(1, 2) + c.added, 1e-12, c.name);
    }
}

TEST(StepPhysics, ContactInTheFirstSubstepOnlyStillCounts) {
    // Wheel 1 runs right at 30 per substep: over the small triangle after the
    // first substep's motion, clear of its box after the second.
    SimState sim = restingVehicle(startPose[0], startPose[1], startPose[2]);
    for (Vec2& vel : sim.vel) vel = Vec2(90, 0);
    TestLevel level;
    level.add({120, 210}, {140, 210}, {130, 240});
    for (LevelView view : {level.plainView(), level.boxView(), level.view()}) {
        SimState s = sim;
        stepPhysics(s, view);
        EXPECT_FALSE(s.contact[0]);
        EXPECT_TRUE(s.contact[1]);
        EXPECT_FALSE(s.contact[2]);
        expectVec(s.contactVec[1], {0, -1}, 0, "normal");
        EXPECT_TRUE(s.touchedEdges.contains({0, 0}));
        EXPECT_GT(s.pos[1].x, 140 + s.radius[1]);
    }
}

TEST(StepPhysics, EmptyLevelClearsEveryContact) {
    const Vec2 someVerts[3] = {{0, 0}, {1, 0}, {0, 1}};
    // The vertex pointer is valid here, so the count alone must mark the level as empty, a
    // negative one included.
    for (std::int32_t count : {0, -3}) {
        SimState sim;
        initSimState(sim);
        sim.gravity = gravityOn;
        for (bool& c : sim.contact) c = true;
        stepPhysics(sim, LevelView{someVerts, count, nullptr});
        for (bool c : sim.contact) EXPECT_FALSE(c) << count;
        EXPECT_TRUE(sim.touchedEdges.empty());
    }
}

// Cases the grid hands to the loop over every box, and a fall-back that
// takes a body into another cell: each step must end as the plain loop ends.
TEST(StepPhysics, GridStepsAsThePlainLoopDoes) {
    struct Case {
        const char* what;
        std::function<void(SimState&, TestLevel&)> make;
    };
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    auto floorUnderWheel1 = [](TestLevel& level) { level.add({80, 212}, {120, 212}, {100, 240}); };
    std::vector<Case> cases = {
        {"a body point that is not a number",
         [&](SimState& sim, TestLevel& level) {
             sim.pos[0] = {nan, 100};
             floorUnderWheel1(level);
         }},
        {"a triangle with a vertex that is not a number",
         [&](SimState&, TestLevel& level) {
             level.add({290, 210}, {nan, 210}, {300, 240});
             floorUnderWheel1(level);
         }},
        {"a wheel far beyond every triangle",
         [&](SimState& sim, TestLevel& level) {
             sim.pos[2] = sim.prevPos[2] = {1e7, -1e7};
             floorUnderWheel1(level);
         }},
    };
    // Wheel 1 leaps 600 to the right into a block just past its left side:
    // the push would go the way it travels, so it falls back to where it
    // started, far off in another cell, and meets the small floor there,
    // listed after the block.
    for (double left = 640; left <= 720; left += 4)
        cases.push_back({"a fall-back into another cell", [left, floorUnderWheel1](SimState& sim, TestLevel& level) {
                             sim.vel[1] = {1800, 0};
                             level.add({left, 150}, {left + 400, 150}, {left, 260});
                             floorUnderWheel1(level);
                         }});
    // A wheel of thrice the reach 45 above a triangle, the grid's cells made
    // small by a far field of tiny triangles; shifted down step by step, the
    // wheel and the triangle's grown box lie in different cells in some.
    for (double shift = 0; shift < 64; shift += 4)
        cases.push_back({"a wheel larger than the grid's reach", [shift](SimState& sim, TestLevel& level) {
                             sim.radius[1] = 3 * levelGridReach;
                             for (Vec2& p : sim.pos) p.y += shift;
                             for (Vec2& p : sim.prevPos) p.y += shift;
                             level.add({60, 245 + shift}, {140, 245 + shift}, {100, 300 + shift});
                             for (int i = 0; i < 1000; ++i) {
                                 const Vec2 a(1000 + 63.0 * (i % 32), -1000 + 63.0 * (i / 32));
                                 level.add(a, a + Vec2(3, 0), a + Vec2(0, 3));
                             }
                         }});
    int fellBackOntoTheFloor = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimState sim = restingVehicle(startPose[0], startPose[1], startPose[2]);
        TestLevel level;
        c.make(sim, level);
        SimState plain = sim;
        stepPhysics(plain, level.plainView());
        stepPhysics(sim, level.view());
        EXPECT_TRUE(sameOutcome(plain, sim));
        fellBackOntoTheFloor += plain.touchedEdges.contains({0, 2}) && plain.touchedEdges.contains({1, 0});
    }
    EXPECT_GT(fellBackOntoTheFloor, 0) << "no wheel fell back onto the floor";
}

}  // namespace
