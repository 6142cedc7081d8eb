// The ride log of a cut: every frame the cut keeps has the level and the keys
// its original frame had, the cut is marked where the kept tail begins (with
// earlier cuts among the removed frames taken into it), and the log reads
// back whole and agrees with the cut recording.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level/level_format.h"
#include "tools/cutter/cut_log.h"

namespace {

constexpr std::uint64_t rideFrames = 3000;

std::string levelFile(std::int32_t mark) { return encodeLevelFile({{mark, 0, mark + 10, 0, mark, 10}}); }

// Three levels, keys changing around every frame that matters, an earlier
// cut at frame 1500.
RideLog originalLog() {
    RideLog log;
    log.header.programVersion = "test";
    log.levels = {{0, levelFile(1)}, {1000, levelFile(2)}, {2000, levelFile(3)}};
    log.keyChanges = {{0, key::up, true},      {899, key::space, true}, {900, key::space, false},
                      {1100, key::q, true},    {1101, key::q, false},   {1200, key::up, false},
                      {1500, key::left, true}, {2500, key::left, false}, {2999, key::a, true}};
    log.cuts = {{1500, 40}};
    log.end = RideLogEnd{static_cast<std::int32_t>(rideFrames), RideEnd::Escape};
    indexRideLog(log);
    return log;
}

// The original frame that frame f of the cut ride was.
std::uint64_t originalFrame(const cutter::CutPlan& plan, std::uint64_t f) {
    return f < plan.head.count ? f : plan.tail.first + (f - plan.head.count);
}

struct CutCase {
    const char* name;
    cutter::CutRange range;
    std::vector<RideCut> cuts;  // the cut log's cuts
};

TEST(CutRideLog, KeptFramesKeepTheirLevelsAndKeysAndTheCutIsMarked) {
    const RideLog log = originalLog();
    const CutCase cases[] = {
        {"nothing removed", {5, 5}, {{1500, 40}}},
        {"from the start", {-3, 99}, {{0, 100}, {1400, 40}}},
        {"across a level change and a key press", {900, 1099}, {{900, 200}, {1300, 40}}},
        {"over the earlier cut", {1400, 1599}, {{1400, 240}}},
        {"to the end", {2000, 5000}, {{1500, 40}, {2000, 1000}}},
        {"everything", {-1, 2999}, {{0, 3040}}},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const cutter::CutPlan plan = cutter::planCut(rideFrames, c.range);
        const std::uint64_t kept = cutter::keptRecordCount(plan);
        const RideLog cut = cutter::cutRideLog(log, plan, rideFrames);

        const RideLogRead read = readRideLog(encodeRideLog(cut));
        ASSERT_FALSE(read.problem) << describeRideLogProblem(*read.problem);
        EXPECT_FALSE(compareWithRecording(read, static_cast<std::int64_t>(kept)));
        ASSERT_TRUE(read.log.end);
        EXPECT_EQ(read.log.end->frameCount, static_cast<std::int32_t>(kept));
        ASSERT_EQ(read.log.cuts.size(), c.cuts.size());
        for (std::size_t i = 0; i < c.cuts.size(); ++i) {
            EXPECT_EQ(read.log.cuts[i].frame, c.cuts[i].frame) << "cut " << i;
            EXPECT_EQ(read.log.cuts[i].removed, c.cuts[i].removed) << "cut " << i;
        }
        RideKeyCursor cutKeys, originalKeys;
        for (std::uint64_t f = 0; f < kept; ++f) {
            const auto o = static_cast<std::int32_t>(originalFrame(plan, f));
            const auto frame = static_cast<std::int32_t>(f);
            ASSERT_EQ(levelAt(read.log, frame)->levelFile, levelAt(log, o)->levelFile) << "frame " << f;
            ASSERT_EQ(keysAtFrame(read.log, cutKeys, frame), keysAtFrame(log, originalKeys, o)) << "frame " << f;
        }
        EXPECT_FALSE(read.log.levels.empty());
    }
}

}  // namespace
