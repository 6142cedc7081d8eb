// skorva-ride on rides made by the game's own frames: check reproduces them
// bit for bit and names the first frame that differs, rerun rides their keys
// again, level gives back the levels they used, info tells what the log holds,
// and the command line keeps to its statuses.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "game/best_times.h"
#include "game/course_timing.h"
#include "tests/ridetool/ride_fixture.h"
#include "tests/support/e2e.h"

namespace {

// Runs skorva-ride as a separate process, so the tests judge it by exit status, stdout, stderr and
// the files it leaves. Callers pass only what follows the program's name, and cwd lets a relative
// name such as course.lev resolve inside the test's own directory.
e2e::RunResult rideTool(const std::vector<std::string>& args, const std::string& cwd) {
    std::vector<std::string> argv{e2e::program("skorva-ride")};
    argv.insert(argv.end(), args.begin(), args.end());
    return e2e::run(argv, cwd, "", 60);
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
// Counts newline characters, so a last line without one is not counted. A message that must count
// as one line therefore has to end in a newline and hold no other.
std::size_t lineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// The plan keeps the default 1500 frames. writeRide puts the second level over the first just
// before frame 1000 runs, so frames 0 to 999 use the plain floor and frames 1000 to 1499 the floor
// with the wedge.
ridefixture::RidePlan rideWithAReload() {
    ridefixture::RidePlan plan;
    plan.levels = {ridefixture::wideFloor(), ridefixture::floorWithWedge()};
    return plan;
}

// The output must match to the last character, so an extra note or warning on stdout fails the
// test as well as a wrong frame count.
TEST(RideCheck, ReproducesARideWithKeysAndAReloadBitForBit) {
    testfiles::TempDir dir;
    const std::string ride = ridefixture::writeRide(dir, rideWithAReload());
    ASSERT_FALSE(ride.empty());
    const e2e::RunResult checked = rideTool({"check", ride}, dir.path());
    EXPECT_EQ(checked.exit.status, 0) << checked.err;
    EXPECT_EQ(checked.out, ride + ": 1500 frames reproduced bit for bit\n");

    const e2e::RunResult info = rideTool({"info", ride}, dir.path());
    EXPECT_EQ(info.exit.status, 0) << info.err;
    // The expected values follow from the fixture. 1500 frames of 16 ms make 24.0 seconds, and the
    // header's 01/02/27 is month, day, year. The key counts are presses, not frames held: busyKeys
    // has Up from 20 to 700 and from 900 to 1200, which gives "Up 2". The wedge is the third
    // triangle from frame 1000 on.
    for (const char* line : {"1500 frames, 0:24.0 of riding", "ridden 2027-01-02 10:11:12 ", "levels: 2\n", "from frame 0: 2 triangles",
                             "from frame 1000: 3 triangles", "Up 2", "Space 2", "q 1", "e 1", "Return 1",
                             "ended: Esc, after 1500 frames", "log and recording agree"})
        EXPECT_TRUE(contains(info.out, line)) << "missing \"" << line << "\" in\n" << info.out;
}

TEST(RideCheck, NamesTheFirstFrameThatDiffersWithBothValues) {
    testfiles::TempDir dir;
    const std::string ride = ridefixture::writeRide(dir, rideWithAReload());
    std::vector<FrameRecord> records = testfiles::readRecording(ride);
    ASSERT_EQ(records.size(), 1500u);
    // One bit of one value, and a larger change later that must not be the one named.
    const double recorded = records[700].pos[1].y;
    // nextafter moves the value to the neighbouring double, the smallest change there is, so a
    // comparison with any tolerance would let it pass. The old value stays in recorded for the
    // message expected below.
    records[700].pos[1].y = std::nextafter(recorded, 1e9);
    records[900].centre.x += 1;
    testfiles::writeRecording(ride, records);

    const e2e::RunResult checked = rideTool({"check", ride}, dir.path());
    EXPECT_EQ(checked.exit.status, 1);
    EXPECT_EQ(lineCount(checked.err), 1u) << checked.err;
    char expected[200];
    // Seventeen significant digits tell any two doubles apart, so the two neighbours print
    // differently. The altered value is the one in the file, hence "recorded"; the untouched one
    // is what riding the keys again must give.
    std::snprintf(expected, sizeof expected, "frame 700 differs from the ride ridden again: pos[1].y recorded %.17g, ridden again %.17g\n",
                  records[700].pos[1].y, recorded);
    EXPECT_TRUE(contains(checked.err, expected)) << checked.err;
}

// The default plan has a single level, so dir/0.lev still holds what the whole ride used and a
// rerun on it has no reason to part from the recording.
TEST(RideRerun, OnTheLevelRiddenGivesBackTheRecordingAndALogThatChecks) {
    testfiles::TempDir dir;
    const std::string ride = ridefixture::writeRide(dir, ridefixture::RidePlan{});
    const e2e::RunResult rerun = rideTool({"rerun", ride, "--level", dir.file("0.lev"), "-o", dir.file("again.rec")}, dir.path());
    ASSERT_EQ(rerun.exit.status, 0) << rerun.err;
    EXPECT_TRUE(contains(rerun.out, "the same records as " + ride)) << rerun.out;
    // Compares whole files, so length counts as well as every record. The check that follows then
    // covers the log written beside again.rec, which has to stand on its own.
    EXPECT_EQ(testfiles::readFileBytes(dir.file("again.rec")), testfiles::readFileBytes(ride));
    const e2e::RunResult checked = rideTool({"check", dir.file("again.rec")}, dir.path());
    EXPECT_EQ(checked.exit.status, 0) << checked.err;
    // Output may pass through temporary files, but none may stay behind. XXXXXX is the ending of a
    // mkstemp template, left in a name only if it was never filled in.
    EXPECT_EQ(dir.filesEndingWith(".tmp").size() + dir.filesEndingWith("XXXXXX").size(), 0u);
}

// By now dir/0.lev holds the level with the wedge, so the first level has to be written out again
// under a name of its own to rerun the ride on it throughout.
TEST(RideRerun, OnAnotherLevelKeepsTheFramesBeforeItMatters) {
    testfiles::TempDir dir;
    const std::string ride = ridefixture::writeRide(dir, rideWithAReload());
    // The ride's first level: the same ride up to the reload, another one after it.
    testfiles::writeLevel(dir.file("first.lev"), ridefixture::wideFloor());
    const e2e::RunResult rerun = rideTool({"rerun", ride, "--level", dir.file("first.lev"), "-o", dir.file("again.rec")}, dir.path());
    ASSERT_EQ(rerun.exit.status, 0) << rerun.err;
    const std::vector<FrameRecord> before = testfiles::readRecording(ride);
    const std::vector<FrameRecord> after = testfiles::readRecording(dir.file("again.rec"));
    ASSERT_EQ(after.size(), before.size());
    // Counts the leading records that are equal byte for byte. When the loop stops early, same is
    // also the index of the first record that differs, which is the frame number rerun has to
    // report.
    std::size_t same = 0;
    while (same < after.size() && std::memcmp(&after[same], &before[same], sizeof(FrameRecord)) == 0) ++same;
    // Both rides have the same keys and the same floor for frames 0 to 999, so at least 1000
    // records must agree. The upper bound proves that the wedge did change the ride; without it,
    // there would be no parting frame to look for in the output.
    EXPECT_GE(same, 1000u);
    EXPECT_LT(same, after.size());
    EXPECT_TRUE(contains(rerun.out, "parts from " + ride + " at frame " + std::to_string(same))) << rerun.out;

    const e2e::RunResult info = rideTool({"info", dir.file("again.rec")}, dir.path());
    EXPECT_EQ(info.exit.status, 0) << info.err;
    // The new log describes the rerun, not the ride it came from: one level for all frames, and an
    // end because the keys ran out, where the fixture's own log ends with Esc.
    EXPECT_TRUE(contains(info.out, "levels: 1\n")) << info.out;
    EXPECT_TRUE(contains(info.out, "ended: keys ran out, after 1500 frames")) << info.out;
    EXPECT_EQ(rideTool({"check", dir.file("again.rec")}, dir.path()).exit.status, 0);
}

TEST(RideLevel, GivesBackTheLevelInUseAtAFrame) {
    testfiles::TempDir dir;
    const std::string ride = ridefixture::writeRide(dir, rideWithAReload());
    const std::string first = encodeLevelFile(ridefixture::wideFloor());
    const std::string second = encodeLevelFile(ridefixture::floorWithWedge());
    // The frames sit on the borders: 999 is the last on the first level, 1000 the first on the
    // second, 1499 the last of the ride. 1500 is a proper number past the end, status 1; -1 and
    // 12x are not frame numbers, status 2. A null bytes means that no file may be written.
    const struct {
        const char* frame;
        int status;
        const std::string* bytes;
    } cases[] = {{"0", 0, &first}, {"999", 0, &first}, {"1000", 0, &second}, {"1499", 0, &second},
                 {"1500", 1, nullptr}, {"-1", 2, nullptr}, {"12x", 2, nullptr}};
    for (const auto& c : cases) {
        // Each case has its own output name, so a file left by an earlier case cannot make the
        // existence check below fail or a comparison pass.
        const std::string out = dir.file(std::string("at-") + c.frame + ".lev");
        const e2e::RunResult result = rideTool({"level", ride, "--frame", c.frame, "-o", out}, dir.path());
        EXPECT_EQ(result.exit.status, c.status) << "frame " << c.frame << ": " << result.err;
        if (c.bytes) {
            EXPECT_EQ(testfiles::readFileBytes(out), *c.bytes) << "frame " << c.frame;
        } else {
            EXPECT_FALSE(testfiles::fileExists(out)) << "frame " << c.frame;
            EXPECT_EQ(lineCount(result.err), 1u) << result.err;
        }
    }
}

TEST(RideTool, CommandLineStatusesAndOutputsThatWouldReplaceTheRide) {
    testfiles::TempDir dir;
    const std::string ride = ridefixture::writeRide(dir, ridefixture::RidePlan{});
    const std::string recording = testfiles::readFileBytes(ride);
    // Status 2 is for a command line that cannot be understood, status 1 for a well-formed one
    // that cannot be carried out, such as an unreadable input or an output that would overwrite
    // the ride or its log.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;  // on stdout for status 0, else on stderr
    } cases[] = {
        {{"--help"}, 0, "skorva-ride rerun RIDE.rec --level NEW.lev -o NEW.rec"},
        {{"info", "--help"}, 0, "usage: skorva-ride info RIDE.rec"},
        {{"check", "--help"}, 0, "bit for bit"},
        {{"rerun", "-h"}, 0, "usage: skorva-ride rerun"},
        {{"level", "--help"}, 0, "--frame N"},
        {{}, 2, "no command given"},
        {{"replay", ride}, 2, "unknown command 'replay'"},
        {{"check"}, 2, "usage: skorva-ride check RIDE.rec"},
        {{"check", ride, ride}, 2, "unexpected argument"},
        {{"info", ride, "--frame", "3"}, 2, "unknown option --frame"},
        {{"rerun", ride, "-o", dir.file("x.rec")}, 2, "rerun needs --level"},
        {{"level", ride, "-o"}, 2, "option -o needs a value"},
        {{"check", dir.file("none.rec")}, 1, "cannot read"},
        {{"rerun", ride, "--level", dir.file("0.lev"), "-o", ride}, 1, "choose another output"},
        {{"level", ride, "-o", rideLogPathFor(ride)}, 1, "choose another output"},
        {{"rerun", ride, "--level", dir.file("none.lev"), "-o", dir.file("x.rec")}, 1, "none.lev: cannot be read"},
    };
    for (const auto& c : cases) {
        const e2e::RunResult result = rideTool(c.args, dir.path());
        std::string shown;
        for (const std::string& a : c.args) shown += " " + a;
        EXPECT_EQ(result.exit.status, c.status) << shown << "\n" << result.err;
        // Help that was asked for belongs on stdout and complaints on stderr, so the status
        // decides which stream must hold the text.
        EXPECT_TRUE(contains(c.status == 0 ? result.out : result.err, c.says)) << shown << "\n" << result.out << result.err;
        if (c.status != 0) {
            EXPECT_EQ(lineCount(result.err), 1u) << shown << "\n" << result.err;
        }
    }
    // The refused outputs named the recording and its log. The bytes show that the recording is
    // untouched, and a passing check shows that the log still belongs to it.
    EXPECT_EQ(testfiles::readFileBytes(ride), recording);
    EXPECT_EQ(rideTool({"check", ride}, dir.path()).exit.status, 0);
}

}  // namespace

namespace {

TEST(RideCut, TrimboCarriesTheLogAndCheckStopsAtTheCut) {
    testfiles::TempDir dir;
    const std::string ride = ridefixture::writeRide(dir, rideWithAReload());
    // trimbo takes both ends as included: 600 to 799 removes 200 frames and leaves 1300.
    const e2e::RunResult cut = e2e::run({e2e::program("trimbo"), ride, "600", "799"}, dir.path());
    ASSERT_EQ(cut.exit.status, 0) << cut.err;
    EXPECT_TRUE(contains(cut.err, "ride.rec.cut.ride\", its ride log, with the cut marked at frame 600")) << cut.err;

    const std::string cutRide = ride + ".cut";
    const e2e::RunResult checked = rideTool({"check", cutRide}, dir.path());
    EXPECT_EQ(checked.exit.status, 0) << checked.err;
    // Only the frames before the cut can be reproduced. Frame 600 of the cut ride was frame 800,
    // whose starting state came from frames that are gone. That still counts as success, with the
    // limit stated in the output.
    EXPECT_EQ(checked.out, cutRide + ": 600 frames reproduced bit for bit; frames from 600 on follow a cut of "
                                     "200 frames and cannot be ridden again\n");
    // Frame 800 of the cut was frame 1000, the first on the level the reload brought.
    const struct {
        const char* frame;
        std::vector<FileTriangle> level;
    } levels[] = {{"799", ridefixture::wideFloor()}, {"800", ridefixture::floorWithWedge()}};
    for (const auto& l : levels) {
        // Both rounds write the same l.lev, so a failed run has to stop the test here before the
        // file of the round before is compared.
        ASSERT_EQ(rideTool({"level", cutRide, "--frame", l.frame, "-o", dir.file("l.lev")}, dir.path()).exit.status, 0);
        EXPECT_EQ(testfiles::readFileBytes(dir.file("l.lev")), encodeLevelFile(l.level)) << "frame " << l.frame;
    }

    // A damaged log never stops a cut, and the log of the earlier cut goes.
    testfiles::writeFileBytes(rideLogPathFor(ride), "SKRVRIDE\x07");
    // This cuts the original ride again, not the earlier cut: 10 to 20 is 11 frames, and 1500 - 11
    // = 1489. The log written above is eight letters and one more byte, the 9 bytes named in the
    // warning.
    const e2e::RunResult recut = e2e::run({e2e::program("trimbo"), ride, "10", "20"}, dir.path());
    EXPECT_EQ(recut.exit.status, 0) << recut.err;
    EXPECT_EQ(testfiles::readRecording(cutRide).size(), 1489u);
    EXPECT_TRUE(contains(recut.err, "trimbo: the ride log was not carried (\"" + rideLogPathFor(ride) +
                                        "\": byte 0: too short for a ride log (9 bytes)); \"" + cutRide + "\" has none\n"))
        << recut.err;
    // The old cut's log would describe frames that the new cut file no longer holds, so having no
    // log is the right outcome, and check then has nothing to ride from and returns 1.
    EXPECT_FALSE(testfiles::fileExists(rideLogPathFor(cutRide)));
    EXPECT_EQ(rideTool({"check", cutRide}, dir.path()).exit.status, 1);
}

}  // namespace

namespace {

TEST(RideRender, DrawsTheRideOverTheLevelItBeganOnAndSaysItUsedMore) {
    testfiles::TempDir dir;
    const std::string ride = ridefixture::writeRide(dir, rideWithAReload());
    testfiles::writeLevel(dir.file("first.lev"), ridefixture::wideFloor());
    // args is taken by value because the program and its subcommand are inserted in front of it.
    const auto render = [&dir](std::vector<std::string> args) {
        args.insert(args.begin(), {e2e::program("skorva-level"), "render"});
        return e2e::run(args, dir.path(), "", 60);
    };
    const e2e::RunResult fromLog = render({"--ride", ride, "-o", dir.file("log.png")});
    ASSERT_EQ(fromLog.exit.status, 0) << fromLog.err;
    // The note goes to stderr although the status is 0, and the whole stream is compared, so
    // nothing else may be printed.
    EXPECT_EQ(fromLog.err, "skorva-level: " + ride + ": the ride used 2 levels (from frames 0 and 1000); the picture shows the one it began on\n");
    const e2e::RunResult given = render({dir.file("first.lev"), "--ride", ride, "-o", dir.file("given.png")});
    ASSERT_EQ(given.exit.status, 0) << given.err;
    EXPECT_EQ(testfiles::readFileBytes(dir.file("log.png")), testfiles::readFileBytes(dir.file("given.png")));
    // dir/0.lev holds the level the reload brought.
    ASSERT_EQ(render({dir.file("0.lev"), "--ride", ride, "-o", dir.file("second.png")}).exit.status, 0);
    // Shows that the level does alter the picture. Otherwise the equality above would hold
    // whichever level had been drawn.
    EXPECT_NE(testfiles::readFileBytes(dir.file("log.png")), testfiles::readFileBytes(dir.file("second.png")));

    ::unlink(rideLogPathFor(ride).c_str());
    // With the log gone and no LEVEL named, there is no level to draw, so render must fail with a
    // hint and leave no picture.
    const e2e::RunResult noLog = render({"--ride", ride, "-o", dir.file("none.png")});
    EXPECT_EQ(noLog.exit.status, 1);
    EXPECT_EQ(noLog.err, "skorva-level: " + rideLogPathFor(ride) + " is missing; name the LEVEL to draw the ride over\n");
    EXPECT_FALSE(testfiles::fileExists(dir.file("none.png")));
}

}  // namespace

namespace {

// Up held along the floor, through a gate to a finish it reaches well before
// the ride ends.
ridefixture::RidePlan courseRide() {
    ridefixture::RidePlan plan;
    // Replaces the busy keys. The release frame, 1500, is never reached by a ride of 1500 frames,
    // so Up stays down to the end.
    plan.presses = {{key::up, 20, 1500}};
    plan.goal = Goal{{1000, -10000, 100000, 10000}, {{500, -10000, 520, 10000}}};
    return plan;
}

}  // namespace

TEST(RideCheck, ProvesTheFinishOfATimedRideAndFailsWhenTheLogLiesAboutIt) {
    testfiles::TempDir dir;
    const std::string ride = ridefixture::writeRide(dir, courseRide());
    ASSERT_FALSE(ride.empty());
    const RideLogRead read = readRideLogFile(rideLogPathFor(ride));
    ASSERT_TRUE(read.log.finish && read.log.finish->finished());
    const std::int32_t frame = read.log.finish->frame;
    // Frames count from 0, so a finish at frame 624 has taken 625 frames, or 10 seconds at 16 ms
    // each. The same + 1 appears in every expected time.
    const std::string time = timeText(frame + 1);

    const e2e::RunResult info = rideTool({"info", ride}, dir.path());
    EXPECT_EQ(info.exit.status, 0) << info.err;
    EXPECT_TRUE(contains(info.out, "course: finished in " + time + " (" + std::to_string(frame + 1) + " frames)\n"))
        << info.out;
    const e2e::RunResult checked = rideTool({"check", ride}, dir.path());
    EXPECT_EQ(checked.exit.status, 0) << checked.err;
    EXPECT_EQ(checked.out, ride + ": 1500 frames reproduced bit for bit\n" + ride + ": finish at frame " +
                               std::to_string(frame) + " reproduced: " + time + "\n");

    // Only the finish frame is changed; keys, levels and records stay true. The refusal below can
    // therefore come only from comparing the logged finish with the one ridden again.
    RideLog lying = read.log;
    lying.finish->frame -= 1;
    testfiles::writeFileBytes(rideLogPathFor(ride), encodeRideLog(lying));
    const e2e::RunResult refused = rideTool({"check", ride}, dir.path());
    EXPECT_EQ(refused.exit.status, 1);
    EXPECT_TRUE(contains(refused.err, "the log has the finish at frame " + std::to_string(frame - 1) +
                                          ", ridden again it is at frame " + std::to_string(frame)))
        << refused.err;
}

TEST(RideCheck, InfoTellsGatesPassedAndRidesWithoutAFinishAndACutIsNotTimed) {
    testfiles::TempDir dir;
    ridefixture::RidePlan unfinished = courseRide();
    // The finish and a second gate are moved far out of the ride's reach, so that only the first
    // gate is passed.
    unfinished.goal->finish = {90000, 0, 90010, 10};
    unfinished.goal->gates.push_back({80000, 0, 80010, 10});
    const std::string ride = ridefixture::writeRide(dir, unfinished);
    RideLogRead read = readRideLogFile(rideLogPathFor(ride));
    EXPECT_FALSE(read.log.finish) << "the fixture ends its ride without the game's close";
    // As the game closes a ride: the timing of an unfinished ride goes in before its end.
    read.log.finish = RideFinish{-1, 1, 2, false, false, false};
    testfiles::writeFileBytes(rideLogPathFor(ride), encodeRideLog(read.log));
    EXPECT_TRUE(contains(rideTool({"info", ride}, dir.path()).out, "course: gates 1 of 2, not finished\n"));

    // writeRide uses fixed file names, so each further ride needs a directory of its own.
    testfiles::TempDir plain;
    const std::string untimed = ridefixture::writeRide(plain, ridefixture::RidePlan{});
    EXPECT_TRUE(contains(rideTool({"info", untimed}, plain.path()).out, "course: no finish: the level has none\n"));

    testfiles::TempDir cutDir;
    const std::string timed = ridefixture::writeRide(cutDir, courseRide());
    const e2e::RunResult cut = e2e::run({e2e::program("trimbo"), timed, "10", "20"}, cutDir.path());
    ASSERT_EQ(cut.exit.status, 0) << cut.err;
    const e2e::RunResult info = rideTool({"info", timed + ".cut"}, cutDir.path());
    EXPECT_TRUE(contains(info.out, "course: not timed: frames were cut out of the ride\n")) << info.out;
    const e2e::RunResult checked = rideTool({"check", timed + ".cut"}, cutDir.path());
    EXPECT_EQ(checked.exit.status, 0) << checked.err;
    // Once frames are cut out, the frame count no longer measures the ride, so check must
    // reproduce what it can without confirming a finish.
    EXPECT_FALSE(contains(checked.out, "finish at frame")) << checked.out;
}

TEST(RideBest, ListsTheBestsAndShowsOneAndNamesADamagedOne) {
    testfiles::TempDir dir;
    const std::string ride = ridefixture::writeRide(dir, courseRide());
    // The ride as the game keeps a best: up to its finish, in the data folder.
    const RideLog log = readRideLogFile(rideLogPathFor(ride)).log;
    const std::int32_t frames = log.finish->frame + 1;
    RideLog kept = log;
    // Key changes at or after the new end would refer to frames that the shortened recording does
    // not have. Log and recording must both stop after the same number of frames.
    kept.keyChanges.erase(std::remove_if(kept.keyChanges.begin(), kept.keyChanges.end(),
                                         [&](const RideKeyChange& k) { return k.frame >= frames; }),
                          kept.keyChanges.end());
    kept.end = RideLogEnd{frames, RideEnd::Finished};
    const std::string folder = dir.file("data/skorva/best");
    std::filesystem::create_directories(folder);
    // The file name comes from the level's contents, not its path. That is how course.lev, written
    // below with the same bytes, finds this best, while the listing still shows the name in the
    // log, 0.lev.
    const std::string best = folder + "/" + courseKey(log.levels[0].levelFile) + ".rec";
    testfiles::writeFileBytes(best, testfiles::readFileBytes(ride).substr(0, 64 * static_cast<std::size_t>(frames)));
    testfiles::writeFileBytes(rideLogPathFor(best), encodeRideLog(kept));
    testfiles::writeFileBytes(dir.file("course.lev"), log.levels[0].levelFile);
    const std::vector<std::string> env{"XDG_DATA_HOME=" + dir.file("data")};

    const e2e::RunResult listed = e2e::run({e2e::program("skorva-ride"), "best"}, dir.path(), "", 60, env);
    EXPECT_EQ(listed.exit.status, 0) << listed.err;
    EXPECT_EQ(listed.out, "\"0.lev\"  " + timeText(frames) + "  2027-01-02 10:11:12  " + best + "\n");
    const e2e::RunResult one = e2e::run({e2e::program("skorva-ride"), "best", "course.lev"}, dir.path(), "", 60, env);
    EXPECT_EQ(one.exit.status, 0) << one.err;
    EXPECT_TRUE(contains(one.out, "course.lev: best " + timeText(frames))) << one.out;

    std::string records = testfiles::readFileBytes(best);
    // Records are 64 bytes, so this flips one bit in the first byte of record 50. The file's
    // length stays right, and only riding the best again can reveal the change, at frame 50.
    records[64 * 50] ^= 1;
    testfiles::writeFileBytes(best, records);
    const e2e::RunResult damaged = e2e::run({e2e::program("skorva-ride"), "best", "course.lev"}, dir.path(), "", 60, env);
    EXPECT_EQ(damaged.exit.status, 1);
    EXPECT_TRUE(contains(damaged.err, "differs from its ride ridden again at frame 50; it is not used")) << damaged.err;
    EXPECT_EQ(lineCount(damaged.err), 1u);
}
