// How the real game starts and ends for a newcomer: its options, the starts
// that fail (no display, missing files, a directory to replay) and what they
// leave behind, the warning before replaying what is no recording, and the
// keys that end a ride (Esc) or start a new one (Backspace).

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "recording/recording.h"
#include "recording/ride_log.h"
#include "tests/support/e2e.h"

namespace {

// Runs the built game as a child process in temporary directories and judges it from outside: exit
// status, output streams and the files it leaves. A table of cases drives one parameterised test,
// which fills a directory, runs the program to its end and then checks what remains. Rides that
// need a window use a fixture that keeps the child running between steps: place the files, start,
// press keys, wait for the exit, and only then read the recordings and their ride logs.
struct StartCase {
    std::string name;
    std::vector<std::string> args;  // after the program
    // Called without a check before the program starts, so each case must supply one; an empty
    // std::function would throw.
    std::function<void(const e2e::TempDir&)> prepare;
    std::vector<std::string> env;
    int status;
    std::vector<std::string> inStderr;  // each must appear; "{dir}" is the working directory
    std::vector<std::string> inStdout;
    // Compared exactly, so 0 on a failed start proves that no recording was left behind.
    int recordings;   // .rec files in the directory afterwards (a replayed one included)
    // Counts newline characters: 0 demands silence, and -1 skips the check.
    int stderrLines = -1;  // how many lines it must say there, when that matters
    std::string stdin = "";
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
// instead of its raw bytes.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

// With both files in place the game has no fallback to report, which would add a line to stderr
// and upset the cases that count lines.
void rideFiles(const e2e::TempDir& dir) {
    dir.copyAsset("nums.bmp");
    e2e::writeLevel(dir.file("0.lev"), e2e::flatFloor(300));
}

// Ten finite records make a file that passes for a recording. No ride log is written beside it, so
// a replay still mentions the missing log.
void aShortRide(const e2e::TempDir& dir, const std::string& name) {
    std::vector<FrameRecord> ride(10);
    for (int k = 0; k < 10; ++k) {
        // Bodies stand 100 apart and move right by 1 per frame: body 1 at frame 3 is at (103,
        // 200).
        for (int b = 0; b < 3; ++b) ride[k].pos[b] = Vec2(100.0 * b + k, 200.0);
        ride[k].centre = Vec2(100.0 + k, 180.0);
    }
    e2e::writeRecording(dir.file(name), ride);
}

const std::vector<std::string> noDisplay = {"DISPLAY=", "SDL_VIDEODRIVER"};
// Shared by the replays that must warn and the one that must not. If the game's wording changes,
// the first kind fails, so the second cannot pass unnoticed for want of a match.
const std::string notARecording = "does not look like a recording";

std::vector<StartCase> startCases() {
    const auto nothing = [](const e2e::TempDir&) {};
    // Status 2 is a wrong command line, 1 a start that fails on a display or a file; a doubtful
    // recording only warns and still ends with 0. In nan.rec, 64 bytes of 0xff are exactly one
    // record whose doubles are all NaN, so its size passes and only its values can raise the
    // warning. "-x" counts as 0 recordings because its name lacks the .rec ending.
    return {
        {"Help", {"--help"}, nothing, {}, 0, {}, {"usage: skorva", "--level FILE", "Backspace"}, 0},
        {"Version", {"--version"}, nothing, {}, 0, {}, {"skorva 0."}, 0},
        {"UnknownOption", {"-x"}, rideFiles, {}, 2, {"unknown option -x", "usage: skorva"}, {}, 0},
        {"LevelWithoutFile", {"--level"}, rideFiles, {}, 2, {"--level needs a level file"}, {}, 0},
        {"NoDisplay", {}, rideFiles, noDisplay, 1, {"no display", "xvfb-run"}, {}, 0, 1},
        {"ChosenDriverFails", {}, rideFiles, {"DISPLAY=", "SDL_VIDEODRIVER=x11"}, 1,
         {"cannot open the game window with SDL_VIDEODRIVER=x11"}, {}, 0, 1},
        // Run from the build tree, the game's data folder is the build's assets.
        {"NoLevelTakesTheShippedCourse", {}, [](const e2e::TempDir& d) { d.copyAsset("nums.bmp"); }, noDisplay, 1,
         {"skorva: no 0.lev in {dir}; using ", "/assets/0.lev\n"}, {}, 0, 2},
        {"NoDigitStripTakesTheShippedOne", {},
         [](const e2e::TempDir& d) { e2e::writeLevel(d.file("0.lev"), e2e::flatFloor(300)); }, noDisplay, 1,
         {"skorva: no nums.bmp in {dir}; using ", "/assets/nums.bmp\n"}, {}, 0, 2},
        {"UnreadableDigitImage", {},
         [](const e2e::TempDir& d) {
             e2e::writeLevel(d.file("0.lev"), e2e::flatFloor(300));
             // The file exists, so the shipped strip is not used in its place and stderr stays
             // silent; the complaint is expected on stdout.
             e2e::writeFileBytes(d.file("nums.bmp"), "not a picture");
         },
         {}, 0, {}, {"File \"nums.bmp\" cannot be read as a BMP image, terminating.\n"}, 1, 0, "7\n"},
        {"LevelOptionOnAMissingFile", {"--level", "nowhere.lev"}, rideFiles, {}, 1,
         {"cannot open level \"nowhere.lev\""}, {}, 0, 1},
        {"LevelOptionOnADirectory", {"--level", "."}, rideFiles, {}, 1, {"\".\" is a directory, not a level"}, {}, 0,
         1},
        {"LevelOptionOnAFifo", {"--level", "f.lev"},
         [](const e2e::TempDir& d) {
             rideFiles(d);
             // Opening a FIFO for reading blocks until a writer comes, so the game has to refuse
             // it by its type. A failed ASSERT here leaves only the lambda, not the test.
             ASSERT_EQ(mkfifo(d.file("f.lev").c_str(), 0644), 0);
         },
         {}, 1, {"\"f.lev\" is a FIFO, not a level"}, {}, 0, 1},
        {"LevelOptionOnADevice", {"--level", "/dev/zero"}, rideFiles, {}, 1, {"\"/dev/zero\" is a device, not a level"},
         {}, 0, 1},
        {"ReplayWithAnExtraArgumentSaysItIsIgnored", {"r.rec", "extra.lev"}, [](const e2e::TempDir& d) {
             rideFiles(d);
             aShortRide(d, "r.rec");
         },
         {}, 0, {"skorva: only one recording is replayed; ignoring \"extra.lev\".\n", "no ride log"}, {}, 1, 2},
        {"ReplayOfADirectory", {"."}, nothing, {}, 1, {"\".\" is a directory, not a recording"}, {}, 0, 1},
        {"ReplayOfAMissingFile", {"no-such-ride.rec"}, nothing, {}, 1, {"no-such-ride.rec", "No such file"}, {}, 0, 1},
        {"ReplayOfALevelWarnsAndReplays", {"0.lev"}, [](const e2e::TempDir& d) { d.copyAsset("0.lev"); }, {}, 0,
         {notARecording, "not a whole number of 64-byte records", "no ride log \"0.lev.ride\""}, {}, 0, 2},
        {"ReplayOfANonFinitePoseWarns", {"nan.rec"},
         [](const e2e::TempDir& d) { e2e::writeFileBytes(d.file("nan.rec"), std::string(64, '\xff')); }, {}, 0,
         {notARecording, "first record"}, {}, 1},
        {"ReplayOfARecordingNamedLikeAnOption", {"./-x"}, [](const e2e::TempDir& d) { aShortRide(d, "-x"); }, {},
         0, {}, {}, 0},
    };
}

// Replaces the first marker only and returns text without one unchanged. Expected stdout texts are
// not passed through it.
std::string withDir(std::string text, const std::string& dir) {
    const std::string marker = "{dir}";
    const std::size_t at = text.find(marker);
    if (at != std::string::npos) text.replace(at, marker.size(), dir);
    return text;
}

class GameStart : public ::testing::TestWithParam<StartCase> {
protected:
    void SetUp() override { e2e::ensureDisplay(); }
};

TEST_P(GameStart, EndsAsItShould) {
    const StartCase& c = GetParam();
    e2e::TempDir dir;
    c.prepare(dir);
    std::vector<std::string> argv = {e2e::program("skorva")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const e2e::RunResult result = e2e::run(argv, dir.path(), c.stdin, 60, c.env);
    const std::string both = "stdout: " + result.out + "\nstderr: " + result.err;
    // The status means something only if the process exited by itself, so stop here otherwise.
    ASSERT_TRUE(result.exit.exited) << both;
    EXPECT_EQ(result.exit.status, c.status) << both;
    for (const std::string& text : c.inStderr)
        EXPECT_NE(result.err.find(withDir(text, dir.path())), std::string::npos) << text << "\n" << both;
    for (const std::string& text : c.inStdout)
        EXPECT_NE(result.out.find(text), std::string::npos) << text << "\n" << both;
    if (c.status != 0) {
        EXPECT_EQ(result.out, "") << "errors belong on stderr";
    }
    EXPECT_EQ(dir.filesEndingWith(".rec").size(), static_cast<std::size_t>(c.recordings)) << both;
    // Drops the five characters of ".ride": "a.rec.ride" needs "a.rec". The reverse is not
    // required, since prepared recordings may have no log.
    for (const std::string& log : dir.filesEndingWith(".ride"))
        EXPECT_TRUE(e2e::fileExists(dir.file(log.substr(0, log.size() - 5)))) << log << " has no recording";
    if (c.stderrLines >= 0) {
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), c.stderrLines) << both;
    }
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, GameStart, ::testing::ValuesIn(startCases()),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.name; });

// A build tree without its assets: nothing to ride anywhere, and the game,
// run from the source tree, points to `make play`.
TEST(GameStart, FromABuildTreeWithoutAssetsItSaysWhereItLookedAndOffersMakePlay) {
    // One directory holds the program, the other is where it runs; the messages must name the
    // second.
    e2e::TempDir tree, folder;
    const e2e::RunResult result = e2e::run({e2e::gameWithoutShippedFiles(tree)}, folder.path(), "", 60, noDisplay);
    EXPECT_EQ(result.exit.status, 1);
    for (const std::string& line : std::vector<std::string>{
             "skorva: Level \"0.lev\" cannot be opened; the level is empty.\n",
          "skorva: looked for 0.lev in " + folder.path() + "; `make play` runs the game in play/ with the shipped course.\n",
          "skorva: looked for nums.bmp in " + folder.path() + "; `make play` runs the game in play/ with the shipped course.\n"})
        EXPECT_NE(result.err.find(line), std::string::npos) << line << "\n" << result.err;
}

TEST(GameStart, AReplayOfARealRecordingGivesNoWarning) {
    // TEST does not use the fixture class of the same name, so its SetUp does not run and the
    // display must be ensured here.
    e2e::ensureDisplay();
    e2e::TempDir dir;
    aShortRide(dir, "ride.rec");
    const e2e::RunResult result = e2e::run({e2e::program("skorva"), "ride.rec"}, dir.path(), "", 60);
    ASSERT_TRUE(result.exit.exited);
    EXPECT_EQ(result.exit.status, 0);
    EXPECT_EQ(result.err.find(notARecording), std::string::npos) << result.err;
}

// A ride in a window, ended by keys.
class RideKeys : public ::testing::Test {
protected:
    void SetUp() override { e2e::ensureDisplay(); }

    // Files must be in the directory before this call, as the child starts inside it. A failed
    // ASSERT returns only from this helper.
    void start(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {e2e::program("skorva")};
        argv.insert(argv.end(), args.begin(), args.end());
        game.emplace(argv, dir.path());
        window = e2e::waitForWindow(game->pid()).value_or("");
        ASSERT_FALSE(window.empty()) << game->stderrText();
    }
    // Holds the key for a moment so that a game sampling its keys once per frame does not miss it.
    void press(const std::string& keyName) {
        e2e::keyDown(window, keyName);
        e2e::sleepSeconds(0.1);
        e2e::keyUp(window, keyName);
    }
    // Every recording in the directory, each checked for whole records.
    std::vector<std::vector<FrameRecord>> recordings() const {
        const std::vector<std::string> names = dir.filesEndingWith(".rec");
        std::vector<std::vector<FrameRecord>> rides;
        for (const std::string& name : names) {
            // A record is four points of two doubles, 64 bytes. EXPECT is used because ASSERT
            // cannot leave a function that returns a value.
            EXPECT_EQ(e2e::readFileBytes(dir.file(name)).size() % 64, 0u) << name;
            rides.push_back(e2e::readRecording(dir.file(name)));
        }
        return rides;
    }

    // Each recording's log tells how its ride ended, after all its frames;
    // `ends` in any order.
    void expectLogsEndedBy(std::vector<RideEnd> ends) const {
        const std::vector<std::string> names = dir.filesEndingWith(".rec");
        std::vector<RideEnd> logged;
        for (const std::string& name : names) {
            const RideLogRead read = readRideLogFile(dir.file(name + ".ride"));
            ASSERT_TRUE(read.opened) << name << " has no ride log";
            EXPECT_FALSE(read.problem) << describeRideLogProblem(*read.problem);
            ASSERT_TRUE(read.log.end) << name;
            logged.push_back(read.log.end->how);
            // The log's frame count must match the records in the file: a ride of 90 records needs
            // a count of 90.
            EXPECT_EQ(read.log.end->frameCount, static_cast<std::int32_t>(e2e::readRecording(dir.file(name)).size()));
        }
        // File order need not be ride order, so both lists are sorted and compared as multisets.
        std::sort(logged.begin(), logged.end());
        std::sort(ends.begin(), ends.end());
        EXPECT_EQ(logged, ends);
    }

    // Declared before the child, so it is destroyed after it.
    e2e::TempDir dir;
    std::optional<e2e::Child> game;
    std::string window;
};

TEST_F(RideKeys, EscEndsARideOnTheLevelNamedWithLevel) {
    dir.copyAsset("nums.bmp");
    e2e::writeLevel(dir.file("floor.lev"), e2e::flatFloor(300));  // there is no 0.lev
    start({"--level", "floor.lev"});
    e2e::sleepSeconds(2);
    press("Escape");
    const e2e::ExitResult exit = game->wait(10);
    ASSERT_TRUE(exit.exited) << "Esc did not end the ride";
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(game->stderrText(), "");

    const auto rides = recordings();
    ASSERT_EQ(rides.size(), 1u);
    ASSERT_GT(rides[0].size(), 60u);
    // Without floor.lev the vehicle would be falling still; on it, it rests.
    const FrameRecord& last = rides[0].back();
    // y grows downwards, so a body's lowest point is its y plus its radius, and the largest sum is
    // the vehicle's lowest point. A wheel of radius 15 resting on the floor at 300 has its centre
    // near 285.
    const double radius[3] = {10, 15, 15};
    double lowest = -1e300;
    for (int b = 0; b < 3; ++b) lowest = std::max(lowest, last.pos[b].y + radius[b]);
    EXPECT_NEAR(lowest, 300, 2) << "the vehicle is not resting on floor.lev";
    expectLogsEndedBy({RideEnd::Escape});
    const RideLogRead read = readRideLogFile(dir.file(dir.filesEndingWith(".rec")[0] + ".ride"));
    // The log keeps the path as given on the command line.
    EXPECT_EQ(read.log.header.levelPath, "floor.lev");
}

TEST_F(RideKeys, BackspaceEndsTheRideAndStartsANewOneWithItsOwnRecording) {
    rideFiles(dir);
    start({});
    e2e::sleepSeconds(1.5);
    press("BackSpace");
    e2e::sleepSeconds(1.5);
    ASSERT_TRUE(game->running()) << "Backspace ended the game";
    // Ends the second ride from outside; the game must still exit by itself and log the signal as
    // that ride's end.
    game->signal(SIGTERM);
    ASSERT_TRUE(game->wait(10).exited);

    const auto rides = recordings();
    ASSERT_EQ(rides.size(), 2u) << "a recording per ride";
    for (const auto& ride : rides) {
        // Also guards the access to the first record below.
        ASSERT_GT(ride.size(), 30u);
        // Each ride begins at the start pose: its first centre is the pose's.
        EXPECT_EQ(ride[0].centre.x, 200);
        EXPECT_EQ(ride[0].centre.y, 167);
    }
    expectLogsEndedBy({RideEnd::Restart, RideEnd::Signal});
}

}  // namespace
