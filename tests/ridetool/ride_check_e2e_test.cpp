// A real ride: the game in a window on a private X server, steered with
// xdotool, ended by SIGTERM; then skorva-ride check rides it again from its
// log and finds every recorded frame bit for bit.

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "physics/keys.h"
#include "recording/ride_log.h"
#include "tests/support/e2e.h"

namespace {

constexpr double frameSeconds = 0.016;

std::size_t recordsWritten(const e2e::TempDir& dir) {
    const std::vector<std::string> recordings = dir.filesEndingWith(".rec");
    return recordings.size() == 1 ? e2e::readFileBytes(dir.file(recordings[0])).size() / 64 : 0;
}

// Waits until the game has written at least `frames` records.
bool waitForFrames(const e2e::TempDir& dir, std::size_t frames) {
    for (int wait = 0; wait < 600; ++wait) {
        if (recordsWritten(dir) >= frames) return true;
        e2e::sleepSeconds(0.05);
    }
    return false;
}

// The recording is written out about once a second. Two write-outs after
// the keys were sent, a frame has ended since the game took them, however
// slow the machine.
void waitForTwoWriteOuts(const e2e::TempDir& dir) {
    for (int round = 0; round < 2; ++round) {
        const std::size_t before = recordsWritten(dir);
        for (int wait = 0; wait < 400 && recordsWritten(dir) == before; ++wait) e2e::sleepSeconds(0.05);
    }
}

// A ride on a long flat floor, steered by the test and then checked.
class SteeredRide : public ::testing::Test {
protected:
    void SetUp() override {
        e2e::ensureDisplay();
        dir.copyAsset("nums.bmp");
        e2e::writeLevel(dir.file("0.lev"), e2e::flatFloor(300, -30000, 30000));
        game.emplace(std::vector<std::string>{e2e::program("skorva")}, dir.path());
        window = e2e::waitForWindow(game->pid()).value_or("");
        ASSERT_FALSE(window.empty()) << "no KERU window";
        ASSERT_TRUE(waitForFrames(dir, 60));
    }

    // Ends the ride and reads its log; ride is the recording's path.
    void finish() {
        game->signal(SIGTERM);
        ASSERT_TRUE(game->wait(20).exited) << "the game did not end on SIGTERM";
        const std::vector<std::string> recordings = dir.filesEndingWith(".rec");
        ASSERT_EQ(recordings.size(), 1u);
        ride = dir.file(recordings[0]);
        log = readRideLogFile(rideLogPathFor(ride));
        ASSERT_TRUE(log.opened && !log.problem);
    }

    void expectCheckReproducesIt() const {
        const std::size_t frames = e2e::readFileBytes(ride).size() / 64;
        const e2e::RunResult checked = e2e::run({e2e::program("skorva-ride"), "check", ride}, dir.path(), "", 60);
        EXPECT_EQ(checked.exit.status, 0) << checked.err;
        EXPECT_EQ(checked.out, ride + ": " + std::to_string(frames) + " frames reproduced bit for bit\n");
    }

    e2e::TempDir dir;
    std::optional<e2e::Child> game;
    std::string window;
    std::string ride;
    RideLogRead log;
};

TEST_F(SteeredRide, ARideSteeredInTheGameIsReproducedBitForBit) {
    // Held keys, once-per-press keys and the rate-limited rotation, each over
    // a few frames so the game sees every one.
    const struct {
        const char* key;
        int frames;
    } presses[] = {{"Up", 40}, {"space", 4}, {"Up", 30}, {"q", 4}, {"Right", 20}, {"Shift_L", 10}, {"Return", 4}, {"a", 3}, {"Down", 10}};
    for (const auto& press : presses) {
        e2e::keyDown(window, press.key);
        e2e::sleepSeconds(press.frames * frameSeconds);
        e2e::keyUp(window, press.key);
        e2e::sleepSeconds(4 * frameSeconds);
    }
    e2e::sleepSeconds(0.3);
    ASSERT_NO_FATAL_FAILURE(finish());

    std::size_t downs = 0;
    for (const RideKeyChange& change : log.log.keyChanges) downs += change.down ? 1 : 0;
    EXPECT_GE(downs, 9u) << "the game did not see the keys";
    expectCheckReproducesIt();
}

TEST_F(SteeredRide, QuickTapsActOnceEachAndAreReproducedBitForBit) {
    // Each key pressed and released with no pause, mostly between two frames.
    constexpr int rounds = 4;
    const std::vector<std::string> tapped = {"e", "Return", "space", "Up"};
    const std::uint16_t codes[] = {key::e, key::returnKey, key::space, key::up};
    for (int round = 0; round < rounds; ++round) {
        e2e::tap(window, tapped);
        waitForTwoWriteOuts(dir);
    }
    ASSERT_NO_FATAL_FAILURE(finish());

    for (std::size_t k = 0; k < tapped.size(); ++k) {
        SCOPED_TRACE(tapped[k]);
        std::vector<std::int32_t> downAt, upAt;
        for (const RideKeyChange& change : log.log.keyChanges)
            if (change.code == codes[k]) (change.down ? downAt : upAt).push_back(change.frame);
        EXPECT_EQ(downAt.size(), static_cast<std::size_t>(rounds)) << "every tap is seen, once";
        ASSERT_EQ(upAt.size(), downAt.size()) << "and released again";
        // A key acting once per press is down for exactly one frame.
        if (codes[k] != key::up) {
            for (std::size_t i = 0; i < downAt.size(); ++i) EXPECT_EQ(upAt[i], downAt[i] + 1) << "tap " << i;
        }
    }
    expectCheckReproducesIt();
}

}  // namespace
