#include "game/frame.h"

#include <cstdint>

#include "game/scene.h"
#include "physics/controls.h"
#include "physics/step.h"

namespace {

// The live level re-read, and logged when it differs from the one in use.
// True when the frame's level differs from the one the frame before drew.
bool reloadLiveLevel(Game& game) {
    RideLogWriter& log = game.recorder.log;
    bool changed = false;
    if (!game.liveLevelPath.empty()) {
        game.replacedLevel = game.level;
        loadLevel(game.level, game.liveLevelPath);
        changed = !sameLevel(game.replacedLevel, game.level);
    }
    if (rideLogOpen(log)) logLevel(log, game.sim.frameCount, levelFileBytes(game.level));
    return changed;
}

// The record a replay frame shows: the one the player's position pointed
// into before the frame's read.
std::int32_t recordIndex(std::int64_t bytesRead) {
    const std::int64_t index = bytesRead / static_cast<std::int64_t>(sizeof(FrameRecord));
    return index > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(index);
}

// Puts the logged level of this record in use. True when it replaced another.
bool showLoggedLevel(Game& game, std::int32_t record) {
    const RideLevel* wanted = levelAt(game.rideLog, record);
    if (!wanted || wanted == game.replayLevel) return false;
    game.replacedLevel = game.level;
    loadLevelBytes(game.level, wanted->levelFile);
    game.replayLevel = wanted;
    return true;
}

}  // namespace

FrameEnd runRecordFrame(Game& game, Canvas& canvas, const Keys& keys) {
    SimState& sim = game.sim;
    sim.touchedEdges.clear();
    // Logged before the frame's record, so whenever the record reaches the
    // disk the keys its frame saw go with it.
    logKeys(game.recorder.log, sim.frameCount, keys);
    const bool levelChanged = sim.frameCount % framesPerLevelReload == 0 && reloadLiveLevel(game);
    stepPhysics(sim, game.level.view());
    writeFrame(game.recorder, sim);
    drawScene(canvas, sim, levelChanged ? game.replacedLevel : game.level, game.level, true);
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

bool replayOverRideLog(Game& game, RideLog log) {
    if (log.levels.empty()) return false;
    game.rideLog = std::move(log);
    game.replayUsesLog = true;
    game.replayLevel = levelAt(game.rideLog, 0);
    loadLevelBytes(game.level, game.replayLevel->levelFile);
    return true;
}

FrameEnd runReplayFrame(Game& game, Canvas& canvas, const Keys& keys) {
    SimState& sim = game.sim;
    const std::int64_t bytesBefore = game.player.bytesRead;
    // At the end the frame is still drawn and presented, showing the last record.
    const bool rideOver = !readFrame(game.player, sim);
    bool levelChanged = false;
    if (game.replayUsesLog && game.player.bytesRead > bytesBefore) {
        const std::int32_t record = recordIndex(bytesBefore);
        levelChanged = showLoggedLevel(game, record);
        sim.driveWheel = driveWheelAt(game.rideLog, record);
    }
    drawScene(canvas, sim, levelChanged ? game.replacedLevel : game.level, game.level, false);
    keepDrawnState(sim);
    fastForward(game.player, keys.data());
    // The clock still runs, as it always has; nothing reads it in a replay.
    advanceGameClock(game.controls);
    ++sim.frameCount;
    return {keys, rideOver};
}
