#pragma once
// A small crafted ride whose frames are easy to tell apart: the vehicle
// moves 10 units right per record over a floor, its ride log switches at
// record 8 to a level with the floor higher up and a wedge (so the old floor
// must be erased) and toggles the drive wheel after record 4;
// and the replay's own drawing of it, frame by frame, for the video to match.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/frame.h"
#include "tests/support/files.h"
#include "tests/support/test_canvas.h"

namespace craftedride {

constexpr int recordCount = 16;
constexpr std::int32_t wedgeFrom = 8;

inline std::vector<FrameRecord> craftedRecords(int count = recordCount) {
    std::vector<FrameRecord> records(count);
    for (int k = 0; k < count; ++k) {
        const double dx = 10.0 * k;
        records[k].pos[0] = {200 + dx, 100 + 0.5 * k};
        records[k].pos[1] = {100 + dx, 200};
        records[k].pos[2] = {300 + dx, 200};
        records[k].centre = {200 + dx, 167};
    }
    return records;
}

inline RideLog craftedLog(int frames) {
    const std::vector<FileTriangle> floor = testfiles::flatFloor(240, -300, 900);
    std::vector<FileTriangle> withWedge = testfiles::flatFloor(225, -300, 900);
    withWedge.push_back({0, 150, 400, 150, 400, 60});
    RideLog log;
    log.header.programVersion = "test";
    log.header.levelPath = "0.lev";
    log.header.startDate = "01/02/27";
    log.header.startTime = "10:11:12";
    log.levels = {{0, encodeLevelFile(floor)}, {wedgeFrom, encodeLevelFile(withWedge)}};
    log.keyChanges = {{4, key::space, true}, {5, key::space, false}};
    log.end = RideLogEnd{frames, RideEnd::Escape};
    indexRideLog(log);
    return log;
}

// dir/ride.rec and, unless withLog is false, dir/ride.rec.ride.
inline std::string writeCraftedRide(const testfiles::TempDir& dir, bool withLog = true, int count = recordCount) {
    const std::string path = dir.file("ride.rec");
    testfiles::writeRecording(path, craftedRecords(count));
    if (withLog) testfiles::writeFileBytes(rideLogPathFor(path), encodeRideLog(craftedLog(count)));
    return path;
}

// The first `frames` frames of the game's replay of the recording, drawn on
// a fresh canvas in memory: with its ride log as the game replays it, or
// without one over levelPath. With readoutAtSpeedStep, the replay plays with
// its readout shown, at that speed step, as a player who pressed i sees it.
inline std::vector<std::vector<std::uint32_t>> replayDrawing(const std::string& recording, int frames,
                                                             const std::string& levelPath = "",
                                                             std::optional<int> readoutAtSpeedStep = std::nullopt) {
    auto game = std::make_unique<Game>();
    game->recordMode = false;
    if (!openPlayer(game->player, recording)) return {};
    if (levelPath.empty()) {
        if (!replayOverRideLog(*game, readRideLogFile(rideLogPathFor(recording)).log)) return {};
    } else {
        loadLevel(game->level, levelPath);
    }
    startRideState(game->sim);
    MemoryCanvas memory;
    if (readoutAtSpeedStep) {
        if (!memory.loadDigitStrip(testcanvas::digitStripPath().c_str())) return {};
        game->replay.touched = true;
        game->replay.readoutShown = true;
        game->replay.speedStep = *readoutAtSpeedStep;
    }
    std::vector<std::vector<std::uint32_t>> shown;
    for (int k = 0; k < frames; ++k) {
        runReplayFrame(*game, memory.canvas, Keys{});
        shown.push_back(testcanvas::snapshot(memory.canvas));
    }
    return shown;
}

}  // namespace craftedride
