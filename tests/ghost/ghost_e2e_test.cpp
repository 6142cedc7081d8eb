// The real game with a ghost, in a window on a private X server: a ride shows
// the ghost at the frame of the same index (again from its first record after
// Backspace), a ghost of another course is refused in one line, and a replay
// with --ghost shows both at every seek. Screenshots are set against the same
// frames drawn in this process.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/session.h"
#include "tests/ghost/ghost_fixture.h"
#include "tests/support/e2e.h"
#include "tests/support/replay_picture.h"

namespace {

using namespace ghostfixture;
using replaypicture::samePicture;

// A ghost that drifts slowly across the view of a rider who rides no key:
// the rider's own ride, shifted right by a little more every frame, so no
// two frames a few apart show it at the same place.
std::vector<FrameRecord> driftingGhost(const std::vector<FrameRecord>& rider, int records) {
    std::vector<FrameRecord> ghost;
    for (int k = 0; k < records; ++k) {
        FrameRecord record = rider[std::min<std::size_t>(k, rider.size() - 1)];
        const Vec2 shift(-300.0 + 1.5 * k, 0.0);
        for (Vec2& p : record.pos) p += shift;
        record.centre += shift;
        ghost.push_back(record);
    }
    return ghost;
}

std::size_t recordsIn(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<std::size_t>(info.st_size) / sizeof(FrameRecord) : 0;
}

// The recording of dir other than `known`, once there is one.
std::string newRecording(const e2e::TempDir& dir, const std::string& known, double timeoutSeconds) {
    for (double waited = 0; waited < timeoutSeconds; waited += 0.1) {
        for (const std::string& name : dir.filesEndingWith(".rec"))
            if (dir.file(name) != known) return dir.file(name);
        e2e::sleepSeconds(0.1);
    }
    return "";
}

void waitForRecords(const std::string& path, std::size_t count, double timeoutSeconds) {
    for (double waited = 0; waited < timeoutSeconds && recordsIn(path) < count; waited += 0.1) e2e::sleepSeconds(0.1);
}

// The frames a ride of no keys draws, in this process.
struct NoKeyRide {
    std::unique_ptr<Level> level = std::make_unique<Level>();
    std::vector<SimState> drawn;
    std::vector<FrameRecord> records;
    NoKeyRide(const std::string& course, int frames) {
        auto game = testgame::recordingGame();
        loadLevel(game->level, course);
        *level = game->level;
        for (int frame = 0; frame < frames; ++frame) {
            runUndrawnRecordFrame(*game, Keys{});
            drawn.push_back(drawnStateOf(game->sim));
            records.push_back(recordOf(game->sim));
        }
    }
};

// The frame of the ride between `from` and `to` whose drawing with the ghost
// of the same index the window shows. A screenshot taken while the window
// is being sent a frame may catch half of it, so it is taken again.
std::optional<std::size_t> frameOnScreen(const std::string& window, const NoKeyRide& ride,
                                         const std::vector<FrameRecord>& ghost, const std::string& recording) {
    MemoryCanvas drawn;
    if (!drawn.loadDigitStrip(testcanvas::digitStripPath().c_str())) return std::nullopt;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::size_t from = recordsIn(recording);
        const std::optional<e2e::Image> shot = e2e::screenshot(window);
        const std::size_t to = std::min(recordsIn(recording) + 2 * Recorder::framesPerFlush, ride.drawn.size());
        if (!shot) continue;
        for (std::size_t k = from; k < to; ++k) {
            drawOnBlack(drawn.canvas, *ride.level, ride.drawn[k], expectedGhost(ghost, k), true);
            if (samePicture(*shot, replaypicture::pictureOf(drawn.canvas))) return k;
        }
    }
    return std::nullopt;
}

struct GhostDir {
    e2e::TempDir dir;
    std::string ghostPath = dir.file("ghosts/ghost.rec");
    GhostDir() {
        e2e::ensureDisplay();
        dir.copyCourseWithoutGoal("0.lev");
        dir.copyAsset("nums.bmp");
        ::mkdir(dir.file("ghosts").c_str(), 0755);
    }
};

TEST(GhostEndToEnd, ARideShowsTheGhostAtTheFrameOfTheSameIndexAndBackspaceStartsItAgain) {
    GhostDir setup;
    const e2e::TempDir& dir = setup.dir;
    const NoKeyRide ride(dir.file("0.lev"), 3000);
    const std::vector<FrameRecord> ghost = driftingGhost(ride.records, 400);
    writeRide(setup.ghostPath, ghost, dir.file("0.lev"));

    e2e::Child game({e2e::program("skorva"), "--ghost", "ghosts/ghost.rec"}, dir.path());
    const auto window = e2e::waitForWindow(game.pid());
    ASSERT_TRUE(window.has_value());
    const std::string first = newRecording(dir, "", 20);
    ASSERT_FALSE(first.empty());
    waitForRecords(first, 2 * Recorder::framesPerFlush, 30);
    const std::optional<std::size_t> before = frameOnScreen(*window, ride, ghost, first);
    ASSERT_TRUE(before) << "the window shows no frame of the ride with its ghost";

    e2e::keyDown(*window, "BackSpace");
    e2e::sleepSeconds(0.1);
    e2e::keyUp(*window, "BackSpace");
    const std::string second = newRecording(dir, first, 20);
    ASSERT_FALSE(second.empty()) << "Backspace started no new ride";
    waitForRecords(second, Recorder::framesPerFlush, 30);
    const std::optional<std::size_t> after = frameOnScreen(*window, ride, ghost, second);
    ASSERT_TRUE(after) << "after Backspace the window shows no frame of the new ride with its ghost from record 0";

    game.signal(SIGTERM);
    const e2e::ExitResult exit = game.wait(30);
    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(game.stderrText(), "");
    // The ghost changed nothing of the rides, and their logs name it.
    for (const std::string& recording : {first, second}) {
        const std::vector<FrameRecord> records = testfiles::readRecording(recording);
        ASSERT_GT(records.size(), 0u);
        ASSERT_LE(records.size(), ride.records.size());
        EXPECT_EQ(std::memcmp(records.data(), ride.records.data(), records.size() * sizeof(FrameRecord)), 0)
            << recording;
        const RideLogHeader header = readRideLogFile(rideLogPathFor(recording)).log.header;
        EXPECT_EQ(header.ghostRide, "ghosts/ghost.rec");
        EXPECT_EQ(header.ghostLevelHash, courseKey(levelFileBytes(*ride.level)));
    }
    const e2e::RunResult info = e2e::run({e2e::program("skorva-ride"), "info", first}, dir.path());
    EXPECT_NE(info.out.find("raced against the ghost \"ghosts/ghost.rec\" (course " +
                            courseKey(levelFileBytes(*ride.level)) + ")\n"),
              std::string::npos)
        << info.out;
}

TEST(GhostEndToEnd, AGhostOfAnotherCourseIsRefusedInOneLineAndTheRideGoesOnWithoutIt) {
    GhostDir setup;
    const e2e::TempDir& dir = setup.dir;
    e2e::writeLevel(dir.file("ghosts/other.lev"), e2e::flatFloor(300));
    writeRide(setup.ghostPath, rideRecords(dir.file("ghosts/other.lev"), 100, noKeys), dir.file("ghosts/other.lev"));

    e2e::Child game({e2e::program("skorva"), "--ghost", "ghosts/ghost.rec"}, dir.path());
    const auto window = e2e::waitForWindow(game.pid());
    ASSERT_TRUE(window.has_value());
    const std::string recording = newRecording(dir, "", 20);
    waitForRecords(recording, Recorder::framesPerFlush, 30);
    const std::optional<e2e::Image> shot = e2e::screenshot(*window);
    game.signal(SIGTERM);
    const e2e::ExitResult exit = game.wait(30);
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(game.stderrText(),
              "skorva: ghost \"ghosts/ghost.rec\" was ridden on another course (the first level of its ride log "
              "\"ghosts/ghost.rec.ride\" is not the one in use); racing without a ghost.\n");
    EXPECT_EQ(readRideLogFile(rideLogPathFor(recording)).log.header.ghostRide, "");
    ASSERT_TRUE(shot);
    for (int y = 0; y < shot->height; ++y)
        for (int x = 0; x < shot->width; ++x)
            ASSERT_FALSE(shot->r(x, y) == ghostWheelRgb.r && shot->g(x, y) == ghostWheelRgb.g &&
                         shot->b(x, y) == ghostWheelRgb.b)
                << "a ghost wheel at " << x << ", " << y;
}

// A course whose best the player rode before: a floor with a finish that
// holding Up reaches, its best made as the game makes one.
struct CourseWithABest {
    GhostDir setup;
    std::string dataHome = setup.dir.file("data");
    std::string bestRecording;
    std::string course;

    CourseWithABest() {
        const e2e::TempDir& dir = setup.dir;
        e2e::writeLevel(dir.file("0.lev"), e2e::flatFloor(217.5, -3000, 30000));
        auto level = std::make_unique<Level>();
        loadLevel(*level, dir.file("0.lev"));
        level->goal = Goal{boxAround(rideRecords(dir.file("0.lev"), 150, upHeld).back()), {}};
        course = levelFileBytes(*level);
        e2e::writeFileBytes(dir.file("0.lev"), course);

        auto game = testgame::recordingGame();
        loadLevel(game->level, dir.file("0.lev"));
        openRecording(*game, setup.dir.file("ghosts") + "/", "test");
        for (int frame = 0; frame < 1000 && !game->timing.finished(); ++frame) runUndrawnRecordFrame(*game, upHeld(frame));
        flushRecorder(game->recorder);
        const std::string bestDir = dataHome + "/skorva/best";
        EXPECT_EQ(writeBestRide(*game, bestDir), "");
        closeRecorder(game->recorder);
        const std::optional<BestRide> best = findBestRide(course, bestDir);
        EXPECT_TRUE(best && best->problem.empty());
        if (best) bestRecording = best->recordingPath;
    }

    // A ride of a second or so with these options, ended by SIGTERM: its
    // standard output and its log's header.
    std::pair<std::string, RideLogHeader> ride(const std::vector<std::string>& options) {
        std::vector<std::string> argv = {e2e::program("skorva")};
        argv.insert(argv.end(), options.begin(), options.end());
        const std::vector<std::string> before = setup.dir.filesEndingWith(".rec");
        e2e::Child game(argv, setup.dir.path(), {"XDG_DATA_HOME=" + dataHome});
        EXPECT_TRUE(e2e::waitForWindow(game.pid()).has_value());
        std::string recording;
        for (double waited = 0; waited < 20 && recording.empty(); waited += 0.1) {
            for (const std::string& name : setup.dir.filesEndingWith(".rec"))
                if (std::find(before.begin(), before.end(), name) == before.end()) recording = setup.dir.file(name);
            e2e::sleepSeconds(0.1);
        }
        waitForRecords(recording, Recorder::framesPerFlush, 30);
        game.signal(SIGTERM);
        EXPECT_EQ(game.wait(30).status, 0);
        EXPECT_EQ(game.stderrText(), "");
        return {game.stdoutText(), readRideLogFile(rideLogPathFor(recording)).log.header};
    }
};

TEST(GhostEndToEnd, OnACourseWithABestTheBestIsTheGhostUnlessNoGhostIsAskedFor) {
    CourseWithABest course;
    ASSERT_FALSE(course.bestRecording.empty());
    const auto [said, header] = course.ride({});
    EXPECT_NE(said.find("racing your best on this course, "), std::string::npos) << said;
    EXPECT_EQ(header.ghostRide, course.bestRecording);
    EXPECT_EQ(header.ghostLevelHash, courseKey(course.course));

    const auto [saidAlone, headerAlone] = course.ride({"--no-ghost"});
    EXPECT_EQ(saidAlone.find("racing your best"), std::string::npos) << saidAlone;
    EXPECT_EQ(headerAlone.ghostRide, "");
}

TEST(GhostEndToEnd, AReplayWithAGhostShowsBothAtEverySeek) {
    GhostDir setup;
    const e2e::TempDir& dir = setup.dir;
    const std::vector<FrameRecord> rider = rideRecords(dir.file("0.lev"), 600, testgame::scriptedRideKeys);
    const std::vector<FrameRecord> ghost = driftingGhost(rider, 400);
    writeRide(dir.file("ride.rec"), rider, dir.file("0.lev"));
    writeRide(setup.ghostPath, ghost, dir.file("0.lev"));

    e2e::Child replay({e2e::program("skorva"), "ride.rec", "--ghost", "ghosts/ghost.rec"}, dir.path());
    const auto window = e2e::waitForWindow(replay.pid());
    ASSERT_TRUE(window.has_value());
    auto level = std::make_unique<Level>();
    loadLevel(*level, dir.file("0.lev"));
    MemoryCanvas drawn;
    // End pauses on the last record, where the ghost has long ended; 5 seeks
    // to the middle, where both are on their own record 300.
    for (const auto& [keyName, record] : std::vector<std::pair<std::string, std::size_t>>{{"End", 599}, {"5", 300}}) {
        e2e::keyDown(*window, keyName);
        e2e::sleepSeconds(0.1);
        e2e::keyUp(*window, keyName);
        SimState shown;
        initSimState(shown);
        shown.driveWheel = 1;
        for (int k = 0; k < 3; ++k) shown.pos[k] = rider[record].pos[k];
        shown.centre = rider[record].centre;
        drawOnBlack(drawn.canvas, *level, shown, expectedGhost(ghost, record), false);
        const std::vector<testcanvas::Rgb> expected = replaypicture::pictureOf(drawn.canvas);
        bool same = false;
        for (int attempt = 0; attempt < 20 && !same; ++attempt) {
            e2e::sleepSeconds(0.25);
            const std::optional<e2e::Image> shot = e2e::screenshot(*window);
            same = shot && samePicture(*shot, expected);
        }
        EXPECT_TRUE(same) << "after " << keyName << " the window does not show record " << record << " of both";
    }
    replay.signal(SIGTERM);
    EXPECT_EQ(replay.wait(30).status, 0);
    EXPECT_EQ(replay.stderrText(), "");
}

}  // namespace
