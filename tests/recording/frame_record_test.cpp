// The one test of "is this a vehicle pose?", which the game's warning about a
// file given to replay and the level tool's refusal of a ride both use.

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <string>
#include <vector>

#include "recording/frame_record.h"
#include "tests/support/files.h"
#include "tools/level/render.h"

namespace {

FrameRecord startPose() { return {{{200, 100}, {100, 200}, {300, 200}}, {200, 167}}; }

TEST(FrameRecord, AVehiclePoseIsFiniteNormalNumbersWithinAMillionUnitsOfEachOther) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        int point;  // 0..2 a body, 3 the centre
        Vec2 at;
        bool pose;
    };
    for (const Case& c : std::vector<Case>{
             {"the start pose", 0, {200, 100}, true},
             // Spreading again and again flings the bodies far apart in a
             // real ride: a cut can begin there.
             {"a body 6000 units from the others", 2, {6300, 200}, true},
             {"a body a million units off on one axis", 0, {100 + 1e6, 100}, true},
             {"a body more than a million units off", 0, {100 + 1e6 + 1, 100}, false},
             {"a centre more than a million units off", 3, {200, 167 - 1e6 - 1}, false},
             {"not a number", 0, {nan, 100}, false},
             {"an infinity", 3, {200, inf}, false},
             {"a subnormal", 2, {300, DBL_MIN / 4}, false},
         }) {
        SCOPED_TRACE(c.what);
        FrameRecord record = startPose();
        (c.point < 3 ? record.pos[c.point] : record.centre) = c.at;
        EXPECT_EQ(isVehiclePose(record), c.pose);
    }
    FrameRecord far = startPose();
    for (Vec2& p : far.pos) p = p + Vec2{5e8, -3e8};
    far.centre = far.centre + Vec2{5e8, -3e8};
    EXPECT_TRUE(isVehiclePose(far)) << "the reach is between the points, not from the origin";
}

// The level tool used a stricter test of its own (bodies within 5000 units)
// and refused real rides the game replays without a word.
TEST(FrameRecord, TheLevelToolTakesTheRidesTheGameTakes) {
    testfiles::TempDir dir;
    FrameRecord flung = startPose();
    flung.pos[2] = {6300, 200};
    std::string bytes(reinterpret_cast<const char*>(&flung), sizeof flung);
    const std::string path = dir.file("flung.rec");
    testfiles::writeFileBytes(path, bytes);
    leveltool::RidePath ride;
    EXPECT_EQ(leveltool::readRidePath(path, ride), "");
    EXPECT_EQ(ride.frames, 1u);
    EXPECT_TRUE(leveltool::looksLikeRecording(bytes, bytes.size()));

    FrameRecord broken = startPose();
    broken.pos[1].x = std::numeric_limits<double>::quiet_NaN();
    testfiles::writeFileBytes(path, std::string(reinterpret_cast<const char*>(&broken), sizeof broken));
    EXPECT_NE(leveltool::readRidePath(path, ride).find("no pose of the vehicle"), std::string::npos);
}

}  // namespace
