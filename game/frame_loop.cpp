/*
 * Runs one ride until running turns false, each pass doing a record or a replay frame and then
 * counting it. A record frame steps, writes and draws in that order, so record and picture show
 * the same state.
 */
#include "game/frame_loop.h"

#include "game/scene.h"
#include "physics/controls.h"
#include "physics/step.h"

namespace {

void runRecordFrame(Screen& screen, Game& game) {
    SimState& sim = game.sim;
    sim.touchedEdges.clear();
    if (sim.frameCount % framesPerLevelReload == 0) loadLevel(game.level, game.liveLevelPath);
    stepPhysics(sim, game.level.view());
    writeFrame(game.recorder, sim);
    drawScene(screen, sim, game.level, true);
    // Controls act after the step, so a key first moves the vehicle in the next frame.
    screen.endFrame([&](unsigned char* keys) { applyControls(keys, sim, screen.controls); });
}

void runReplayFrame(Screen& screen, bool& running, Game& game) {
    // The frame is still drawn after a failed read; the loop ends at its next test.
    if (!readFrame(game.player, game.sim)) running = false;
    drawScene(screen, game.sim, game.level, false);
    screen.endFrame([&](unsigned char* keys) { fastForward(game.player, keys); });
}

}  // namespace

void runFrameLoop(Screen& screen, bool& running, Game& game) {
    while (running) {
        if (game.recordMode)
            runRecordFrame(screen, game);
        else
            runReplayFrame(screen, running, game);
        ++game.sim.frameCount;
    }
}
