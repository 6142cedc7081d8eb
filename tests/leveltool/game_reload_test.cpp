// A level rebuilt by `skorva-level watch` while the game records is in use from
// the game's next reload on (every 1000 frames).

#include <gtest/gtest.h>

#include <csignal>
#include <cmath>

#include "tests/support/e2e.h"

namespace {

// A floor whose top lies at world y = 1.5 * fileTop, far wider than any drift.
std::string floorSource(int fileTop) {
    return "poly -10000 " + std::to_string(fileTop) + " 10000 " + std::to_string(fileTop) + " 10000 " +
           std::to_string(fileTop + 100) + " -10000 " + std::to_string(fileTop + 100) + "\n";
}

bool wheelsNeverMoved(const std::vector<FrameRecord>& records) {
    for (const FrameRecord& r : records)
        if (r.pos[1].y != 200 || r.pos[2].y != 200) return false;
    return true;
}

bool anyNotFinite(const std::vector<FrameRecord>& records, std::size_t count) {
    for (std::size_t f = 0; f < count && f < records.size(); ++f)
        for (const Vec2& p : records[f].pos)
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) return true;
    return false;
}

double lowestWheel(const FrameRecord& r) { return std::fmax(r.pos[1].y, r.pos[2].y); }

}  // namespace

TEST(LevelReload, WatchedLevelIsUsedFromTheNextReload) {
    e2e::ensureDisplay();
    e2e::TempDir dir;
    dir.copyAsset("nums.bmp");
    e2e::writeFileBytes(dir.file("course.level"), floorSource(200));  // world y 300
    e2e::Child watch({e2e::program("skorva-level"), "watch", "course.level", "-o", "0.lev"}, dir.path());
    for (int i = 0; i < 100 && !e2e::fileExists(dir.file("0.lev")); ++i) e2e::sleepSeconds(0.05);
    ASSERT_TRUE(e2e::fileExists(dir.file("0.lev"))) << watch.stderrText();

    e2e::Child game({e2e::program("skorva")}, dir.path());
    ASSERT_TRUE(e2e::waitForWindow(game.pid(), 30)) << game.stdoutText();
    const std::vector<FrameRecord> early = e2e::waitForRecords(dir, 300, 60);
    ASSERT_GE(early.size(), 300u);
    ASSERT_LT(early.size(), 900u) << "the edit must come before frame 1000";

    // Lower the floor by 150 world units while the game runs.
    e2e::writeFileBytes(dir.file("course.level"), floorSource(300));  // world y 450
    const std::vector<FrameRecord> records = e2e::waitForRecords(dir, 1500, 120);
    game.signal(SIGTERM);
    game.wait(20);
    watch.signal(SIGTERM);
    watch.wait(10);
    ASSERT_GE(records.size(), 1500u);
    ASSERT_FALSE(wheelsNeverMoved(records)) << "the vehicle never moved";
    // The frame loop must carry each frame's positions over to the next step
    // (the scene drawing does that); without it the ride runs away to NaN.
    ASSERT_FALSE(anyNotFinite(records, 1000)) << "the recorded ride is not finite before frame 1000";

    // Before frame 1000 the wheels rest on the first floor (radius 15 above y 300).
    for (std::size_t f = 800; f < 1000; ++f) ASSERT_NEAR(lowestWheel(records[f]), 285, 5) << "frame " << f;
    // From the reload on they fall to the lowered floor and rest there.
    std::size_t firstFall = 0;
    for (std::size_t f = 0; f < records.size() && !firstFall; ++f)
        if (lowestWheel(records[f]) > 295) firstFall = f;
    EXPECT_GE(firstFall, 1000u);
    EXPECT_LT(firstFall, 1060u);
    for (std::size_t f = 1400; f < 1500; ++f) ASSERT_NEAR(lowestWheel(records[f]), 435, 5) << "frame " << f;
}
