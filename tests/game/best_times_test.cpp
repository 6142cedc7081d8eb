// Best times: a finished ride kept up to its finish, proved by riding it
// again, and refused when its files were damaged or edited.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game/best_times.h"
#include "game/frame.h"
#include "tests/support/files.h"
#include "tests/support/test_game.h"

namespace {

// Each ride test rides this course through finishedRide, stores the result with writeBestRide and
// looks it up with findBestRide. The level the game loads and the bytes used for the lookup both
// come from courseBytes, so they must stay identical. finishedRide returns the game with its
// recorder still open, and the tests close it at the end. The last test needs no ride and checks
// the folder and key functions.
const Goal course{{1000, -10000, 1020, 10000}, {{500, -10000, 520, 10000}}};

std::string courseBytes() { return encodeLevelFile(testfiles::flatFloor(217.5, -3000, 90000)) + encodeGoalBlock(course); }

// A recorded ride with Up held, on past its finish; the game as it is then.
std::unique_ptr<Game> finishedRide(const testfiles::TempDir& dir, int assistFrame = -1) {
    auto game = testgame::recordingGame();
    game->liveLevelPath = dir.file("0.lev");
    testfiles::writeFileBytes(game->liveLevelPath, courseBytes());
    EXPECT_TRUE(openRecorder(game->recorder, dir.file("ride.rec")));
    RideLogHeader header;
    header.levelPath = "0.lev";
    header.startDate = "01/04/27";
    header.startTime = "04:00:00";
    EXPECT_TRUE(openRideLog(game->recorder.log, rideLogPathFor(game->recorder.path), header));
    // The bound of 3000 frames ends the loop if the vehicle doesn't get to the finish; the check
    // after it then fails the test.
    for (int f = 0; !game->timing.finished() && f < 3000; ++f) {
        Keys keys{};
        keys[key::up] = 1;
        if (f == assistFrame) keys[key::s] = 1;
        runUndrawnRecordFrame(*game, keys);
    }
    EXPECT_TRUE(game->timing.finished());
    // The ride goes on after its finish; the best holds none of that.
    Keys keys{};
    keys[key::down] = 1;
    for (int f = 0; f < 100; ++f) runUndrawnRecordFrame(*game, keys);
    return game;
}

}  // namespace

TEST(BestTimes, AFinishedRideIsKeptUpToItsFinishAndProvesItself) {
    testfiles::TempDir dir;
    auto game = finishedRide(dir);
    const std::string best = dir.file("best");
    ASSERT_EQ(writeBestRide(*game, best), "");
    const std::optional<BestRide> found = findBestRide(courseBytes(), best);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->problem, "");
    // Frames count from 0, so a finish in frame 1400 would keep 1401 records, and the hundred
    // frames ridden after it are dropped.
    EXPECT_EQ(found->frames, game->timing.finishFrame + 1);
    EXPECT_EQ(found->recordingPath, best + "/" + courseKey(courseBytes()) + ".rec");
    EXPECT_EQ(found->date, "01/04/27");
    EXPECT_EQ(testfiles::readRecording(found->recordingPath).size(), static_cast<std::size_t>(found->frames));
    EXPECT_FALSE(findBestRide(encodeLevelFile(testfiles::flatFloor(217.5)), best)) << "another course has none";
    ASSERT_EQ(listBestRides(best).size(), 1u);
    closeRecorder(game->recorder);
}

TEST(BestTimes, ADamagedOrEditedBestIsNamedAndNotUsed) {
    testfiles::TempDir dir;
    auto game = finishedRide(dir);
    const std::string best = dir.file("best");
    ASSERT_EQ(writeBestRide(*game, best), "");
    const std::string path = best + "/" + courseKey(courseBytes()) + ".rec";
    const std::string records = testfiles::readFileBytes(path);
    const std::string log = testfiles::readFileBytes(rideLogPathFor(path));
    struct Case {
        const char* name;
        std::string records, log;
        const char* problem;
    };
    std::string nudged = records;
    // Records are 64 bytes with no header before them, so this is byte 6403, the fourth byte of
    // frame 100's record. Flipping its lowest bit has to be enough for the check to name frame
    // 100.
    nudged[64 * 100 + 3] ^= 1;
    RideLog earlier = readRideLog(log).log;
    // The records stay as ridden, so riding them again puts the finish 5 frames later than this
    // log says.
    earlier.finish->frame -= 5;
    RideLog assisted = readRideLog(log).log;
    assisted.finish->assisted = true;
    const Case cases[] = {
        {"a record changed", nudged, log, "differs from its ride ridden again at frame 100"},
        {"an earlier finish written in", records, encodeRideLog(earlier), "ridden again it is at frame"},
        {"called assisted", records, encodeRideLog(assisted), "is assisted"},
        {"a log cut short before its finish", records, log.substr(0, log.size() - 20), "does not finish"},
        {"an empty log", records, "", "damaged ride log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are written for each case, so damage from one doesn't carry over to the next.
        testfiles::writeFileBytes(path, c.records);
        testfiles::writeFileBytes(rideLogPathFor(path), c.log);
        const std::optional<BestRide> found = findBestRide(courseBytes(), best);
        // A damaged best is still returned, with its problem filled in; an empty optional means
        // that the course has none.
        ASSERT_TRUE(found);
        EXPECT_NE(found->problem.find(c.problem), std::string::npos) << found->problem;
    }
    closeRecorder(game->recorder);
}

TEST(BestTimes, LiveInTheDataFolderOfTheUser) {
    const char* data = std::getenv("XDG_DATA_HOME");
    // Copied at once, because the setenv below may invalidate the pointer getenv returned.
    const std::string saved = data ? data : "";
    setenv("XDG_DATA_HOME", "/tmp/data", 1);
    EXPECT_EQ(bestTimesDir(), "/tmp/data/skorva/best");
    setenv("XDG_DATA_HOME", "relative", 1);
    setenv("HOME", "/home/rider", 1);
    EXPECT_EQ(bestTimesDir(), "/home/rider/.local/share/skorva/best") << "a relative XDG_DATA_HOME is ignored";
    if (data) setenv("XDG_DATA_HOME", saved.c_str(), 1); else unsetenv("XDG_DATA_HOME");
    // The key is the first 16 of the hash's 64 hex digits.
    EXPECT_EQ(courseKey("abc"), "ba7816bf8f01cfea") << "SHA-256 of abc";
}
