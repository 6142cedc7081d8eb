#include "tools/ride/ride_again.h"

#include "game/frame.h"
#include "level/level.h"

namespace ridetool {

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
    game.sim.gravity = gravityOn;
    initSimState(game.sim);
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
        loadLevelBytes(game.level, ride.log->levels[ride.nextLevel++].levelFile);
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

}  // namespace ridetool
