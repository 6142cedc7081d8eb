#pragma once
// Ghost rides for tests: rides on the shipped course run in-process, a ghost
// recording with the ride log that names its course, and the picture a frame
// with a ghost should leave: ghost, level and rider drawn once on black.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/best_times.h"
#include "game/frame.h"
#include "game/scene.h"
#include "recording/ghost.h"
#include "tests/support/files.h"
#include "tests/support/test_canvas.h"
#include "tests/support/test_game.h"

namespace ghostfixture {

using KeyScript = std::function<Keys(int frame)>;

inline Keys noKeys(int) { return Keys{}; }

inline Keys upHeld(int) {
    Keys keys{};
    keys[key::up] = 1;
    return keys;
}

// A box across the floor around where the rider's body point is at a frame, in file units.
inline GoalBox boxAround(const FrameRecord& record) {
    const auto x = static_cast<std::int32_t>(record.pos[0].x / levelScale);
    return {x - 10, -1000, x + 10, 1000};
}

inline FrameRecord recordOf(const SimState& sim) {
    FrameRecord record;
    for (int k = 0; k < 3; ++k) record.pos[k] = sim.pos[k];
    record.centre = sim.centre;
    return record;
}

// The records of a ride of `frames` frames on the level file at levelPath,
// from the start pose, with the keys of the script, drawn nowhere.
inline std::vector<FrameRecord> rideRecords(const std::string& levelPath, int frames, const KeyScript& keys) {
    auto game = testgame::recordingGame();
    loadLevel(game->level, levelPath);
    std::vector<FrameRecord> records;
    for (int frame = 0; frame < frames; ++frame) {
        runUndrawnRecordFrame(*game, keys(frame));
        records.push_back(recordOf(game->sim));
    }
    return records;
}

// A ride log as the game writes one for a ride on `course` (no keys logged:
// its drive wheel is wheel 1 throughout).
inline std::string rideLogBytes(const std::string& course, std::int32_t frames) {
    RideLog log;
    log.header.programVersion = "test";
    log.header.levelPath = "0.lev";
    log.header.startDate = "01/04/27";
    log.header.startTime = "04:00:00";
    log.levels = {{0, course}};
    log.end = RideLogEnd{frames, RideEnd::Escape};
    return encodeRideLog(log);
}

// path and path.ride, a ride on the course of the level file at levelPath.
inline void writeRide(const std::string& path, const std::vector<FrameRecord>& records, const std::string& levelPath) {
    auto level = std::make_unique<Level>();
    loadLevel(*level, levelPath);
    testfiles::writeRecording(path, records);
    testfiles::writeFileBytes(rideLogPathFor(path),
                              rideLogBytes(levelFileBytes(*level), static_cast<std::int32_t>(records.size())));
}

inline GhostPose poseOf(const FrameRecord& record) {
    GhostPose pose;
    for (int k = 0; k < 3; ++k) pose.pos[k] = record.pos[k];
    pose.centre = record.centre;
    return pose;
}

// The ghost as a frame showing record `index` must show it: that record, or
// the last one past the end.
inline GhostPose expectedGhost(const std::vector<FrameRecord>& ghost, std::uint64_t index) {
    return poseOf(ghost[std::min<std::uint64_t>(index, ghost.size() - 1)]);
}

// What a frame that drew the vehicle at `drawn` (its pos, centre, driveWheel
// and touched edges) and the ghost at `ghost` over `level` leaves, whatever
// was there before, when every erase is exact: all of it drawn once on black.
inline void drawOnBlack(Canvas& canvas, const Level& level, SimState drawn, const GhostPose& ghost,
                        bool recordMode) {
    for (int k = 0; k < 3; ++k) drawn.prevPos[k] = drawn.pos[k];
    drawn.prevCentre = drawn.centre;
    drawn.prevDriveWheel = drawn.driveWheel;
    testcanvas::fill(canvas, 0);
    drawScene(canvas, drawn, level, recordMode, GhostFrame{nullptr, &ghost});
}

// The state a record-mode frame drew: its controls may have moved the bodies
// since, so the drawn state is what it kept for the next erase.
inline SimState drawnStateOf(const SimState& sim) {
    SimState drawn = sim;
    for (int k = 0; k < 3; ++k) drawn.pos[k] = sim.prevPos[k];
    drawn.centre = sim.prevCentre;
    drawn.driveWheel = sim.prevDriveWheel;
    return drawn;
}

// Pixels of the ghost's own colours on a canvas.
inline std::size_t ghostPixels(const Canvas& canvas) {
    std::size_t count = 0;
    for (const RgbColour& c : {ghostBodyPointRgb, ghostWheelRgb, ghostTriangleRgb})
        count += testcanvas::pixelsOf(canvas, mapColour(canvas, c.r, c.g, c.b)).size();
    return count;
}

}  // namespace ghostfixture
