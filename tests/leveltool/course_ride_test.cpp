// The shipped course welcomes a first ride: the vehicle falls from its start
// pose onto its wheels, and holding Up from the start drives it to the right.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "game/frame.h"
#include "level/level.h"
#include "tests/support/test_canvas.h"
#include "tests/support/test_game.h"

namespace {

std::string shippedCoursePath() {
    const char* assets = std::getenv("SKORVA_ASSET_DIR");
    return assets ? std::string(assets) + "/0.lev" : std::string();
}

std::unique_ptr<Level> shippedCourse() {
    auto level = std::make_unique<Level>();
    if (loadLevel(*level, shippedCoursePath()).status != LevelLoadStatus::Loaded) return nullptr;
    return level;
}

// A record-mode ride of the game's own frames on the shipped course, which
// its first frame reads, as the game's does.
struct Ride {
    std::unique_ptr<Game> game = testgame::recordingGame();
    const SimState& sim = game->sim;
    Keys keys{};

    Ride() { game->liveLevelPath = shippedCoursePath(); }
    void frame(bool upHeld) {
        keys[key::up] = upHeld ? 1 : 0;
        keys = runRecordFrame(*game, testcanvas::canvas(), keys).keysLeft;
    }
    bool onItsWheels() const { return sim.pos[0].y < sim.pos[1].y && sim.pos[0].y < sim.pos[2].y; }
};

// The springs pull the start pose together within its first frames; by then
// the wheels must stand on the ground and the body point above them.
constexpr int landedBy = 10;

TEST(ShippedCourse, TheVehicleLandsOnItsWheelsAndStaysOnThemWithNoKey) {
    const std::unique_ptr<Level> level = shippedCourse();
    ASSERT_TRUE(level) << "the shipped 0.lev in SKORVA_ASSET_DIR is missing or unusable";
    Ride ride;
    bool wheelTouched = false;
    for (int frame = 0; frame < 300; ++frame) {
        ride.frame(false);
        wheelTouched |= ride.sim.contact[1] || ride.sim.contact[2];
        ASSERT_FALSE(ride.sim.contact[0]) << "frame " << frame << ": the body point hit the ground";
        if (frame >= landedBy) {
            ASSERT_TRUE(ride.onItsWheels()) << "frame " << frame;
        }
    }
    EXPECT_TRUE(wheelTouched);
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(std::isfinite(ride.sim.pos[k].x) && std::isfinite(ride.sim.pos[k].y));
}

TEST(ShippedCourse, UpHeldFromTheStartDrivesTheVehicleToTheRightOnItsWheels) {
    const std::unique_ptr<Level> level = shippedCourse();
    ASSERT_TRUE(level) << "the shipped 0.lev in SKORVA_ASSET_DIR is missing or unusable";
    Ride ride;
    const double startX = 200;  // the centre of the start pose
    const int frames = 50;      // under a second of wall time, 1.65 s of game clock
    for (int frame = 0; frame < frames; ++frame) {
        ride.frame(true);
        ASSERT_FALSE(ride.sim.contact[0]) << "frame " << frame << ": the body point hit the ground";
        if (frame >= landedBy) {
            ASSERT_TRUE(ride.onItsWheels()) << "frame " << frame;
        }
    }
    EXPECT_GT(ride.sim.centre.x - startX, 60) << "Up moved the vehicle too little to the right";
}

}  // namespace
