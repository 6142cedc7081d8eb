// Any bytes as a ride log: the reader must hand back only what holds (levels
// from frame 0 on in order, each a level file of at most 5000 triangles; key
// changes in frame order with codes in range; an end no entry lies beyond),
// at most one problem, inside the file; a log read without a problem must
// read back the same once written again in one go; and a replay drawn over it
// must look up each record's level and wheel and end after its records.

#include <cstring>

#include "game/frame.h"
#include "level/goal_format.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/test_canvas.h"
#include "tests/support/test_game.h"

namespace {

// Builds one replay game and an eight-record recording at start-up, then writes each input to a
// log file, reads it and checks the result. checkLog tests the parsed log by itself, sameContent
// compares it with a second reading of its own encoding, and replayOver plays it against the fixed
// recording. The game outlives the inputs, so replayOver first resets what the previous replay
// left. The lookups and the replay also run on a log that was read with a problem.
Game* game = nullptr;
std::string recordingPath;

void checkLog(const RideLogRead& read, std::size_t size) {
    const RideLog& log = read.log;
    // An offset equal to the size is allowed: it points just past the last byte, as 0 does in an
    // empty file.
    if (read.problem) fuzz::require(read.problem->offset <= size, "a problem placed beyond the file");
    for (std::size_t i = 0; i < log.levels.size(); ++i) {
        const RideLevel& level = log.levels[i];
        // First frames must strictly rise, so two levels can't share one: 0, 5, 5 fails at the
        // third.
        fuzz::require(i == 0 ? level.firstFrame == 0 : level.firstFrame > log.levels[i - 1].firstFrame,
                      "levels out of frame order");
        const std::int32_t count = level.triangleCount();
        fuzz::require(count >= 0 && count <= maxTriangles, "a level count no level has");
        const std::size_t triangleBytes = levelCountBytes + levelTriangleBytes * static_cast<std::size_t>(count);
        // The lower bound is tested first because the subtraction is unsigned and would wrap round
        // for a file that is too short.
        fuzz::require(level.levelFile.size() >= triangleBytes &&
                          (level.levelFile.size() == triangleBytes ||
                           isGoalBlockLength(level.levelFile.size() - triangleBytes)),
                      "a level's bytes do not hold its count and at most a goal block");
    }
    for (std::size_t i = 0; i < log.keyChanges.size(); ++i) {
        fuzz::require(log.keyChanges[i].code < key::stateArraySize, "a key code out of range");
        fuzz::require(i == 0 ? log.keyChanges[i].frame >= 0 : log.keyChanges[i].frame >= log.keyChanges[i - 1].frame,
                      "key changes out of frame order");
    }
    // Looking at the last change is enough, as the loop above has shown the order. Changes in
    // frame 0 are exempt: a log whose end counts 0 frames may still hold them, and 0 < 0 would
    // fail.
    if (log.end && !log.keyChanges.empty() && log.keyChanges.back().frame > 0)
        fuzz::require(log.keyChanges.back().frame < log.end->frameCount, "a key change after the end");
}

bool sameContent(const RideLog& a, const RideLog& b) {
    // Equal sizes keep the indexing of b in the loops below in range. Cuts are compared by number
    // and the end by its presence.
    if (a.levels.size() != b.levels.size() || a.keyChanges.size() != b.keyChanges.size() ||
        a.cuts.size() != b.cuts.size() || a.end.has_value() != b.end.has_value())
        return false;
    for (std::size_t i = 0; i < a.levels.size(); ++i)
        if (a.levels[i].firstFrame != b.levels[i].firstFrame || a.levels[i].levelFile != b.levels[i].levelFile)
            return false;
    for (std::size_t i = 0; i < a.keyChanges.size(); ++i)
        if (a.keyChanges[i].frame != b.keyChanges[i].frame || a.keyChanges[i].code != b.keyChanges[i].code ||
            a.keyChanges[i].down != b.keyChanges[i].down)
            return false;
    return a.header.programVersion == b.header.programVersion && a.header.levelPath == b.header.levelPath;
}

// Eight records and the frames after them, with f held in every other frame.
void replayOver(RideLog log) {
    Player& player = game->player;
    // Closing and opening again puts the player back at the first record, wherever the last
    // input's replay stopped.
    closePlayer(player);
    fuzz::require(openPlayer(player, recordingPath), "the scratch recording cannot be opened");
    game->sim = SimState{};
    initSimState(game->sim);
    game->replayUsesLog = false;
    game->replayLevel = nullptr;
    // Taken before the move below, after which the log's contents can't be relied on.
    const bool hasLevels = !log.levels.empty();
    fuzz::require(replayOverRideLog(*game, std::move(log)) == hasLevels, "a log with levels was not used, or one without");
    Keys keys{};
    // Eight records leave four spare frames: the replay has to report its end by the twelfth call,
    // or the fail below is reached.
    for (int frame = 0; frame < 12; ++frame) {
        keys[key::f] = frame % 2;
        const bool over = runReplayFrame(*game, testcanvas::canvasWithStandInDigits(), keys).rideOver;
        fuzz::require(game->sim.driveWheel == 1 || game->sim.driveWheel == 2, "a drive wheel that is no wheel");
        if (over) return;
    }
    fuzz::fail("the replay did not end after its records");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    game = testgame::recordingGame().release();
    game->recordMode = false;
    testcanvas::canvasWithStandInDigits();
    std::string records;
    for (int r = 0; r < 8; ++r) {
        FrameRecord record;
        // For r = 0 the three x values are 150, 190 and 230. Each later record shifts them right
        // by 1, and the centre keeps the x of the middle one.
        for (int b = 0; b < 3; ++b) record.pos[b] = Vec2(150.0 + 40 * b + r, 180.0);
        record.centre = Vec2(190.0 + r, 175.0);
        records.append(reinterpret_cast<const char*>(&record), sizeof record);
    }
    recordingPath = fuzz::writeScratch(reinterpret_cast<const std::uint8_t*>(records.data()), records.size(), ".rec");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const RideLogRead read = readRideLogFile(fuzz::writeScratch(data, size, ".ride"));
    fuzz::require(read.opened, "the scratch log cannot be read");
    checkLog(read, size);
    (void)compareWithRecording(read, 8);
    if (!read.problem) {
        const RideLogRead again = readRideLog(encodeRideLog(read.log));
        fuzz::require(!again.problem, "a sound log written again reads with a problem");
        fuzz::require(sameContent(again.log, read.log), "a sound log written again reads differently");
    }
    RideKeyCursor cursor;
    for (std::int32_t frame : {0, 1, 2, 5, 1000, INT32_MAX}) {
        (void)keysAtFrame(read.log, cursor, frame);
        const std::int32_t wheel = driveWheelAt(read.log, frame);
        fuzz::require(wheel == 1 || wheel == 2, "a drive wheel that is no wheel");
        if (const RideLevel* level = levelAt(read.log, frame))
            fuzz::require(level->firstFrame <= frame, "a level looked up before it came into use");
    }
    replayOver(read.log);
    return 0;
}
