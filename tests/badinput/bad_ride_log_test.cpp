// Replays of a sane recording beside a ride log that is damaged or hostile:
// each says in one line what is wrong and at which byte, goes on with what
// could be read (or with "0.lev"), and ends by itself within its limits.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "tests/badinput/limited_run.h"
#include "tests/support/e2e.h"
#include "tests/support/ride_log_bytes.h"

namespace {

using namespace ridelogbytes;

// The recording and the logs share this length: a log whose 'E' entry carries endOf(records)
// agrees with the recording, while the length cases move away from it, to 140 or down to 10.
constexpr int records = 40;

// Ordinary positions that shift by one unit a frame, so the first body goes from x 150 at frame 0
// to 189 at frame 39. With nothing odd in the recording, whatever a replay reports comes from its
// log.
std::vector<FrameRecord> saneRide() {
    std::vector<FrameRecord> ride(records);
    for (int k = 0; k < records; ++k) {
        for (int b = 0; b < 3; ++b) ride[k].pos[b] = Vec2(150.0 + 40 * b + k, 180.0);
        ride[k].centre = Vec2(190.0 + k, 175.0);
    }
    return ride;
}

const std::string floorLevel = encodeLevelFile(e2e::flatFloor(300));
// Built from floorLevel, which therefore has to be defined above it: constants in one file are
// initialised in order.
const std::string levelAt0 = levelEntry(0, floorLevel);

std::string manyLevels(int count) {
    std::string log = head();
    // Frames rise from 0, since a level entry for an earlier frame than the last is an error of
    // its own. The triangle's first number is 0, 10, 20 and so on, 390 at frame 39, and starts
    // again at 0 from frame 50, so neighbouring levels always differ.
    for (int frame = 0; frame < count; ++frame)
        log += levelEntry(frame, encodeLevelFile({{frame % 50 * 10, 250, frame % 50 * 10 + 30, 250, 0, 290}}));
    return log + entry('E', endOf(records));
}

std::string fullLevelOnEveryFrame() {
    std::vector<FileTriangle> big;
    // The largest level the format allows, so that each frame of the replay brings in a complete
    // new one.
    for (int i = 0; i < maxTriangles; ++i) big.push_back({i, 250, i + 30, 250, i, 290});
    std::string log = head();
    for (int frame = 0; frame < records; ++frame) {
        big[0][0] = frame;  // each one differs from the one before
        log += levelEntry(frame, encodeLevelFile(big));
    }
    return log + entry('E', endOf(records));
}

struct LogCase {
    std::string name;
    std::string log;
    std::string said;  // in the one line; empty: nothing is said
    // Either the byte offset or what the replay goes on with; not looked at when said is empty.
    std::string whereOrFallback;
};

void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

std::vector<LogCase> logCases() {
    // Offset of the first byte after the header and the level of frame 0. An entry is a kind byte,
    // a four-byte length and its payload, so a bad length is reported at afterLevel + 1. In a
    // level entry right after the header, the frame takes bytes 5 to 8 and the triangle count
    // starts at headBytes + 9.
    const std::uint64_t afterLevel = headBytes + levelAt0.size();
    // The expected offsets end in a colon, so that "byte 8:" can't match a longer number such as
    // 80.
    const std::string at = "byte ";
    const std::string keptGoing = "replaying with what could be read";
    // Expected where the log yields no level at all.
    const std::string fellBack = "replaying over 0.lev";
    return {
        {"WrongMagic", "NOTARIDE" + head().substr(8), "wrong magic", at + "0:"},
        {"FutureVersion", head(7) + levelAt0, "format version 7 is newer", at + "8:"},
        {"EntryRunningPastTheFile", head() + levelAt0 + 'K' + int32(0x7fffffff) + keyChange(1, 32, 1),
         "runs past the end of the file", at + std::to_string(afterLevel + 1) + ":"},
        {"LevelCountAbove5000", head() + 'L' + int32(8) + int32(0) + int32(2000000000), "above 5000",
         at + std::to_string(headBytes + 9) + ":"},
        {"NegativeLevelCount", head() + levelAt0 + levelEntry(5, int32(-1)), "is negative", keptGoing},
        {"LevelFramesOutOfOrder", head() + levelAt0 + levelEntry(20, floorLevel) + levelEntry(10, floorLevel),
         "out of order", keptGoing},
        {"KeyFramesOutOfOrder", head() + levelAt0 + entry('K', keyChange(9, 32, 1) + keyChange(3, 32, 0)),
         "out of order", at + std::to_string(afterLevel + 12) + ":"},
        {"LongerThanItsRecording", head() + levelAt0 + entry('E', endOf(records + 100)), "longer", keptGoing},
        {"ShorterThanItsRecording", head() + levelAt0 + entry('E', endOf(records - 30)), "shorter", keptGoing},
        {"KilledBeforeItsFirstLevel", head(), "holds no level", fellBack},
        {"Empty", "", "too short", fellBack},
        // Hostile but whole: the replay copes with no word.
        {"ALevelOnEveryFrame", manyLevels(records), "", ""},
        {"AFullLevelOnEveryFrame", fullLevelOnEveryFrame(), "", ""},
        {"SpaceNeverReleased", head() + levelAt0 + entry('K', keyChange(0, 32, 1)) + entry('E', endOf(records)), "",
         ""},
    };
}

class BadRideLog : public ::testing::TestWithParam<LogCase> {
protected:
    void SetUp() override { e2e::ensureDisplay(); }
};

TEST_P(BadRideLog, ReplaySaysWhatAndWhereInOneLineAndEndsByItself) {
    const LogCase& c = GetParam();
    e2e::TempDir dir;
    // Written for every case, as the replay falls back on it when the log gives no level.
    e2e::writeLevel(dir.file("0.lev"), e2e::flatFloor(300));
    e2e::writeRecording(dir.file("ride.rec"), saneRide());
    e2e::writeFileBytes(dir.file("ride.rec.ride"), c.log);
    const e2e::RunResult result = badinput::runLimited("skorva", {"ride.rec"}, dir.path(), {60, 512});
    ASSERT_TRUE(result.exit.exited) << "the replay did not end by itself";
    EXPECT_EQ(result.exit.status, 0) << result.err;
    // A whole log must leave stderr quite empty; returning here skips the check for exactly one
    // line, which would fail.
    if (c.said.empty()) {
        EXPECT_EQ(result.err, "");
        return;
    }
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find("ride log \"ride.rec.ride\""), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(c.whereOrFallback), std::string::npos) << result.err;
}

// The case names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Logs, BadRideLog, ::testing::ValuesIn(logCases()),
                         [](const ::testing::TestParamInfo<LogCase>& info) { return info.param.name; });

}  // namespace
