#pragma once
// Games made in tests: a recording ride from the start pose, as the entry
// starts one, riding a level the test gives, with no recording file.

#include <cstdint>
#include <memory>
#include <vector>

#include "game/game.h"
#include "game/scene.h"
#include "physics/keys.h"
#include "physics/step.h"
#include "physics/triangle_bounds.h"

namespace testgame {

// The level is not re-read while riding unless the test sets liveLevelPath.
inline std::unique_ptr<Game> recordingGame() {
    auto game = std::make_unique<Game>();
    game->recordMode = true;
    game->liveLevelPath.clear();
    startRideState(game->sim);
    return game;
}

// Puts three vertices per triangle (world units) into the level, with boxes.
inline void setLevel(Level& level, const std::vector<Vec2>& verts) {
    const auto count = static_cast<std::int32_t>(verts.size() / 3);
    for (std::int32_t v = 0; v < 3 * count; ++v) level.levelVerts[v] = verts[v];
    level.triangleCount = count;
    indexLevel(level);
}

// The keys of a lively ride on the shipped course: driving all along, with a
// boost now and then and a short rotation, so the view scrolls a long way and
// the vehicle jumps and turns.
inline Keys scriptedRideKeys(int frame) {
    Keys keys{};
    keys[key::up] = 1;
    if (frame % 90 == 45) keys[key::q] = 1;
    if (frame % 150 >= 100 && frame % 150 < 104) keys[key::left] = 1;
    return keys;
}

// The frame's simulation with no key pressed, around the other order of the
// collision tests (triangle by triangle, without the boxes): a reference for
// the game's frames, which go body by body through the boxes.
inline void referenceFrame(SimState& sim, LevelView level) {
    sim.touchedEdges.clear();
    stepPhysics(sim, level);
    keepDrawnState(sim);
    sim.gravity = gravityOn;
    ++sim.frameCount;
}

// What an erase-and-redraw window shows after a frame that drew `drawn`
// (its pos, centre, driveWheel and touched edges) over `level`, whatever it
// showed before, when every erase is exact: the state drawn once on black.
inline void drawOnBlack(Canvas& canvas, const Level& level, SimState drawn, bool recordMode) {
    for (int k = 0; k < 3; ++k) drawn.prevPos[k] = drawn.pos[k];
    drawn.prevCentre = drawn.centre;
    drawn.prevDriveWheel = drawn.driveWheel;
    fillRect(canvas, 0, 0, windowWidth, windowHeight, 0);
    drawScene(canvas, drawn, level, recordMode);
}

}  // namespace testgame
