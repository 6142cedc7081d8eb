// A ghost in-process: every frame of a ride with a ghost shows exactly the
// ghost, the level and the rider drawn once on black (so the erase pass leaves
// nothing of the ghost behind, also when it ends first); the ghost changes
// nothing of the rider's recording or ride log but the header's note of it;
// a ghost that cannot race on the course in use is refused with its reason;
// replays and videos show the ghost at the record of the same index.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/session.h"
#include "tests/ghost/ghost_fixture.h"
#include "tests/video/decoded_video.h"
#include "tools/ride/ride_video.h"

namespace {

using namespace ghostfixture;

constexpr int riderFrames = 300;
constexpr int ghostRecords = 200;

// The rider rides the shipped course with the lively scripted keys; the ghost
// is the same ride replayed on a clock that starts slow and ends fast: at
// frame k it is where the rider was at frame k * k / 150. So it trails the
// rider up to frame 150, overtakes it there, and its recording ends at frame
// 200, a hundred frames before the rider's.
struct OvertakingGhost {
    testfiles::TempDir dir;
    std::string course = dir.file("0.lev");
    std::string ghostPath = dir.file("ghost.rec");
    std::vector<FrameRecord> rider, ghost;

    OvertakingGhost() {
        dir.copyCourseWithoutGoal("0.lev");
        rider = rideRecords(course, riderFrames, testgame::scriptedRideKeys);
        for (int k = 0; k < ghostRecords; ++k) ghost.push_back(rider[k * k / 150]);
        writeRide(ghostPath, ghost, course);
    }

    std::unique_ptr<Game> riderWithGhost() const {
        auto game = testgame::recordingGame();
        loadLevel(game->level, course);
        EXPECT_EQ(openGhost(game->ghost.ride, ghostPath, levelFileBytes(game->level)), "");
        return game;
    }

    // The game replaying a recording over its ride log, with the ghost.
    std::unique_ptr<Game> replayWithGhost(const std::string& recording) const {
        auto game = std::make_unique<Game>();
        game->recordMode = false;
        EXPECT_TRUE(openPlayer(game->player, recording));
        EXPECT_TRUE(replayOverRideLog(*game, readRideLogFile(rideLogPathFor(recording)).log));
        EXPECT_EQ(openGhost(game->ghost.ride, ghostPath, levelFileBytes(game->level)), "");
        startRideState(game->sim);
        return game;
    }
};

bool samePixels(const Canvas& a, const Canvas& b) { return testcanvas::snapshot(a) == testcanvas::snapshot(b); }

TEST(GhostFrames, EveryFrameIsGhostLevelAndRiderDrawnOnBlackWhileTheGhostOvertakesAndEndsFirst) {
    const OvertakingGhost ride;
    // The fixture does what it says: behind, then ahead, then ended.
    EXPECT_LT(ride.ghost[60].centre.x, ride.rider[60].centre.x);
    EXPECT_GT(ride.ghost[190].centre.x, ride.rider[190].centre.x);

    auto game = ride.riderWithGhost();
    Canvas& canvas = testcanvas::canvas();
    testcanvas::fill(canvas, 0);
    MemoryCanvas fresh;
    ASSERT_TRUE(fresh.loadDigitStrip(testcanvas::digitStripPath().c_str()));
    std::size_t framesShowingTheGhost = 0;
    for (int frame = 0; frame < riderFrames; ++frame) {
        runRecordFrame(*game, canvas, testgame::scriptedRideKeys(frame));
        ASSERT_EQ(recordOf(drawnStateOf(game->sim)).centre.x, ride.rider[frame].centre.x) << "frame " << frame;
        drawOnBlack(fresh.canvas, game->level, drawnStateOf(game->sim), expectedGhost(ride.ghost, frame), true);
        ASSERT_TRUE(samePixels(canvas, fresh.canvas)) << "frame " << frame;
        framesShowingTheGhost += ghostPixels(canvas) > 100;
    }
    // It hides under the rider only where the two meet: at the start and where it overtakes.
    EXPECT_GT(framesShowingTheGhost, static_cast<std::size_t>(riderFrames * 3 / 4));
}

// Without a ghost the frame function draws exactly what it always drew.
TEST(GhostFrames, WithoutAGhostNothingOfItIsDrawn) {
    const OvertakingGhost ride;
    auto game = testgame::recordingGame();
    loadLevel(game->level, ride.course);
    Canvas& canvas = testcanvas::canvas();
    testcanvas::fill(canvas, 0);
    for (int frame = 0; frame < 40; ++frame) runRecordFrame(*game, canvas, testgame::scriptedRideKeys(frame));
    EXPECT_EQ(ghostPixels(canvas), 0u);
    MemoryCanvas fresh;
    ASSERT_TRUE(fresh.loadDigitStrip(testcanvas::digitStripPath().c_str()));
    testgame::drawOnBlack(fresh.canvas, game->level, drawnStateOf(game->sim), true);
    EXPECT_TRUE(samePixels(canvas, fresh.canvas));
}

// The whole files of a ride of the scripted keys, recorded as the game
// records, with or without the ghost.
struct RideFilesBytes {
    std::string recording, log;
};

RideFilesBytes recordRide(const OvertakingGhost& ride, bool withGhost, const std::string& dir) {
    auto game = withGhost ? ride.riderWithGhost() : testgame::recordingGame();
    if (!withGhost) loadLevel(game->level, ride.course);
    // As the game opens a ride's files, its header naming the ghost.
    openRecording(*game, dir + "/", "test");
    Canvas& canvas = testcanvas::canvas();
    testcanvas::fill(canvas, 0);
    for (int frame = 0; frame < riderFrames; ++frame) runRecordFrame(*game, canvas, testgame::scriptedRideKeys(frame));
    logEnd(game->recorder.log, game->sim.frameCount, RideEnd::Escape);
    EXPECT_TRUE(closeRecorder(game->recorder));
    return {testfiles::readFileBytes(game->recorder.path), testfiles::readFileBytes(rideLogPathFor(game->recorder.path))};
}

// Everything after the header entry: the levels, keys and end the frames logged.
std::string afterHeader(const std::string& log) {
    constexpr std::size_t headerAt = sizeof rideLogMagic + 4;
    if (log.size() < headerAt + 5) return "";
    const auto* length = reinterpret_cast<const unsigned char*>(log.data() + headerAt + 1);
    return log.substr(headerAt + 5 + static_cast<std::size_t>(decodeInt32LE(length)) + 4);  // and its CRC-32
}

TEST(GhostFrames, TheRidersRecordingAndLogAreTheSameWithAndWithoutAGhost) {
    const OvertakingGhost ride;
    testfiles::TempDir alone, raced;
    const RideFilesBytes without = recordRide(ride, false, alone.path());
    const RideFilesBytes with = recordRide(ride, true, raced.path());
    ASSERT_EQ(without.recording.size(), riderFrames * sizeof(FrameRecord));
    EXPECT_TRUE(with.recording == without.recording) << "the ghost changed the rider's recording";
    EXPECT_FALSE(afterHeader(without.log).empty());
    EXPECT_TRUE(afterHeader(with.log) == afterHeader(without.log)) << "the ghost changed the ride log's entries";

    const RideLogRead read = readRideLog(with.log);
    ASSERT_FALSE(read.problem) << describeRideLogProblem(*read.problem);
    EXPECT_EQ(read.log.header.ghostRide, ride.ghostPath);
    auto course = std::make_unique<Level>();
    loadLevel(*course, ride.course);
    EXPECT_EQ(read.log.header.ghostLevelHash, courseKey(levelFileBytes(*course)));
    EXPECT_EQ(readRideLog(without.log).log.header.ghostRide, "");
}

TEST(GhostRideLog, TheHeaderHoldsTheGhostsTwoTextsOrNone) {
    RideLog log;
    log.header = {rideLogVersion, "v", "0.lev", "01/04/27", "04:00:00", "best/ride.rec", "0123456789abcdef"};
    log.levels = {{0, encodeLevelFile({})}};
    const RideLogRead read = readRideLog(encodeRideLog(log));
    ASSERT_FALSE(read.problem) << describeRideLogProblem(*read.problem);
    EXPECT_EQ(read.log.header.ghostRide, "best/ride.rec");
    EXPECT_EQ(read.log.header.ghostLevelHash, "0123456789abcdef");
    EXPECT_EQ(read.log.levels.size(), 1u);

    // A fifth text alone is no header a writer makes.
    log.header.ghostLevelHash.clear();
    std::string bytes = encodeRideLog(log);
    const std::size_t headerAt = sizeof rideLogMagic + 4;
    const auto headerLength = static_cast<std::size_t>(
        decodeInt32LE(reinterpret_cast<const unsigned char*>(bytes.data() + headerAt + 1)));
    bytes.erase(headerAt + 5 + headerLength - 4, 4);  // the empty hash text
    storeInt32LE(bytes.data() + headerAt + 1, static_cast<std::int32_t>(headerLength - 4));
    storeInt32LE(bytes.data() + headerAt + 5 + headerLength - 4,
                 static_cast<std::int32_t>(rideLogEntryChecksum(bytes, headerAt)));
    const RideLogRead damaged = readRideLog(bytes);
    ASSERT_TRUE(damaged.problem);
    EXPECT_NE(damaged.problem->what.find("the header ends inside its texts"), std::string::npos)
        << damaged.problem->what;
}

TEST(GhostRefusal, AGhostThatCannotRaceOnTheCourseInUseIsRefusedWithItsReason) {
    testfiles::TempDir dir;
    dir.copyCourseWithoutGoal("0.lev");
    const std::string course = dir.file("0.lev");
    testfiles::writeLevel(dir.file("other.lev"), testfiles::flatFloor(300));
    const std::vector<FrameRecord> records = rideRecords(course, 30, noKeys);
    auto level = std::make_unique<Level>();
    loadLevel(*level, course);
    const std::string courseBytes = levelFileBytes(*level);

    struct Case {
        const char* name;
        std::function<void(const std::string& ghost)> make;
        const char* reason;  // "" when the ghost races
    };
    const std::vector<Case> cases = {
        {"the same course", [&](const std::string& g) { writeRide(g, records, course); }, ""},
        {"the same course, another level later",
         [&](const std::string& g) {
             RideLog log = readRideLog(rideLogBytes(courseBytes, 30)).log;
             log.levels.push_back({10, encodeLevelFile(testfiles::flatFloor(300))});
             testfiles::writeRecording(g, records);
             testfiles::writeFileBytes(rideLogPathFor(g), encodeRideLog(log));
         },
         ""},
        {"another course", [&](const std::string& g) { writeRide(g, records, dir.file("other.lev")); },
         "was ridden on another course (the first level of its ride log"},
        {"no ride log", [&](const std::string& g) { testfiles::writeRecording(g, records); }, "has no ride log \""},
        {"a damaged ride log",
         [&](const std::string& g) {
             testfiles::writeRecording(g, records);
             testfiles::writeFileBytes(rideLogPathFor(g), std::string("SKRVRIDE\x09\0\0\0", 12));
         },
         "that is damaged at byte 8: format version 9"},
        {"a ride log without a level",
         [&](const std::string& g) {
             RideLog log = readRideLog(rideLogBytes(courseBytes, 30)).log;
             log.levels.clear();
             log.end.reset();
             testfiles::writeRecording(g, records);
             testfiles::writeFileBytes(rideLogPathFor(g), encodeRideLog(log));
         },
         "that holds no level"},
        {"no records", [&](const std::string& g) { writeRide(g, {}, course); }, "holds no records"},
        {"a directory", [](const std::string& g) { ::mkdir(g.c_str(), 0755); }, "is a directory, not a recording"},
        {"no file", [](const std::string&) {}, "cannot be opened (No such file or directory)"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = dir.file("ghost" + std::to_string(n++) + ".rec");
        c.make(path);
        Ghost ghost;
        const std::string reason = openGhost(ghost, path, courseBytes);
        if (std::string(c.reason).empty()) {
            EXPECT_EQ(reason, "") << c.name;
            EXPECT_TRUE(ghostShown(ghost)) << c.name;
        } else {
            EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
            EXPECT_FALSE(ghostShown(ghost)) << c.name;
        }
    }
}

// A replay with a ghost: whatever the keys do, each frame shows the rider's
// record and the ghost's record of the same index (its last past its end).
TEST(GhostReplay, EverySeekShowsBothAtTheRecordOfTheSameIndex) {
    const OvertakingGhost ride;
    writeRide(ride.dir.file("ride.rec"), ride.rider, ride.course);
    auto game = ride.replayWithGhost(ride.dir.file("ride.rec"));
    Canvas& canvas = testcanvas::canvas();
    testcanvas::fill(canvas, 0);
    MemoryCanvas fresh;

    // A few frames as they come, then End (pauses on the last record), 5 (the
    // middle, still paused), comma (one back), Left (60 back) and Home.
    const std::vector<std::pair<int, std::uint64_t>> presses = {
        {0, 0},          {0, 1},          {0, 2},   {key::end, 299}, {0, 299},     {key::digit0 + 5, 150},
        {key::comma, 149}, {key::left, 89}, {0, 89}, {key::home, 0},  {key::end, 299}};
    for (const auto& [pressed, record] : presses) {
        Keys keys{};
        if (pressed) keys[pressed] = 1;
        runReplayFrame(*game, canvas, keys);
        // The key acts at the end of its frame: the next one shows its record.
        if (pressed) runReplayFrame(*game, canvas, Keys{});
        SimState shown = game->sim;
        for (int k = 0; k < 3; ++k) shown.pos[k] = ride.rider[record].pos[k];
        shown.centre = ride.rider[record].centre;
        shown.driveWheel = 1;
        drawOnBlack(fresh.canvas, game->level, shown, expectedGhost(ride.ghost, record), false);
        ASSERT_TRUE(samePixels(canvas, fresh.canvas)) << "record " << record;
    }
}

// skorva-ride video --ghost: the lossless frames are the replay's own
// drawing with the ghost, frame by frame.
TEST(GhostVideo, LosslessFramesEqualTheReplayWithItsGhost) {
    const OvertakingGhost ride;
    const std::vector<FrameRecord> riderPart(ride.rider.begin(), ride.rider.begin() + 240);
    writeRide(ride.dir.file("ride.rec"), riderPart, ride.course);
    auto game = ride.replayWithGhost(ride.dir.file("ride.rec"));
    MemoryCanvas replay;
    std::vector<std::vector<std::uint32_t>> drawn;
    for (std::size_t k = 0; k < riderPart.size(); ++k) {
        runReplayFrame(*game, replay.canvas, Keys{});
        drawn.push_back(testcanvas::snapshot(replay.canvas));
    }

    ridetool::VideoJob job;
    job.recordingPath = ride.dir.file("ride.rec");
    job.outputPath = ride.dir.file("ride.mkv");
    job.ghostPath = ride.ghostPath;
    const ridetool::VideoResult result = ridetool::exportRideVideo(job, {});
    ASSERT_TRUE(result.ok) << result.error;
    const decodedvideo::DecodedVideo video = decodedvideo::decodeVideo(job.outputPath);
    ASSERT_TRUE(video.error.empty()) << video.error;
    EXPECT_EQ(video.codec, "ffv1");
    ASSERT_EQ(video.frames.size(), drawn.size());
    for (std::size_t k = 0; k < drawn.size(); ++k) ASSERT_TRUE(video.frames[k] == drawn[k]) << "frame " << k;

    job.ghostPath = ride.dir.file("nowhere.rec");
    const ridetool::VideoResult refused = ridetool::exportRideVideo(job, {});
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("nowhere.rec\" cannot be opened"), std::string::npos) << refused.error;
}

}  // namespace

namespace {

// The first frame from `from` on in which a body of the pose touches the box.
template <typename PoseAt>
std::int32_t firstTouch(const GoalBox& box, std::int32_t from, std::int32_t frames, PoseAt poseAt) {
    SimState sim;
    initSimState(sim);
    for (std::int32_t f = from; f < frames; ++f) {
        const FrameRecord record = poseAt(f);
        for (int k = 0; k < 3; ++k) sim.pos[k] = record.pos[k];
        for (int k = 0; k < 3; ++k)
            if (bodyTouchesBox(sim, k, box)) return f;
    }
    return -1;
}

std::vector<std::uint32_t> splitBoxPixels(const Canvas& canvas) {
    std::vector<std::uint32_t> pixels;
    for (int y = splitBoxY0; y < splitBoxY1; ++y)
        for (int x = splitBoxX0; x < splitBoxX1; ++x) pixels.push_back(testcanvas::pixel(canvas, x, y));
    return pixels;
}

}  // namespace

// On a course the HUD shows, from each gate on and from the finish, the
// rider's frame there minus the ghost's: ahead (a minus) while the ghost
// trails, behind (a plus) once it has overtaken, and at the finish the
// ghost reached first.
TEST(GhostSplit, EachGateAndTheFinishShowHowFarAheadOrBehindTheRiderIs) {
    testfiles::TempDir dir;
    testfiles::writeLevel(dir.file("floor.lev"), testfiles::flatFloor(217.5, -3000, 30000));
    constexpr int frames = 300;
    const std::vector<FrameRecord> rider = rideRecords(dir.file("floor.lev"), frames, upHeld);
    auto course = std::make_unique<Level>();
    loadLevel(*course, dir.file("floor.lev"));
    Goal goal;
    for (int f : {60, 120, 180, 240}) goal.gates.push_back(boxAround(rider[f]));
    goal.finish = boxAround(rider[250]);
    course->goal = goal;
    testfiles::writeFileBytes(dir.file("course.lev"), levelFileBytes(*course));
    std::vector<FrameRecord> ghost;
    for (int k = 0; k < ghostRecords; ++k) ghost.push_back(rider[k * k / 150]);
    writeRide(dir.file("ghost.rec"), ghost, dir.file("course.lev"));

    // Where each passed its gates and the finish, gate after gate.
    std::vector<std::int32_t> riderAt, ghostAt;
    std::int32_t r = 0, g = 0;
    std::vector<GoalBox> boxes = goal.gates;
    boxes.push_back(goal.finish);
    for (const GoalBox& box : boxes) {
        r = firstTouch(box, r, frames, [&](std::int32_t f) { return rider[f]; });
        g = firstTouch(box, g, ghostRecords, [&](std::int32_t f) { return ghost[f]; });
        ASSERT_GE(r, 0);
        ASSERT_GE(g, 0);
        riderAt.push_back(r);
        ghostAt.push_back(g);
    }
    EXPECT_LT(riderAt.front() - ghostAt.front(), 0) << "the rider should be ahead at the first gate";
    EXPECT_GT(riderAt.back() - ghostAt.back(), 0) << "the ghost should finish first";

    auto game = testgame::recordingGame();
    loadLevel(game->level, dir.file("course.lev"));
    ASSERT_TRUE(game->level.goal);
    ASSERT_EQ(openGhost(game->ghost.ride, dir.file("ghost.rec"), levelFileBytes(game->level)), "");
    game->ghostSplits = timeGhost(game->ghost.ride, game->level);
    Canvas& canvas = testcanvas::canvas();
    testcanvas::fill(canvas, 0);
    MemoryCanvas expected;
    ASSERT_TRUE(expected.loadDigitStrip(testcanvas::digitStripPath().c_str()));
    const std::vector<std::uint32_t> blank(splitBoxPixels(expected.canvas).size(), 0);
    std::size_t next = 0;
    for (int frame = 0; frame < frames; ++frame) {
        runRecordFrame(*game, canvas, upHeld(frame));
        while (next < riderAt.size() && riderAt[next] <= frame) ++next;
        if (next == 0) {
            ASSERT_EQ(splitBoxPixels(canvas), blank) << "a split before the first gate, frame " << frame;
            continue;
        }
        testcanvas::fill(expected.canvas, 0);
        drawGhostSplit(expected.canvas, riderAt[next - 1] - ghostAt[next - 1]);
        ASSERT_NE(splitBoxPixels(expected.canvas), blank);
        ASSERT_EQ(splitBoxPixels(canvas), splitBoxPixels(expected.canvas)) << "frame " << frame;
    }
    EXPECT_EQ(next, riderAt.size()) << "the rider should have passed every gate and finished";
}
