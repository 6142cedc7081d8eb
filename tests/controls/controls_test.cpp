// The player's key step on a hand-built vehicle, frame by frame: the key state
// is the test's own, and a frame ends as the game's frame ends it (the game
// clock advanced, then the energy refill).

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "physics/controls.h"
#include "physics/keys.h"
#include "physics/sim_state.h"

namespace {

// A vehicle as initSimState leaves it, with gravity on and a centre chosen so that pushes on the
// body point come out as round numbers along one axis. Its offset from the centre is (0, -50), and
// y grows downwards.
struct Rig {
    SimState sim;
    ControlState controls;
    Keys keys{};

    Rig() {
        initSimState(sim);
        sim.gravity = gravityOn;
        // Body point (200, 100) straight above the centre, the wheels below it.
        sim.centre = Vec2(200.0, 150.0);
    }

    void press(int code) { keys[code] = 1; }
    void release(int code) { keys[code] = 0; }
    // Runs the key step alone, so the clock stands still and no refill happens; tests that depend
    // on time passing use frame() instead.
    void keyStep() { applyControls(keys, sim, controls); }
    void frame() {
        keyStep();
        advanceGameClock(controls);
    }
    // With all velocities at zero beforehand, whatever velocity a step leaves is exactly the push
    // it gave.
    void stopAll() {
        for (Vec2& v : sim.vel) v = Vec2(0.0);
    }
};

// Compares exactly, without a tolerance, so expected values have to be built in a way that rounds
// just as the key step does.
void expectVec(Vec2 actual, Vec2 expected, const char* what) {
    EXPECT_EQ(actual.x, expected.x) << what;
    EXPECT_EQ(actual.y, expected.y) << what;
}

// Covers positions, velocities, gravity and the drive wheel; energy and the times live in
// ControlState and need their own checks.
void expectSameState(const SimState& a, const SimState& b) {
    for (int i = 0; i < 3; ++i) {
        expectVec(a.pos[i], b.pos[i], "pos");
        expectVec(a.vel[i], b.vel[i], "vel");
    }
    expectVec(a.gravity, b.gravity, "gravity");
    EXPECT_EQ(a.driveWheel, b.driveWheel);
}

// Tells a push from leftover motion only if stopAll() ran before the step.
bool pushed(const SimState& sim) {
    for (const Vec2& v : sim.vel)
        if (v.x != 0.0 || v.y != 0.0) return true;
    return false;
}

// ---- drive and brake -------------------------------------------------------

struct DriveCase {
    const char* name;
    int driveWheel;
    bool contact1, contact2;
    Vec2 normal;  // contact normal stored on both wheels
    // Velocity changes rather than final velocities; the test adds them to the wheels' starting
    // speeds.
    Vec2 push1, push2;
};

// The drive wheel gains 1.5 along the surface, at right angles to the normal: for (0.6, -0.8)
// wheel 1 gets (1.2, 0.9), and wheel 2 would be driven the opposite way. The other wheel gains the
// normal itself, even when it does not touch. Only the drive wheel's contact counts, so with that
// wheel in the air neither is pushed.
TEST(Drive, PushesTheDriveWheelAlongItsSurfaceAndTheOtherWheelOff) {
    const DriveCase cases[] = {
        {"wheel 1 on a floor", 1, true, false, {0.0, -1.0}, {1.5, 0.0}, {0.0, -1.0}},
        {"wheel 2 on a floor", 2, false, true, {0.0, -1.0}, {0.0, -1.0}, {-1.5, 0.0}},
        {"wheel 1 on a slope", 1, true, true, {0.6, -0.8}, {0.8 * 1.5, 0.6 * 1.5}, {0.6, -0.8}},
        {"wheel 1 in the air", 1, false, true, {0.0, -1.0}, {0.0, 0.0}, {0.0, 0.0}},
        {"wheel 2 in the air", 2, true, false, {0.0, -1.0}, {0.0, 0.0}, {0.0, 0.0}},
    };
    for (const DriveCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.sim.vel[1] = Vec2(2.0, 3.0);
        rig.sim.vel[2] = Vec2(-4.0, 5.0);
        rig.sim.driveWheel = c.driveWheel;
        rig.sim.contact[1] = c.contact1;
        rig.sim.contact[2] = c.contact2;
        rig.sim.contactVec[1] = rig.sim.contactVec[2] = c.normal;
        rig.press(key::up);
        rig.keyStep();
        expectVec(rig.sim.vel[0], Vec2(10.0, 0.0), "body point untouched");
        expectVec(rig.sim.vel[1], Vec2(2.0 + c.push1.x, 3.0 + c.push1.y), "wheel 1");
        expectVec(rig.sim.vel[2], Vec2(-4.0 + c.push2.x, 5.0 + c.push2.y), "wheel 2");
    }
}

TEST(Brake, SlowsOnlyTheWheelsThatTouch) {
    struct Case {
        bool contact0, contact1, contact2;
        double keep1, keep2;
    };
    // A touching wheel keeps a fifth of its velocity in both axes, so (10, -5) becomes (2, -1).
    // contact0 is set in every case to show that contact does not get the body point braked.
    const Case cases[] = {
        {true, true, false, 0.2, 1.0},
        {true, false, true, 1.0, 0.2},
        {true, true, true, 0.2, 0.2},
        {true, false, false, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        Rig rig;
        for (Vec2& v : rig.sim.vel) v = Vec2(10.0, -5.0);
        rig.sim.contact[0] = c.contact0;
        rig.sim.contact[1] = c.contact1;
        rig.sim.contact[2] = c.contact2;
        rig.press(key::down);
        rig.keyStep();
        expectVec(rig.sim.vel[0], Vec2(10.0, -5.0), "the body point is never braked");
        expectVec(rig.sim.vel[1], Vec2(c.keep1 * 10.0, c.keep1 * -5.0), "wheel 1");
        expectVec(rig.sim.vel[2], Vec2(c.keep2 * 10.0, c.keep2 * -5.0), "wheel 2");
    }
}

// ---- rotation --------------------------------------------------------------

TEST(Rotation, ArrowsTurnTheVehicleAndBothTogetherTurnCounterClockwise) {
    struct Case {
        const char* name;
        bool left, right;
        // With y downwards, a push to the right on a point above the centre turns the vehicle
        // clockwise, hence +8 for the right arrow.
        double bodyPointPushX;  // the body point lies straight above the centre
    };
    const Case cases[] = {
        {"right: clockwise", false, true, 8.0},
        {"left: counter-clockwise", true, false, -8.0},
        {"both: counter-clockwise only", true, true, -8.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.stopAll();
        if (c.left) rig.press(key::left);
        if (c.right) rig.press(key::right);
        rig.keyStep();
        expectVec(rig.sim.vel[0], Vec2(c.bodyPointPushX, 0.0), "body point");
        // Every push is at right angles to the body's offset from the centre.
        for (int i = 1; i < 3; ++i) {
            const Vec2 d = rig.sim.pos[i] - rig.sim.centre;
            EXPECT_NEAR(dot(rig.sim.vel[i], d), 0.0, 1e-12);
            EXPECT_NEAR(rig.sim.vel[i].length(), 8.0, 1e-12);
        }
        // The clock is still 0 here, so 0 is the time of this rotation; a step without one leaves
        // turnTime at -1.
        EXPECT_EQ(rig.controls.turnTime, 0);
    }
}

TEST(Rotation, BodyOnTheCentreGetsNoPush) {
    Rig rig;
    rig.stopAll();
    // An offset of length zero has no direction to push along. Dividing by that length would give
    // NaN, which the exact comparison below would catch, since NaN equals nothing.
    rig.sim.centre = rig.sim.pos[2];
    rig.press(key::right);
    rig.keyStep();
    expectVec(rig.sim.vel[2], Vec2(0.0, 0.0), "wheel on the centre");
    EXPECT_NE(rig.sim.vel[0].length(), 0.0);
}

// Returns the indices, counted from 0, of the frames in which a push occurred. Velocities are
// cleared before each frame so a push is not counted twice, and the arrow needs no new press
// because the key reset leaves codes above 255 alone.
std::vector<int> framesWithRotation(Rig& rig, int frames) {
    std::vector<int> rotated;
    for (int n = 0; n < frames; ++n) {
        rig.stopAll();
        rig.frame();
        if (pushed(rig.sim)) rotated.push_back(n);
    }
    return rotated;
}

TEST(Rotation, HeldArrowPushesAtOnceThenEverySixteenthFrame) {
    Rig rig;
    rig.press(key::right);
    // The clock gains 33 per frame: 15 frames after a rotation 495 have passed, which is too few,
    // while 16 frames make 528, which is enough.
    EXPECT_EQ(framesWithRotation(rig, 40), (std::vector<int>{0, 16, 32}));
}

// A boost sets turnTime 400 ahead of the clock, here to 730, and the usual gap between rotations
// counts from there. The 27th frame sees 1221, only 491 later; the 28th sees 1254, 524 later, and
// rotates.
TEST(Rotation, BoostBlocksRotationUntilNineHundredMsHavePassed) {
    Rig rig;
    rig.controls.clock = 330;
    rig.controls.turnTime = 0;  // an earlier rotation, long over
    rig.press(key::q);
    rig.frame();  // boost at clock 330
    rig.press(key::right);
    // The key step sees 330 + 33 n in the n-th frame after the boost; the first
    // one past 330 + 900 is n = 28 (index 27).
    EXPECT_EQ(framesWithRotation(rig, 30), (std::vector<int>{27}));
}

TEST(Rotation, RotatesBeforeABoostOfTheSameFrame) {
    Rig rig;
    rig.stopAll();
    rig.press(key::right);
    rig.press(key::q);
    rig.keyStep();
    // Rotation (+8 right) and the boost towards the centre (+35 down) both act.
    expectVec(rig.sim.vel[0], Vec2(8.0, 35.0), "body point");
    // The boost overwrites the time the rotation had just stored. Were the boost handled first,
    // this 400 would already hold the rotation back and the 8 to the right would be missing.
    EXPECT_EQ(rig.controls.turnTime, 400);
}

// ---- boost -----------------------------------------------------------------

TEST(Boost, SevenFromFullEnergyThenRefusedUntilTheRefill) {
    Rig rig;
    // Each boost costs 150 and needs only energy above zero, not the full price, so the seventh
    // starts at 100 and ends at -50. Boosts may follow each other in successive frames.
    const int expectedEnergy[] = {850, 700, 550, 400, 250, 100, -50};
    for (int expected : expectedEnergy) {
        rig.stopAll();
        rig.press(key::q);
        rig.frame();
        expectVec(rig.sim.vel[0], Vec2(0.0, 35.0), "towards the centre");
        EXPECT_EQ(rig.controls.energy, expected);
    }
    const std::int32_t lastBoost = rig.controls.boostTime;
    EXPECT_EQ(lastBoost, 6 * 33);

    // Counting the last boost's frame as the first, frames 2 to 91 refuse q;
    // the refill at the end of frame 91 lets the next one through.
    for (int frame = 2; frame <= 91; ++frame) {
        rig.stopAll();
        rig.press(key::q);
        rig.frame();
        ASSERT_FALSE(pushed(rig.sim)) << "frame " << frame;
        ASSERT_EQ(rig.controls.boostTime, lastBoost);
        // The refill depends on the time since the last boost, at clock 198. Frame 90 ends at
        // 3168, 2970 after it, and frame 91 at 3201, 3003 after it, the first end of a frame with
        // the energy back at full.
        ASSERT_EQ(rig.controls.energy, frame < 91 ? -50 : fullEnergy) << "frame " << frame;
    }
    rig.press(key::q);
    rig.frame();
    EXPECT_EQ(rig.controls.energy, 850);
}

TEST(Boost, QAndETogetherBothActOnlyWhileEnergyLasts) {
    struct Case {
        std::int32_t energy;
        bool both;
        std::int32_t energyAfter;
    };
    // The energy is checked again between the two keys, with q going first. From 151, q leaves 1
    // and e may still act, ending at -149; from 150, q leaves 0 and e is refused.
    const Case cases[] = {{1000, true, 700}, {151, true, -149}, {150, false, 0}, {100, false, -50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.energy);
        Rig rig;
        rig.stopAll();
        rig.controls.energy = c.energy;
        rig.press(key::q);
        rig.press(key::e);
        rig.keyStep();
        // The two boosts are equal and opposite, so when both act the body point ends with no
        // velocity and only the energy shows that they happened.
        expectVec(rig.sim.vel[0], Vec2(0.0, c.both ? 0.0 : 35.0), "body point");
        EXPECT_EQ(rig.controls.energy, c.energyAfter);
        EXPECT_EQ(rig.controls.boostTime, 0);
        EXPECT_EQ(rig.controls.turnTime, 400);
    }
}

TEST(Boost, EPushesAwayFromTheCentre) {
    Rig rig;
    rig.stopAll();
    // A clock other than 0 shows that boostTime takes the clock itself and turnTime the clock plus
    // 400.
    rig.controls.clock = 66;
    rig.press(key::e);
    rig.keyStep();
    expectVec(rig.sim.vel[0], Vec2(0.0, -35.0), "body point");
    EXPECT_EQ(rig.controls.boostTime, 66);
    EXPECT_EQ(rig.controls.turnTime, 466);
}

// ---- spread and gravity ----------------------------------------------------

TEST(Spread, AddsEachOffsetFromTheCentreAndLiftsUnlessGravityWasOff) {
    for (bool shiftBefore : {false, true}) {
        SCOPED_TRACE(shiftBefore ? "after a frame with shift held" : "with gravity on");
        Rig rig;
        if (shiftBefore) {
            rig.press(key::leftShift);
            rig.frame();
            // The key reset does not clear shift, so it has to be released here or the next step
            // would switch gravity off again.
            rig.release(key::leftShift);
        }
        rig.stopAll();
        rig.press(key::returnKey);
        rig.keyStep();
        // The lift depends on the gravity the previous step left, not on the one this step
        // restores. The body point, 50 above the centre, gets -51.2 with gravity on and -50 after
        // a frame with shift.
        const double lift = shiftBefore ? 0.0 : 3.0 * 0.4;
        for (int i = 0; i < 3; ++i) {
            const Vec2 d = rig.sim.pos[i] - rig.sim.centre;
            expectVec(rig.sim.vel[i], Vec2(d.x, d.y - lift), "spread");
        }
        expectVec(rig.sim.gravity, gravityOn, "gravity back on");
    }
}

TEST(Gravity, OffFromTheFirstStepWithShiftHeldOnAgainAfterRelease) {
    Rig rig;
    rig.sim.gravity = Vec2(1.0, 2.0);  // any other value is overwritten
    // Gravity is written anew in every step from the state of shift, so nothing stored there
    // survives a key step.
    rig.keyStep();
    expectVec(rig.sim.gravity, gravityOn, "no shift");
    rig.press(key::leftShift);
    for (int n = 0; n < 3; ++n) {
        rig.frame();
        expectVec(rig.sim.gravity, Vec2(0.0, 0.0), "shift held");
    }
    rig.release(key::leftShift);
    rig.frame();
    expectVec(rig.sim.gravity, gravityOn, "shift released");
}

// ---- nudges ----------------------------------------------------------------

TEST(Nudge, HeldKeyStopsAndMovesEveryBodyFiveUnitsPerFrame) {
    struct Case {
        int code;
        Vec2 step;
    };
    const Case cases[] = {{key::a, {-5.0, 0.0}}, {key::d, {5.0, 0.0}},
                          {key::w, {0.0, -5.0}}, {key::s, {0.0, 5.0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Rig rig;
        rig.press(c.code);
        const int frames = 4;
        for (int n = 1; n <= frames; ++n) {
            // Set again before each frame, so that every frame has to zero the velocity, not just
            // the first.
            for (Vec2& v : rig.sim.vel) v = Vec2(3.0, -7.0);
            rig.frame();
            SimState start;
            initSimState(start);
            for (int i = 0; i < 3; ++i) {
                expectVec(rig.sim.vel[i], Vec2(0.0, 0.0), "velocity zeroed");
                // Nothing here moves bodies by their velocity, so the nudges alone account for the
                // travel: d held for 4 frames gives 20 to the right.
                expectVec(rig.sim.pos[i], start.pos[i] + n * c.step, "position");
            }
        }
        EXPECT_EQ(rig.keys[c.code], 1) << "held nudge keys are not cleared";
    }
}

TEST(Nudge, ComesAfterTheSpreadOfTheSameFrame) {
    Rig rig;
    rig.press(key::returnKey);
    rig.press(key::d);
    rig.keyStep();
    // A nudge zeroes every velocity, which wipes out the spread given just before it. In the
    // reverse order the spread's velocities would remain.
    for (const Vec2& v : rig.sim.vel) expectVec(v, Vec2(0.0, 0.0), "velocity");
}

// ---- drive wheel toggle and the key reset ----------------------------------

TEST(Toggle, SpaceHeldTogglesOncePressedAgainTogglesBack) {
    Rig rig;
    rig.press(key::space);  // one key-down event; holding sends no more
    // The first frame switches from wheel 1 to wheel 2 and clears the key, so the other nine no
    // longer see it; without the clearing, ten toggles would end on wheel 1.
    for (int n = 0; n < 10; ++n) rig.frame();
    EXPECT_EQ(rig.sim.driveWheel, 2);
    rig.press(key::space);
    rig.frame();
    rig.frame();
    EXPECT_EQ(rig.sim.driveWheel, 1);
}

TEST(KeyReset, ClearsCodesUpTo255ButTheNudgeKeys) {
    Rig rig;
    // All codes are set at once, to a value other than 0 and 1, so a kept key must come through
    // unchanged and not merely stay pressed.
    rig.keys.fill(7);
    rig.keyStep();
    for (int code = 0; code < key::stateArraySize; ++code) {
        const bool kept = code == key::a || code == key::w || code == key::d || code == key::s ||
                          code >= 256;
        EXPECT_EQ(rig.keys[code], kept ? 7 : 0) << "code " << code;
    }
}

// One key-down event and the key held: the key acts in the first step only,
// exactly as one step alone would, and acts again after a new press.
TEST(KeyReset, OneShotKeyHeldActsOnceAndAgainOnANewPress) {
    for (int code : {key::q, key::e, key::returnKey, key::space}) {
        SCOPED_TRACE(code);
        Rig once;
        once.press(code);
        once.keyStep();
        once.keyStep();
        Rig held;
        held.press(code);
        held.keyStep();
        // Copied between the two steps, because this is the state in which the following frame
        // finds the key.
        const Keys left = held.keys;
        held.keyStep();
        expectSameState(held.sim, once.sim);
        EXPECT_EQ(held.controls.energy, once.controls.energy);
        EXPECT_EQ(left[code], 0) << "the next frame must not see the key again";

        Rig pressedAgain;
        pressedAgain.press(code);
        pressedAgain.keyStep();
        pressedAgain.press(code);  // released meanwhile, a new key-down event
        pressedAgain.keyStep();
        // Each key shows its second action in a different place: q and e in the energy (700
        // against 850), space in the drive wheel (1 against 2), and return in the body point's
        // velocity, to which the offset is added again.
        const bool actedAgain = pressedAgain.controls.energy != once.controls.energy ||
                                pressedAgain.sim.driveWheel != once.sim.driveWheel ||
                                pressedAgain.sim.vel[0].x != once.sim.vel[0].x ||
                                pressedAgain.sim.vel[0].y != once.sim.vel[0].y;
        EXPECT_TRUE(actedAgain);
    }
}

// Codes above 255 other than the arrows and shift, and f (the replay's key).
TEST(KeyReset, KeysWithoutARoleInARideHaveNoEffect) {
    // The baseline also goes through a key step, since a step without keys still sets gravity.
    Rig idle;
    idle.keyStep();
    Rig rig;
    for (int code = 256; code < key::stateArraySize; ++code)
        if (code != key::up && code != key::down && code != key::left && code != key::right &&
            code != key::leftShift)
            rig.press(code);
    rig.press(key::f);
    rig.keyStep();
    expectSameState(rig.sim, idle.sim);
    // A rotation would have stored 0 and a boost 400, so -1 shows that neither took place.
    EXPECT_EQ(rig.controls.turnTime, -1);
}

}  // namespace
