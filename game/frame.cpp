#include "game/frame.h"

#include "game/scene.h"
#include "physics/controls.h"
#include "physics/step.h"

namespace {

// Drawing only reads the state, so a frame drawn on no canvas leaves every
// state and record exactly as a drawn one does.
FrameEnd recordFrame(Game& game, Canvas* canvas, const Keys& keys) {
    SimState& sim = game.sim;
    sim.touchedEdges.clear();
    if (sim.frameCount % framesPerLevelReload == 0 && !game.liveLevelPath.empty())
        loadLevel(game.level, game.liveLevelPath);
    stepPhysics(sim, game.level.view());
    writeFrame(game.recorder, sim);
    if (canvas) drawScene(*canvas, sim, game.level, true);
    keepDrawnState(sim);
    // The controls act after the frame was stepped, recorded and drawn, so a
    // key takes effect in the next frame's time step and a recording holds
    // the consequences of key presses, never the presses.
    FrameEnd end{keys, false};
    applyControls(end.keysLeft, sim, game.controls);
    advanceGameClock(game.controls);
    ++sim.frameCount;
    return end;
}

}  // namespace

FrameEnd runRecordFrame(Game& game, Canvas& canvas, const Keys& keys) { return recordFrame(game, &canvas, keys); }

FrameEnd runUndrawnRecordFrame(Game& game, const Keys& keys) { return recordFrame(game, nullptr, keys); }

FrameEnd runReplayFrame(Game& game, Canvas& canvas, const Keys& keys) {
    SimState& sim = game.sim;
    // At the end the frame is still drawn and presented, showing the last record.
    const bool rideOver = !readFrame(game.player, sim);
    drawScene(canvas, sim, game.level, false);
    keepDrawnState(sim);
    fastForward(game.player, keys.data());
    // The clock still runs, as it always has; nothing reads it in a replay.
    advanceGameClock(game.controls);
    ++sim.frameCount;
    return {keys, rideOver};
}
