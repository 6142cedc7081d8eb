// A real ride: the game in a window on a private X server, steered with
// xdotool, ended by SIGTERM; then skorva-ride check rides it again from its
// log and finds every recorded frame bit for bit.

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "recording/ride_log.h"
#include "tests/support/e2e.h"

namespace {

constexpr double frameSeconds = 0.016;

// Waits until the game has written at least `frames` records.
bool waitForFrames(const e2e::TempDir& dir, std::size_t frames) {
    for (int wait = 0; wait < 600; ++wait) {
        const std::vector<std::string> recordings = dir.filesEndingWith(".rec");
        if (recordings.size() == 1 && e2e::readFileBytes(dir.file(recordings[0])).size() / 64 >= frames) return true;
        e2e::sleepSeconds(0.05);
    }
    return false;
}

TEST(RideCheckEndToEnd, ARideSteeredInTheGameIsReproducedBitForBit) {
    e2e::ensureDisplay();
    e2e::TempDir dir;
    dir.copyAsset("nums.bmp");
    e2e::writeLevel(dir.file("0.lev"), e2e::flatFloor(300, -30000, 30000));
    e2e::Child game({e2e::program("skorva")}, dir.path());
    const std::string window = e2e::waitForWindow(game.pid()).value_or("");
    ASSERT_FALSE(window.empty()) << "no KERU window";
    ASSERT_TRUE(waitForFrames(dir, 60));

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
    game.signal(SIGTERM);
    ASSERT_TRUE(game.wait(20).exited) << "the game did not end on SIGTERM";

    const std::vector<std::string> recordings = dir.filesEndingWith(".rec");
    ASSERT_EQ(recordings.size(), 1u);
    const std::string ride = dir.file(recordings[0]);
    const std::size_t frames = e2e::readFileBytes(ride).size() / 64;
    const RideLogRead log = readRideLogFile(rideLogPathFor(ride));
    ASSERT_TRUE(log.opened && !log.problem);
    std::size_t downs = 0;
    for (const RideKeyChange& change : log.log.keyChanges) downs += change.down ? 1 : 0;
    EXPECT_GE(downs, 9u) << "the game did not see the keys";

    const e2e::RunResult checked = e2e::run({e2e::program("skorva-ride"), "check", ride}, dir.path(), "", 60);
    EXPECT_EQ(checked.exit.status, 0) << checked.err;
    EXPECT_EQ(checked.out, ride + ": " + std::to_string(frames) + " frames reproduced bit for bit\n");
}

}  // namespace
