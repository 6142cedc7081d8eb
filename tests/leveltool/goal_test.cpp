// Goals in levels: the finish and gate lines of a text source and elements of
// a drawing, the goal block a build writes after the triangles, what dump and
// check make of it, and what the game's loader does with damaged blocks.

#include <gtest/gtest.h>

#include <string>

#include "level/level.h"
#include "recording/ride_log.h"
#include "tests/support/e2e.h"
#include "tools/level/check.h"
#include "tools/level/compile.h"
#include "tools/level/level_file.h"
#include "tools/level/svg_ground.h"

using namespace leveltool;

namespace {

// A slab from x -100 to 2000 with its top at file y 145, where the boxes of twoGateGoal end. It
// compiles to two triangles, which the byte offsets and the triangle count expected of the build
// rely on.
const char* const floorLine = "poly -100 145 2000 145 2000 300 -100 300\n";

// Runs the tool with cwd as its working directory, so tests pass bare names such as c.lev and find
// those same names in its output.
e2e::RunResult tool(const std::vector<std::string>& args, const std::string& cwd) {
    std::vector<std::string> argv{e2e::program("skorva-level")};
    argv.insert(argv.end(), args.begin(), args.end());
    return e2e::run(argv, cwd);
}

// The finish comes first, then the gates in riding order; each box is x0, y0, x1, y1 in file
// units. Several tests write these same numbers out as text, so a change here must be made there
// too.
Goal twoGateGoal() { return {{1500, 40, 1560, 145}, {{400, 60, 420, 145}, {800, 60, 820, 145}}}; }

// One triangle takes 4 bytes of head and 24 of corners, so the goal block starts at byte 28.
std::string levelWithGoal(const Goal& goal) { return encodeLevelFile({{0, 0, 10, 0, 0, 10}}) + encodeGoalBlock(goal); }

}  // namespace

TEST(GoalSource, TextLinesGiveTheGoalWithGatesInTheOrderWritten) {
    // The finish stands between the two gates to show that its place does not matter, while the
    // gates keep their own order.
    const CompiledLevel level = compileLevelText(std::string(floorLine) +
                                                     "gate 400 60 420 145\n"
                                                     "finish 1500 40 1560 145   # the end\n"
                                                     "gate 800 60 820 145\n",
                                                 "c.level");
    // The streamed message is evaluated only when the assertion fails, so errors[0] is not touched
    // on an empty list.
    ASSERT_TRUE(level.errors.empty()) << formatError(level.errors[0]);
    ASSERT_TRUE(level.goal);
    EXPECT_EQ(*level.goal, twoGateGoal());
    EXPECT_FALSE(compileLevelText(floorLine, "c.level").goal) << "no finish line, no goal";
}

TEST(GoalSource, BadGoalsAreOneLineEachAtTheirPlace) {
    struct Case {
        std::string source;
        const char* where;
        const char* what;
    };
    std::string manyGates = "finish 0 0 1 1\n";
    for (int g = 0; g < 33; ++g) manyGates += "gate 0 0 1 1\n";
    // Equal edges count as a bad box, blank lines count towards the line number, and 2147483648 is
    // one more than a signed 32-bit number holds. Two gates without a finish give a single error,
    // placed at the first gate.
    const Case cases[] = {
        {"finish 5 0 5 1\n", "f.level:1", "x0 5 is not below x1 5"},
        {"finish 0 9 1 2\n", "f.level:1", "y0 9 is not below y1 2"},
        {"finish 0 0 1 1\ngate 3 0 2 1\n", "f.level:2", "gate box: x0 3"},
        {"finish 0 0 1 1\n\nfinish 0 0 2 2\n", "f.level:3", "a second finish (the first is at f.level:1)"},
        {"gate 0 0 1 1\ngate 0 0 2 2\n", "f.level:1", "gates but no finish"},
        {manyGates, "f.level:34", "more than 32 gates (33)"},
        {"finish 0 0 1 2147483648\n", "f.level:1", "outside the 32-bit range"},
        {"finish 0 0 1\n", "f.level:1", "finish needs 4 numbers"},
        {"gate 0 0 1 1 2\n", "f.level:1", "gate needs 4 numbers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const CompiledLevel level = compileLevelText(c.source, "f.level");
        ASSERT_EQ(level.errors.size(), 1u);
        EXPECT_EQ(level.errors[0].where, c.where);
        EXPECT_NE(level.errors[0].what.find(c.what), std::string::npos) << level.errors[0].what;
        EXPECT_FALSE(level.goal);
    }
}

TEST(GoalSource, DrawingElementsNamedFinishAndGateAreTheGoalAndNoGround) {
    // Drawing units are 1.5 times file units. The finish starts at x 500, moved by its group to
    // 1500, which gives 1000; its y runs from 60 to 300, which gives 40 to 200. The names come
    // from an id, a label, or a label on the enclosing group.
    const std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape'>"
        "<rect x='0' y='300' width='3000' height='60'/>"
        "<g transform='translate(1000 0)'><rect id='finish' x='500' y='60' width='90' height='240'/></g>"
        "<rect inkscape:label='gate2' x='1200' y='90' width='30' height='210'/>"
        "<g inkscape:label='gate1'><path d='M 600 90 h 30 v 210 h -30 z'/></g>"
        "</svg>";
    const CompiledLevel level = compileSvg(svg, "c.svg", {});
    ASSERT_TRUE(level.errors.empty()) << formatError(level.errors[0]);
    ASSERT_TRUE(level.goal);
    EXPECT_EQ(level.goal->finish, (GoalBox{1000, 40, 1060, 200}));
    ASSERT_EQ(level.goal->gates.size(), 2u);
    // gate2 is drawn before gate1, so the order follows the number in the name and not the place
    // in the drawing.
    EXPECT_EQ(level.goal->gates[0], (GoalBox{400, 60, 420, 200}));
    EXPECT_EQ(level.goal->gates[1], (GoalBox{800, 60, 820, 200}));
    EXPECT_EQ(level.triangles.size(), 2u) << "only the floor is ground";

    const CompiledLevel gatesOnly = compileSvg(
        "<svg xmlns='http://www.w3.org/2000/svg'><rect id='gate1' x='0' y='0' width='9' height='9'/></svg>", "g.svg", {});
    ASSERT_EQ(gatesOnly.errors.size(), 1u);
    EXPECT_NE(gatesOnly.errors[0].what.find("gates but no finish"), std::string::npos);
}

TEST(GoalTool, BuildDumpBuildIsByteIdenticalAndCheckListsTheGoal) {
    e2e::TempDir dir;
    // The finish is written last here but dumped first, so the two source texts differ and only
    // the built files can be compared byte for byte.
    e2e::writeFileBytes(dir.file("c.level"), std::string(floorLine) + "gate 400 60 420 145\ngate 800 60 820 145\n" +
                                                 "finish 1500 40 1560 145\n");
    const e2e::RunResult built = tool({"build", "c.level", "-o", "c.lev"}, dir.path());
    ASSERT_EQ(built.exit.status, 0) << built.err;
    EXPECT_NE(built.out.find("2 triangles and a finish with 2 gates written"), std::string::npos) << built.out;
    const std::string lev = e2e::readFileBytes(dir.file("c.lev"));
    // Skips the 4-byte head and two triangles of 24 bytes each; the rest of the file must be the
    // block and nothing more.
    EXPECT_EQ(lev.substr(4 + 2 * 24), encodeGoalBlock(twoGateGoal())) << "the goal block follows the triangles";

    const e2e::RunResult dumped = tool({"dump", "c.lev"}, dir.path());
    ASSERT_EQ(dumped.exit.status, 0) << dumped.err;
    EXPECT_NE(dumped.out.find("finish 1500 40 1560 145\ngate 400 60 420 145\ngate 800 60 820 145\n"), std::string::npos);
    e2e::writeFileBytes(dir.file("back.level"), dumped.out);
    ASSERT_EQ(tool({"build", "back.level", "-o", "back.lev"}, dir.path()).exit.status, 0);
    EXPECT_EQ(e2e::readFileBytes(dir.file("back.lev")), lev);

    const e2e::RunResult checked = tool({"check", "c.lev"}, dir.path());
    EXPECT_EQ(checked.exit.status, 0);
    // The check reports world units, 1.5 times those of the file: 1500 becomes 2250 and 145
    // becomes 217.5. Gates are numbered from 1, so the one at x 800 is gate 2, from 1200.
    EXPECT_NE(checked.out.find("c.lev: finish x 2250 to 2340, y 60 to 217.5 (world units)"), std::string::npos)
        << checked.out;
    EXPECT_NE(checked.out.find("c.lev: gate 2 x 1200 to 1230"), std::string::npos) << checked.out;
    EXPECT_EQ(checked.out.find("warning"), std::string::npos) << checked.out;
}

TEST(GoalTool, CheckWarnsOfAFinishAtTheStartOrFarFromGround) {
    struct Case {
        GoalBox finish;
        const char* warning;
    };
    // The second finish ends at file y -2900, world -4350, while the ground's top is at 217.5, far
    // more than 600 away.
    const Case cases[] = {
        {{120, 50, 160, 80}, "overlaps the vehicle's start pose"},
        {{5000, -3000, 5100, -2900}, "no ground comes within 600 world units of the finish"},
    };
    for (const Case& c : cases) {
        // The level goes through its file bytes first, so the check sees the goal as it would be
        // read from a built file.
        const CheckReport report =
            checkLevel(decodeLevel(encodeLevelFile({{-100, 145, 600, 145, -100, 300}}) + encodeGoalBlock({c.finish, {}})));
        std::string all;
        for (const std::string& w : report.warnings) all += w + "\n";
        EXPECT_NE(all.find(c.warning), std::string::npos) << all;
    }
}

TEST(GoalBlock, DamagedBlocksGiveNoGoalAndKeepTheTriangles) {
    const std::string whole = levelWithGoal(twoGateGoal());
    // The offsets below count from here: the version is at 8 and the gate count at 12.
    const std::size_t blockAt = 4 + 24;
    struct Case {
        const char* name;
        std::string bytes;
        GoalBlockStatus status;
        const char* problem;
    };
    std::string flipped = whole;
    flipped[blockAt + 20] ^= 1;
    // The checksum is left as it was, yet the expected complaint is the count, so the reader must
    // test the count before the length and the checksum.
    std::string tooManyGates = whole;
    tooManyGates[blockAt + 12] = 33;
    // The encoder writes this box of no width with a matching checksum, so the block gets as far
    // as the test of its boxes.
    std::string badBox = encodeLevelFile({{0, 0, 10, 0, 0, 10}}) + encodeGoalBlock({{5, 0, 5, 1}, {}});
    // Only the version byte changes, so the old checksum no longer fits and that is the problem
    // reported.
    std::string newVersion = whole;
    newVersion[blockAt + 8] = 2;
    // Two bytes of the tag are enough to count as a damaged block, while bytes that do not begin
    // like the tag count as no block at all.
    const Case cases[] = {
        {"whole", whole, GoalBlockStatus::Read, ""},
        {"no block", encodeLevelFile({{0, 0, 10, 0, 0, 10}}), GoalBlockStatus::Absent, ""},
        {"other bytes after the triangles", encodeLevelFile({{0, 0, 10, 0, 0, 10}}) + "junk", GoalBlockStatus::Absent, ""},
        {"cut in its head", whole.substr(0, blockAt + 6), GoalBlockStatus::Damaged, "is cut short"},
        {"cut in its tag", whole.substr(0, blockAt + 2), GoalBlockStatus::Damaged, "is cut short"},
        {"cut before its checksum", whole.substr(0, whole.size() - 1), GoalBlockStatus::Damaged, "is cut short"},
        {"a flipped bit", flipped, GoalBlockStatus::Damaged, "fails its checksum"},
        {"33 gates", tooManyGates, GoalBlockStatus::Damaged, "has 33 gates, more than 32"},
        {"an impossible box", badBox, GoalBlockStatus::Damaged, "holds an impossible box"},
        {"an unknown version", newVersion, GoalBlockStatus::Damaged, "fails its checksum"},
    };
    e2e::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level level;
        level.goal = twoGateGoal();  // a goal of the level before goes with any reload
        e2e::writeFileBytes(dir.file("0.lev"), c.bytes);
        const LevelLoadResult result = loadLevel(level, dir.file("0.lev"));
        // Damage to the goal never fails the load: the triangle is kept, and only the status and
        // the message tell of it.
        EXPECT_EQ(result.status, LevelLoadStatus::Loaded);
        EXPECT_EQ(level.triangleCount, 1);
        EXPECT_EQ(result.goalStatus, c.status);
        EXPECT_EQ(level.goal.has_value(), c.status == GoalBlockStatus::Read);
        // The line is empty both for a good block and for none, so the game has something to say
        // only about a damaged one.
        const std::string line = describeGoalLoad(result, "0.lev");
        if (c.status == GoalBlockStatus::Damaged)
            EXPECT_NE(line.find(std::string("its goal block ") + c.problem), std::string::npos) << line;
        else
            EXPECT_EQ(line, "");
        Level fromBytes;
        loadLevelBytes(fromBytes, c.bytes);
        EXPECT_EQ(fromBytes.goal, level.goal) << "bytes in memory load as the file does";
    }
}

TEST(GoalBlock, TheGameKeepsTheGoalInTheBytesItLogsAndComparesIt) {
    Level level;
    loadLevelBytes(level, levelWithGoal(twoGateGoal()));
    EXPECT_EQ(levelFileBytes(level), levelWithGoal(twoGateGoal()));
    Level other = level;
    EXPECT_TRUE(sameLevel(level, other));
    // Only the gate list differs now; the triangles are still equal, so the comparison has to look
    // into the goal.
    other.goal->gates.pop_back();
    EXPECT_FALSE(sameLevel(level, other)) << "a changed goal is a changed level";
    other.goal.reset();
    EXPECT_EQ(levelFileBytes(other), encodeLevelFile({{0, 0, 10, 0, 0, 10}})) << "no goal, no block";
}

TEST(GoalBlock, ARideLogKeepsALevelWithItsGoal) {
    RideLog log;
    log.header.programVersion = "test";
    // The log is given the level as whole file bytes, so the block after the triangles has to come
    // back with them unchanged.
    log.levels = {{0, levelWithGoal(twoGateGoal())}};
    log.end = RideLogEnd{10, RideEnd::Escape};
    const RideLogRead read = readRideLog(encodeRideLog(log));
    ASSERT_FALSE(read.problem) << describeRideLogProblem(*read.problem);
    ASSERT_EQ(read.log.levels.size(), 1u);
    EXPECT_EQ(read.log.levels[0].levelFile, levelWithGoal(twoGateGoal()));
}
