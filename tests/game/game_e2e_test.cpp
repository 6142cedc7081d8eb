/*
 * Runs the built game as a child process in a temporary directory and judges it from outside, by
 * its exit status, its output and the .rec files it leaves. The fixture sees to a display before
 * each test and owns the directory. Live rides get a digit strip and a level, are given time once
 * their window is up, and are ended with SIGTERM before their files are read. The replay and the
 * start without a digit image must end without a signal, within a time limit.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "recording/recording.h"
#include "tests/support/e2e.h"

namespace {

// GoogleTest builds a new fixture for each test, so each has its own dir and can count the
// recordings in it.
class GameEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { e2e::ensureDisplay(); }

    // A directory the game can ride in: digit strip and a flat floor.
    void prepareRide() {
        dir.copyAsset("nums.bmp");
        e2e::writeLevel(dir.file("0.lev"), e2e::flatFloor(300));
    }

    e2e::TempDir dir;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(GameEndToEnd, SigtermEndsARideWithEveryFrameWhole) {
    prepareRide();
    e2e::Child game({e2e::program("skorva")}, dir.path());
    ASSERT_TRUE(e2e::waitForWindow(game.pid())) << game.stdoutText();
    e2e::sleepSeconds(1.5);
    game.signal(SIGTERM);
    const e2e::ExitResult exit = game.wait(10);
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.status, 0);

    const std::vector<std::string> recordings = dir.filesEndingWith(".rec");
    ASSERT_EQ(recordings.size(), 1u);
    const std::string bytes = e2e::readFileBytes(dir.file(recordings[0]));
    // A record takes 64 bytes, so a remainder would mean that the signal cut the last one short.
    EXPECT_EQ(bytes.size() % 64, 0u);
    EXPECT_GT(bytes.size() / 64, 30u) << game.stdoutText() << game.stderrText();  // well over a second of frames
}

TEST_F(GameEndToEnd, ReplayEndsByItselfAfterItsRecordsAndTwoFrames) {
    const int records = 50;
    std::vector<FrameRecord> ride(records);
    for (int k = 0; k < records; ++k) {
        for (int b = 0; b < 3; ++b) ride[k].pos[b] = Vec2(100.0 * b + k, 200.0);
        ride[k].centre = Vec2(100.0 + k, 180.0);
    }
    e2e::writeRecording(dir.file("ride.rec"), ride);

    const auto start = std::chrono::steady_clock::now();
    const e2e::RunResult result = e2e::run({e2e::program("skorva"), "ride.rec"}, dir.path(), "", 60);
    ASSERT_TRUE(result.exit.exited) << "replay did not end by itself";
    EXPECT_EQ(result.exit.status, 0);
    // Frames are at least 16 ms apart from the second on: n + 2 frames take
    // at least (n + 1) * 16 ms.
    EXPECT_GE(secondsSince(start), (records + 1) * 0.016);
}

TEST_F(GameEndToEnd, MissingDigitImageSaysSoWaitsForANumberAndRunsNoFrame) {
    e2e::writeLevel(dir.file("0.lev"), e2e::flatFloor(300));
    // Run from the build tree, the game would take the build's nums.bmp.
    const e2e::TempDir tree;
    // The 7 on standard input is the number the game waits for before it exits.
    const e2e::RunResult result = e2e::run({e2e::gameWithoutShippedFiles(tree)}, dir.path(), "7\n", 30);
    ASSERT_TRUE(result.exit.exited);
    EXPECT_EQ(result.exit.status, 0);

    const std::string firstLine = "File \"nums.bmp\" not found, terminating.\n";
    ASSERT_EQ(result.out.substr(0, firstLine.size()), firstLine) << result.out;
    const std::string rest = result.out.substr(firstLine.size());
    // Needed for the next check: with rest empty, find gives npos and size() - 1 wraps to the same
    // value, so the comparison would pass.
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.find('\n'), rest.size() - 1) << "SDL's error is one line: " << rest;

    const std::vector<std::string> recordings = dir.filesEndingWith(".rec");
    ASSERT_EQ(recordings.size(), 1u);
    // The recording is created even though no frame runs, and stays empty.
    EXPECT_EQ(e2e::readFileBytes(dir.file(recordings[0])).size(), 0u);
}

std::string recordingNameAt(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char date[16], time[16];
    std::strftime(date, sizeof date, "%m/%d/%y", &local);
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    return makeRecordingPath("", date, time);
}

TEST_F(GameEndToEnd, ARecordingOfTheSameNameIsLeftIntact) {
    prepareRide();
    // Take the names of this second and the next few, so the game's start
    // lands on a taken name whenever it happens.
    const std::time_t now = std::time(nullptr);
    std::vector<std::string> taken;
    for (int k = 0; k < 4; ++k) {
        taken.push_back(recordingNameAt(now + k));
        // Each file gets its own text, so overwriting, appending or swapping would show.
        e2e::writeFileBytes(dir.file(taken.back()), "an earlier ride " + std::to_string(k));
    }

    e2e::Child game({e2e::program("skorva")}, dir.path());
    ASSERT_TRUE(e2e::waitForWindow(game.pid()));
    e2e::sleepSeconds(0.5);
    game.signal(SIGTERM);
    ASSERT_TRUE(game.wait(10).exited);

    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(e2e::readFileBytes(dir.file(taken[k])), "an earlier ride " + std::to_string(k));
    // With its name taken, the game must record under the same name with -2 added.
    const std::vector<std::string> recordings = dir.filesEndingWith("-2.rec");
    ASSERT_EQ(recordings.size(), 1u);
    EXPECT_GT(e2e::readFileBytes(dir.file(recordings[0])).size(), 0u);
}

}  // namespace
