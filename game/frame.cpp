#include "game/frame.h"

#include "display/replay_readout.h"
#include "game/scene.h"
#include "physics/controls.h"
#include "physics/step.h"

FrameEnd runRecordFrame(Game& game, Canvas& canvas, const Keys& keys) {
    SimState& sim = game.sim;
    sim.touchedEdges.clear();
    if (sim.frameCount % framesPerLevelReload == 0 && !game.liveLevelPath.empty())
        loadLevel(game.level, game.liveLevelPath);
    stepPhysics(sim, game.level.view());
    writeFrame(game.recorder, sim);
    drawScene(canvas, sim, game.level, true);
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

namespace {

// A touched replay shows the record its controls point at, in a recording
// taken as it is now. False when reading it failed: the replay ends there.
bool showChosenRecord(Game& game, const RecordCount& count) {
    ReplayControls& controls = game.replay;
    if (controls.record > lastPlayedRecord(count)) controls.record = lastSeekRecord(count);
    if (count.shown() == 0) return true;
    return showRecord(game.player, game.sim, controls.record);
}

void drawReadout(Game& game, Canvas& canvas, const RecordCount& count, bool fastForwardHeld) {
    const ReplayControls& controls = game.replay;
    const bool shown = controls.readoutShown && canvas.digitImage;
    if (!shown) return;
    const SpeedFraction speed = speedFraction(controls.speedStep, fastForwardHeld);
    drawReplayReadout(canvas, {controls.record, count.shown(), speed.numerator, speed.denominator, controls.paused,
                               controls.backwards});
}

}  // namespace

FrameEnd runReplayFrame(Game& game, Canvas& canvas, const Keys& keys) {
    SimState& sim = game.sim;
    ReplayControls& controls = game.replay;
    const bool fastForwardHeld = keys[key::f] != 0;
    RecordCount count;
    bool rideOver = false;
    if (controls.touched) {
        count = countRecords(game.player);
        rideOver = !showChosenRecord(game, count);
    } else {
        // At the end the frame is still drawn and presented, showing the last record.
        rideOver = !readFrame(game.player, sim);
    }
    // A readout hidden since the last frame leaves its box black for the
    // scene to be drawn over.
    const bool readoutWanted = controls.readoutShown && canvas.digitImage;
    if (game.readoutOnScreen && !readoutWanted) eraseReplayReadout(canvas);
    drawScene(canvas, sim, game.level, false);
    keepDrawnState(sim);
    drawReadout(game, canvas, count, fastForwardHeld);
    game.readoutOnScreen = readoutWanted;

    if (!controls.touched && game.player.seekable && pressesReplayKey(controls, keys)) {
        // From the first key on the replay is the player's: it no longer
        // ends by itself, and goes on from the record on screen.
        controls.touched = true;
        controls.record = game.player.shownRecord;
        count = countRecords(game.player);
        rideOver = false;
    }
    if (controls.touched) {
        applyReplayKeys(controls, keys, count);
    } else {
        controls.keysBefore = keys;
        fastForward(game.player, keys.data());
    }
    // The clock still runs, as it always has; nothing reads it in a replay.
    advanceGameClock(game.controls);
    ++sim.frameCount;
    return {keys, rideOver};
}
