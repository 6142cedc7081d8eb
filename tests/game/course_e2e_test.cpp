// Time trials in the real game under Xvfb: a ride of a course of the pack
// that finishes writes the player's best; a slower second ride leaves it
// alone.

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace {

// Waits up to a minute for the game to say `text` on standard output.
bool waitForOutput(e2e::Child& game, const std::string& text) {
    for (int wait = 0; wait < 1200; ++wait) {
        if (game.stdoutText().find(text) != std::string::npos) return true;
        e2e::sleepSeconds(0.05);
    }
    return false;
}

// The frames of the n-th "finished in ... (N frames)" line (from 0).
int finishFrames(const std::string& out, int n) {
    std::size_t at = out.find("finished in ");
    for (int k = 0; k < n && at != std::string::npos; ++k) at = out.find("finished in ", at + 1);
    if (at == std::string::npos) return -1;
    return std::stoi(out.substr(out.find('(', at) + 1));
}

}  // namespace

// Course 2 is a climb that Up alone finishes, sooner the sooner Up is held.
TEST(CourseEndToEnd, AFinishWritesTheBestAndASlowerRideLeavesItAlone) {
    e2e::ensureDisplay();
    e2e::TempDir dir;
    e2e::Child game({e2e::program("skorva"), "--course", "2"}, dir.path(), {"XDG_DATA_HOME=" + dir.file("data")});
    const std::optional<std::string> window = e2e::waitForWindow(game.pid());
    ASSERT_TRUE(window) << game.stderrText();
    e2e::sleepSeconds(0.2);
    e2e::keyDown(*window, "Up");
    ASSERT_TRUE(waitForOutput(game, "a new best on this course (the first)")) << game.stdoutText() << game.stderrText();
    e2e::keyUp(*window, "Up");
    const int firstFrames = finishFrames(game.stdoutText(), 0);
    ASSERT_GT(firstFrames, 0);
    const std::string bestDir = dir.file("data/skorva/best");
    std::vector<std::string> bests;
    for (const auto& entry : std::filesystem::directory_iterator(bestDir)) bests.push_back(entry.path().filename());
    ASSERT_EQ(bests.size(), 2u) << "the best's recording and its ride log";
    const std::string bestRecording = bestDir + "/" + (bests[0].size() < bests[1].size() ? bests[0] : bests[1]);
    const std::string bestBytes = e2e::readFileBytes(bestRecording);
    EXPECT_EQ(bestBytes.size(), 64u * static_cast<std::size_t>(firstFrames)) << "kept up to its finish";
    const e2e::RunResult proved = e2e::run({e2e::program("skorva-ride"), "check", bestRecording}, dir.path(), "", 60);
    EXPECT_EQ(proved.exit.status, 0) << proved.err;

    // A new ride, Up held seconds later: the same climb, finished later.
    e2e::keyDown(*window, "BackSpace");
    e2e::sleepSeconds(0.4);
    e2e::keyUp(*window, "BackSpace");
    for (int wait = 0; wait < 600 && dir.filesEndingWith(".rec").size() < 2; ++wait) e2e::sleepSeconds(0.05);
    ASSERT_EQ(dir.filesEndingWith(".rec").size(), 2u) << "Backspace started a new ride";
    e2e::sleepSeconds(2.5);
    e2e::keyDown(*window, "Up");
    EXPECT_TRUE(waitForOutput(game, "the best on this course stays")) << game.stdoutText() << game.stderrText();
    e2e::keyUp(*window, "Up");
    game.signal(SIGTERM);
    EXPECT_TRUE(game.wait(20).exited);
    EXPECT_GT(finishFrames(game.stdoutText(), 1), firstFrames) << game.stdoutText();
    EXPECT_EQ(e2e::readFileBytes(bestRecording), bestBytes) << "the best is never written when not beaten";
    EXPECT_EQ(dir.filesEndingWith(".rec").size(), 2u) << "both rides recorded in the working folder";
}
