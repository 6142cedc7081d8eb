#pragma once
// Rides made in-process the way the game makes them: the game's own drawn
// record frames, its recorder and ride log, and a live level re-read every
// 1000 frames, steered by a key schedule that acts as the window's key
// events would. What the tools are tested on.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/frame.h"
#include "tests/support/files.h"
#include "tests/support/test_canvas.h"
#include "tests/support/test_game.h"

namespace ridefixture {

// A press at frame `from` held up to frame `to` (excluded). Once-per-press
// keys act once however long they are held.
struct Press {
    int code;
    std::int32_t from, to;
};

// Keys of every kind: held, rate-limited, once per press, nudges, the drive
// wheel's toggle (twice) and gravity.
inline std::vector<Press> busyKeys() {
    return {{key::up, 20, 700},      {key::space, 150, 170},   {key::q, 260, 262},   {key::right, 300, 360},
            {key::leftShift, 380, 420}, {key::returnKey, 430, 431}, {key::a, 500, 504}, {key::down, 520, 560},
            {key::space, 640, 641},  {key::up, 900, 1200},     {key::e, 1100, 1101}, {key::left, 1200, 1230}};
}

// A floor wide enough for every ride here.
inline std::vector<FileTriangle> wideFloor() { return testfiles::flatFloor(450, -30000, 30000); }

// The same floor under a long gentle wedge: wherever the vehicle is, a ride
// cannot go on as it did on the floor alone.
inline std::vector<FileTriangle> floorWithWedge() {
    std::vector<FileTriangle> level = wideFloor();
    level.push_back({-20000, 300, 20000, 300, 20000, 150});
    return level;
}

struct RidePlan {
    std::int32_t frames = 1500;
    std::vector<Press> presses = busyKeys();
    // The live level: the first from frame 0; the second, when there is one,
    // written over it before frame 1000 re-reads it.
    std::vector<std::vector<FileTriangle>> levels = {wideFloor()};
    // The goal of the first level, when it is a course.
    std::optional<Goal> goal;
};

// Rides plan in dir and leaves dir/ride.rec, its log dir/ride.rec.ride and
// the live level dir/0.lev (the last one written).
inline std::string writeRide(const testfiles::TempDir& dir, const RidePlan& plan) {
    const std::string recording = dir.file("ride.rec");
    auto game = testgame::recordingGame();
    game->liveLevelPath = dir.file("0.lev");
    testfiles::writeFileBytes(game->liveLevelPath, encodeLevelFile(plan.levels[0]) +
                                                       (plan.goal ? encodeGoalBlock(*plan.goal) : std::string()));
    if (!openRecorder(game->recorder, recording)) return "";
    RideLogHeader header;
    header.programVersion = "test";
    header.levelPath = "0.lev";
    header.startDate = "01/02/27";
    header.startTime = "10:11:12";
    if (!openRideLog(game->recorder.log, rideLogPathFor(recording), header)) return "";
    Keys keys{};
    for (std::int32_t frame = 0; frame < plan.frames; ++frame) {
        if (frame == framesPerLevelReload && plan.levels.size() > 1)
            testfiles::writeLevel(game->liveLevelPath, plan.levels[1]);
        for (const Press& press : plan.presses) {
            if (frame == press.from) keys[press.code] = 1;
            if (frame == press.to) keys[press.code] = 0;
        }
        keys = runRecordFrame(*game, testcanvas::canvas(), keys).keysLeft;
    }
    logEnd(game->recorder.log, plan.frames, RideEnd::Escape);
    if (!closeRecorder(game->recorder)) return "";
    return recording;
}

}  // namespace ridefixture
