#include "game/frame.h"

#include <cstdint>

#include "display/replay_readout.h"
#include "game/ride_timer.h"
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
        if (changed) ++game.levelGeneration;
    }
    if (rideLogOpen(log)) logLevel(log, game.sim.frameCount, levelFileBytes(game.level));
    return changed;
}

// The frame of the ride log a record belongs to.
std::int32_t logFrameOf(std::uint64_t record) {
    return record > static_cast<std::uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<std::int32_t>(record);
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

// The gate a timed ride passes next, marked in the scene; -1 for none.
std::int32_t nextGateOf(const Game& game) {
    const CourseTiming& timing = game.timing;
    if (!timing.timed || timing.finished() || timing.gatesPassed >= timing.goal.gates.size()) return -1;
    return static_cast<std::int32_t>(timing.gatesPassed);
}

// The running time while the ride is timed, stopped at the finish; the box
// painted black once when the timing ends.
void drawTimer(Game& game, Canvas& canvas) {
    if (game.timing.timed) {
        drawRideTimer(canvas, game.timing.framesTimed(game.sim.frameCount));
        game.timerOnScreen = true;
    } else if (game.timerOnScreen) {
        eraseRideTimer(canvas);
        game.timerOnScreen = false;
    }
}

// The split at the last gate or finish, while there is one; the box painted
// black once when it goes.
void drawSplit(Game& game, Canvas& canvas) {
    if (game.split.shown) {
        drawGhostSplit(canvas, game.split.frames);
        game.splitOnScreen = true;
    } else if (game.splitOnScreen) {
        eraseGhostSplit(canvas);
        game.splitOnScreen = false;
    }
}

// Drawing only reads the state, so a frame drawn on no canvas leaves every
// state, record and log entry exactly as a drawn one does.
FrameEnd recordFrame(Game& game, Canvas* canvas, const Keys& keys) {
    SimState& sim = game.sim;
    sim.touchedEdges.clear();
    // Logged before the frame's record, so whenever the record reaches the
    // disk the keys its frame saw go with it.
    logKeys(game.recorder.log, sim.frameCount, keys);
    const bool levelChanged = sim.frameCount % framesPerLevelReload == 0 && reloadLiveLevel(game);
    if (sim.frameCount == 0) {
        startTiming(game.timing, game.level, game.levelGeneration);
        game.finishLogged = false;
        game.split = GhostSplit{};
    }
    stepPhysics(sim, game.level.view());
    FrameEnd end{keys, false, advanceTiming(game.timing, sim, sim.frameCount, game.levelGeneration)};
    if (ghostShown(game.ghost.ride)) updateGhostSplit(game.split, end.timing, game.timing, game.ghostSplits);
    if (end.timing == TimingEvent::Finished) {
        logFinish(game.recorder.log, rideFinishOf(game.timing));
        game.finishLogged = true;
    }
    writeFrame(game.recorder, sim);
    if (canvas) {
        // Frame k writes record k; the ghost shows its own record k.
        const GhostFrame ghost = ghostFrameAt(game.ghost, static_cast<std::uint64_t>(sim.frameCount));
        drawScene(*canvas, sim, levelChanged ? game.replacedLevel : game.level, game.level, true, nextGateOf(game),
                  ghost);
        keepDrawnGhost(game.ghost, ghost);
        drawTimer(game, *canvas);
        drawSplit(game, *canvas);
    }
    keepDrawnState(sim);
    // Keys seen here act in the next frame's time step: those of the frame
    // that reached the finish come too late to help the ride there.
    noteAssistKeys(game.timing, keys);
    // The controls act after the frame was stepped, recorded and drawn, so a
    // key takes effect in the next frame's time step and a recording holds
    // the consequences of key presses, never the presses.
    applyControls(end.keysLeft, sim, game.controls);
    advanceGameClock(game.controls);
    ++sim.frameCount;
    return end;
}

}  // namespace

FrameEnd runRecordFrame(Game& game, Canvas& canvas, const Keys& keys) { return recordFrame(game, &canvas, keys); }

FrameEnd runUndrawnRecordFrame(Game& game, const Keys& keys) { return recordFrame(game, nullptr, keys); }

void logUnloggedTiming(Game& game) {
    const CourseTiming& timing = game.timing;
    if (game.finishLogged || !(timing.timed || timing.endedByReload)) return;
    logFinish(game.recorder.log, rideFinishOf(timing));
    game.finishLogged = true;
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
    const bool shown = controls.readoutShown && canvas.digits.loaded();
    if (!shown) return;
    const SpeedFraction speed = speedFraction(controls.speedStep, fastForwardHeld);
    drawReplayReadout(canvas, {controls.record, count.shown(), speed.numerator, speed.denominator, controls.paused,
                               controls.backwards});
}

}  // namespace

bool replayOverRideLog(Game& game, RideLog log) {
    if (log.levels.empty()) return false;
    game.rideLog = std::move(log);
    game.replayUsesLog = true;
    game.replayLevel = levelAt(game.rideLog, 0);
    loadLevelBytes(game.level, game.replayLevel->levelFile);
    return true;
}

void drawReplayedRecord(Game& game, Canvas& canvas, bool recordRead) {
    SimState& sim = game.sim;
    // With a ride log, whatever the jump, the record is drawn over its own
    // level and with the wheel that drove then.
    bool levelChanged = false;
    if (game.replayUsesLog && recordRead) {
        const std::int32_t record = logFrameOf(game.player.shownRecord);
        levelChanged = showLoggedLevel(game, record);
        sim.driveWheel = driveWheelAt(game.rideLog, record);
    }
    const GhostFrame ghost = ghostFrameAt(game.ghost, game.player.shownRecord);
    drawScene(canvas, sim, levelChanged ? game.replacedLevel : game.level, game.level, false, -1, ghost);
    keepDrawnGhost(game.ghost, ghost);
    keepDrawnState(sim);
}

FrameEnd runReplayFrame(Game& game, Canvas& canvas, const Keys& keys) {
    SimState& sim = game.sim;
    ReplayControls& controls = game.replay;
    const bool fastForwardHeld = keys[key::f] != 0;
    RecordCount count;
    bool rideOver = false;
    bool recordRead = false;
    // A FIFO whose writer keeps the next record back: the frame keeps the
    // picture it has and the window goes on answering; the record is read
    // in the first frame that has it whole.
    const bool waiting = !controls.touched && recordWaiting(game.player);
    if (controls.touched) {
        count = countRecords(game.player);
        rideOver = !showChosenRecord(game, count);
        recordRead = count.shown() > 0 && !rideOver;
    } else if (!waiting) {
        // At the end the frame is still drawn and presented, showing the last record.
        const std::uint64_t bytesBefore = game.player.nextByte;
        rideOver = !readFrame(game.player, sim);
        recordRead = game.player.nextByte > bytesBefore;
    }
    // A readout hidden since the last frame leaves its box black for the
    // scene to be drawn over.
    const bool readoutWanted = controls.readoutShown && canvas.digits.loaded();
    if (!waiting) {
        if (game.readoutOnScreen && !readoutWanted) eraseReplayReadout(canvas);
        drawReplayedRecord(game, canvas, recordRead);
        drawReadout(game, canvas, count, fastForwardHeld);
        game.readoutOnScreen = readoutWanted;
    }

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
    // The game clock advances at the end of every frame of either mode, so
    // that both frame functions end alike; a replay reads nothing from it.
    advanceGameClock(game.controls);
    ++sim.frameCount;
    return {keys, rideOver};
}
