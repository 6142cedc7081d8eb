// The shipped course catches the vehicle on its flat start floor: the bodies
// fall from the start pose and come to rest on it, inside the level.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/frame.h"
#include "level/level.h"
#include "tests/support/test_canvas.h"
#include "tests/support/test_game.h"

TEST(ShippedCourse, StartFloorCatchesTheVehicle) {
    const char* assets = std::getenv("SKORVA_ASSET_DIR");
    ASSERT_NE(assets, nullptr);
    auto level = std::make_unique<Level>();
    ASSERT_EQ(loadLevel(*level, std::string(assets) + "/0.lev").status, LevelLoadStatus::Loaded);

    auto game = testgame::recordingGame();
    game->liveLevelPath = std::string(assets) + "/0.lev";  // read by the first frame
    const double floorY = 300;  // world units
    for (int frame = 0; frame < 300; ++frame) runRecordFrame(*game, testcanvas::canvas(), Keys{});
    const SimState& sim = game->sim;
    double lowestGap = INFINITY;
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(std::isfinite(sim.pos[k].x) && std::isfinite(sim.pos[k].y));
        EXPECT_GT(sim.pos[k].x, -600) << "body " << k;
        EXPECT_LT(sim.pos[k].x, 750) << "body " << k << " has left the start floor";
        const double gap = floorY - sim.radius[k] - sim.pos[k].y;
        EXPECT_GT(gap, -1) << "body " << k << " sank into the floor";
        lowestGap = std::fmin(lowestGap, gap);
    }
    EXPECT_LT(lowestGap, 1) << "nothing rests on the floor";
}
