#include "game/ride_again.h"

#include "game/frame.h"
#include "level/level.h"

namespace {

// The state the game gives a ride before its first frame. The level file is
// never re-read: the levels come from the log.
RideAgain startRide(const RideLog& log) {
    RideAgain ride;
    ride.log = &log;
    ride.game = std::make_unique<Game>();
    Game& game = *ride.game;
    game.recordMode = true;
    game.liveLevelPath.clear();
    startRideState(game.sim);
    return ride;
}

}  // namespace

RideAgain startRideAgain(const RideLog& log) { return startRide(log); }

RideAgain startRideAgainOn(const RideLog& log, const std::string& levelFile) {
    RideAgain ride = startRide(log);
    ride.oneLevel = true;
    loadLevelBytes(ride.game->level, levelFile);
    return ride;
}

FrameRecord rideNextFrame(RideAgain& ride) {
    Game& game = *ride.game;
    const std::int32_t frame = game.sim.frameCount;
    // The game brings a level into use at the start of a frame, before its
    // time step, exactly as the log's level entries say.
    bool levelChanged = frame == 0;
    if (!ride.oneLevel && ride.nextLevel < ride.log->levels.size() &&
        ride.log->levels[ride.nextLevel].firstFrame == frame) {
        const std::string& levelFile = ride.log->levels[ride.nextLevel++].levelFile;
        if (levelFileBytes(game.level) != levelFile) ++game.levelGeneration;
        loadLevelBytes(game.level, levelFile);
        levelChanged = true;
    }
    // The frame logs its keys, and its level every 1000th frame; a level the
    // log brought in use at another frame (after a cut) is logged here.
    if (levelChanged && rideLogOpen(game.recorder.log))
        logLevel(game.recorder.log, frame, levelFileBytes(game.level));
    runUndrawnRecordFrame(game, keysAtFrame(*ride.log, ride.keys, frame));
    // The frame keeps what it recorded as the drawn state, before the
    // controls move anything.
    FrameRecord record;
    for (int k = 0; k < 3; ++k) record.pos[k] = game.sim.prevPos[k];
    record.centre = game.sim.prevCentre;
    return record;
}



std::string finishProblem(const RideFinish& logged, const CourseTiming& again) {
    if (!again.finished())
        return "the log has the finish at frame " + std::to_string(logged.frame) +
               ", but ridden again the ride does not finish (" + std::to_string(again.gatesPassed) + " of " +
               std::to_string(again.goal.gates.size()) + " gates passed)";
    if (again.finishFrame != logged.frame)
        return "the log has the finish at frame " + std::to_string(logged.frame) + ", ridden again it is at frame " +
               std::to_string(again.finishFrame);
    if (again.assisted != logged.assisted)
        return std::string("the log calls the ride ") + (logged.assisted ? "assisted" : "unassisted") +
               ", ridden again it is " + (again.assisted ? "assisted" : "unassisted");
    return "";
}

std::string timingSummary(const RideLog& log) {
    if (log.finish) {
        const RideFinish& f = *log.finish;
        const std::string gates = "gates " + std::to_string(f.gatesPassed) + " of " + std::to_string(f.gateCount);
        if (f.cut) return "not timed: frames were cut out of the ride";
        if (f.endedByReload) return "not timed: a reload changed the level (" + gates + " passed by then)";
        if (f.finished()) return finishText(f.frame + 1, f.assisted);
        return gates + ", not finished";
    }
    Level first;
    if (!log.levels.empty()) loadLevelBytes(first, log.levels.front().levelFile);
    if (first.goal) return "timing not logged (the game was killed before the ride ended)";
    return "no finish: the level has none";
}
