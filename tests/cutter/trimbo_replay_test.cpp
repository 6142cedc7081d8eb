// A recording cut by trimbo replays in the game like any recording, and the
// replay ends by itself after the copy's records.

#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/e2e.h"

namespace {

// A vehicle that slowly sinks, one record per frame.
std::vector<FrameRecord> sinkingRide(int frames) {
    std::vector<FrameRecord> records(frames);
    for (int i = 0; i < frames; ++i) {
        const double dy = 0.5 * i;
        records[i].pos[0] = {200, 150 + dy};
        records[i].pos[1] = {170, 180 + dy};
        records[i].pos[2] = {230, 180 + dy};
        records[i].centre = {200, 167 + dy};
    }
    return records;
}

}  // namespace

TEST(TrimboReplay, CutRecordingReplaysAndEndsAfterItsRecords) {
    e2e::ensureDisplay();
    e2e::TempDir dir;
    e2e::writeLevel(dir.file("0.lev"), e2e::flatFloor(450));
    dir.copyAsset("nums.bmp");
    const int recorded = 150;
    e2e::writeRecording(dir.file("ride.rec"), sinkingRide(recorded));

    const e2e::RunResult cut = e2e::run({e2e::program("trimbo"), "ride.rec"}, dir.path(), "10\n20\n");
    ASSERT_EQ(cut.exit.status, 0) << cut.err;
    const std::vector<FrameRecord> kept = e2e::readRecording(dir.file("ride.rec.cut"));
    ASSERT_EQ(kept.size(), static_cast<std::size_t>(recorded - 11));

    const auto start = std::chrono::steady_clock::now();
    e2e::Child game({e2e::program("skorva"), "ride.rec.cut"}, dir.path());
    const e2e::ExitResult result = game.wait(120);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    ASSERT_TRUE(result.exited) << "the replay did not end by itself";
    EXPECT_EQ(result.status, 0) << game.stdoutText() << game.stderrText();
    // Records plus two frames, each held at least 16 ms after the first.
    const double minimumSeconds = (static_cast<double>(kept.size()) + 2 - 1) * 0.016;
    EXPECT_GE(elapsed, minimumSeconds);
}
