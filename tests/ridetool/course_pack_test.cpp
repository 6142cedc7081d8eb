// The course pack: every course has a finish and gates, and its par ride
// finishes it unassisted, proved by skorva-ride check on the course as built.
// A change to the physics or to a course that changes a par time or makes a
// course unfinishable fails here.

#include <gtest/gtest.h>

#include <string>

#include "level/level_format.h"
#include "recording/ride_log.h"
#include "tests/support/e2e.h"

namespace {

std::string courseDir() { return testfiles::assetDir() + "/../courses"; }

}  // namespace

TEST(CoursePack, EveryParRideFinishesItsCourseUnassistedAndIsProved) {
    for (int course = 1; course <= 6; ++course) {
        SCOPED_TRACE("course " + std::to_string(course));
        const std::string base = courseDir() + "/" + std::to_string(course);
        const std::string built = testfiles::readFileBytes(base + ".lev");
        const LevelBytes level = decodeLevel(built);
        ASSERT_EQ(level.goal.status, GoalBlockStatus::Read) << "a course has a finish";
        EXPECT_GE(level.goal.goal.gates.size(), 1u);

        const RideLogRead par = readRideLogFile(base + ".rec.ride");
        ASSERT_FALSE(par.problem) << describeRideLogProblem(*par.problem);
        ASSERT_EQ(par.log.levels.size(), 1u);
        EXPECT_EQ(par.log.levels[0].levelFile, built) << "the par ride was ridden on the course as it is built";
        ASSERT_TRUE(par.log.finish && par.log.finish->finished());
        EXPECT_FALSE(par.log.finish->assisted);

        const e2e::RunResult checked = e2e::run({e2e::program("skorva-ride"), "check", base + ".rec"}, courseDir(), "", 60);
        EXPECT_EQ(checked.exit.status, 0) << checked.err;
        EXPECT_NE(checked.out.find(": finish at frame " + std::to_string(par.log.finish->frame) + " reproduced: "),
                  std::string::npos)
            << checked.out;
    }
    EXPECT_EQ(testfiles::readFileBytes(courseDir() + "/1.lev"), testfiles::readFileBytes(testfiles::assetDir() + "/0.lev"))
        << "the shipped course is course 1";
}
