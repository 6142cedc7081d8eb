#pragma once
// What a replay's window should show, drawn in the test's own process, and
// the comparison of a screenshot with it. Tests using it link the game
// library.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/scene.h"
#include "recording/recording.h"
#include "tests/support/e2e.h"
#include "tests/support/test_canvas.h"

namespace replaypicture {

using testcanvas::Rgb;

// Every pixel of a window-sized canvas, row by row.
inline std::vector<Rgb> pictureOf(const Canvas& screen) {
    std::vector<Rgb> colours;
    for (int y = 0; y < windowHeight; ++y)
        for (int x = 0; x < windowWidth; ++x) colours.push_back(testcanvas::rgbAt(screen, x, y));
    return colours;
}

// The frame a replay of `record` shows, drawn on a canvas in memory: two
// frames of the same state, as the replay's first two.
inline std::vector<Rgb> drawnInProcess(const std::string& levelPath, const FrameRecord& record,
                                       std::int32_t driveWheel = 1) {
    Canvas& screen = testcanvas::canvas();
    auto level = std::make_unique<Level>();
    loadLevel(*level, levelPath);
    SimState sim;
    initSimState(sim);
    sim.driveWheel = sim.prevDriveWheel = driveWheel;
    for (int k = 0; k < 3; ++k) sim.pos[k] = record.pos[k];
    sim.centre = record.centre;
    testcanvas::fill(screen, 0);
    drawScene(screen, sim, *level, false);
    keepDrawnState(sim);
    drawScene(screen, sim, *level, false);
    return pictureOf(screen);
}

inline bool samePicture(const e2e::Image& shot, const std::vector<Rgb>& drawn) {
    if (shot.width != windowWidth || shot.height != windowHeight) return false;
    for (int y = 0; y < windowHeight; ++y)
        for (int x = 0; x < windowWidth; ++x)
            if (!(Rgb{shot.r(x, y), shot.g(x, y), shot.b(x, y)} == drawn[y * windowWidth + x])) return false;
    return true;
}

inline void expectSamePicture(const e2e::Image& shot, const std::vector<Rgb>& drawn) {
    ASSERT_EQ(shot.width, windowWidth);
    ASSERT_EQ(shot.height, windowHeight);
    int lit = 0, mismatches = 0;
    for (const Rgb& c : drawn) lit += !(c == Rgb{0, 0, 0});
    EXPECT_GT(lit, 1000) << "the state should put the level and the vehicle in view";
    for (int y = 0; y < windowHeight; ++y)
        for (int x = 0; x < windowWidth; ++x) {
            const Rgb want = drawn[y * windowWidth + x];
            const Rgb got{shot.r(x, y), shot.g(x, y), shot.b(x, y)};
            if (!(got == want) && ++mismatches <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): window " << got.r << "," << got.g << ","
                              << got.b << " drawn " << want.r << "," << want.g << "," << want.b;
        }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace replaypicture
