// Outputs that are no plain new file: standard output under its names, the
// system's devices and folders, a name as long as a file name can be, the
// leftovers of a killed run. The /dev cases run in a private mount namespace
// over a copy of /dev, so the machine's own /dev is never at stake; they are
// skipped where no such namespace can be made (not root).

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/badinput/limited_run.h"
#include "tests/ridetool/ride_fixture.h"
#include "tests/support/e2e.h"

namespace {

constexpr badinput::Limits limits{10, 1024};
const std::string floorText = "poly -200 160 600 160 600 200 -200 200\n";

bool privateDevPossible() {
    static const bool possible = ::geteuid() == 0 && std::system("unshare -m true 2>/dev/null") == 0;
    return possible;
}

// Runs program in a mount namespace of its own whose /dev is a tmpfs holding
// copies of a few of the machine's devices and links; its standard output
// goes to dir/stdout. Afterwards the link /dev/stdout of that copy is told.
struct PrivateDevRun {
    e2e::RunResult result;
    std::string devAfter;  // "ls -l" of the copy's /dev after the run
};

PrivateDevRun runWithPrivateDev(const std::string& program, const std::vector<std::string>& args,
                                const e2e::TempDir& dir) {
    const std::string script =
        "mount --make-rprivate / && d=\"$PWD/dev-copy\" && mkdir \"$d\" &&"
        " cp -a /dev/null /dev/zero /dev/stdout /dev/stderr /dev/stdin /dev/fd \"$d/\" &&"
        " mount -t tmpfs none /dev && cp -a \"$d/.\" /dev/ && rm -r \"$d\" || exit 98;"
        " \"$@\" > stdout; status=$?; ls -l /dev > dev-after; exit $status";
    std::vector<std::string> unshared{"-m", "sh", "-c", script, "sh", e2e::program(program)};
    unshared.insert(unshared.end(), args.begin(), args.end());
    PrivateDevRun run;
    run.result = badinput::runLimited("/usr/bin/unshare", unshared, dir.path(), limits);
    run.devAfter = e2e::readFileBytes(dir.file("dev-after"));
    return run;
}

// A ride of 200 frames, ride.rec and its log, in dir.
std::string shortRide(const e2e::TempDir& dir) {
    ridefixture::RidePlan plan;
    plan.frames = 200;
    return ridefixture::writeRide(dir, plan);
}

bool startsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

struct DevCase {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    int status;
    std::string says;    // part of its line on stderr
    std::string output;  // what its standard output must start with, for status 0
};

TEST(BadOutput, StandardOutputAndTheSystemsFoldersAreNeverReplaced) {
    if (!privateDevPossible()) GTEST_SKIP() << "needs root and unshare -m";
    const std::string levelStart("\x02\0\0\0", 4);
    const std::string png("\x89PNG", 4);
    const DevCase cases[] = {
        {"BuildToDevStdout", "skorva-level", {"build", "floor.level", "-o", "/dev/stdout"}, 0, "written", levelStart},
        {"BuildToDash", "skorva-level", {"build", "floor.level", "-o", "-"}, 0, "written", levelStart},
        {"BuildToProcSelfFd", "skorva-level", {"build", "floor.level", "-o", "/proc/self/fd/1"}, 0, "written", levelStart},
        {"RenderToDevStdout", "skorva-level", {"render", "floor.level", "-o", "/dev/stdout"}, 0, "pixels", png},
        {"RideLevelToDevStdout", "skorva-ride", {"level", "ride.rec", "-o", "/dev/stdout"}, 0, "the level in use at frame 0", levelStart},
        {"RerunToDevStdout", "skorva-ride", {"rerun", "ride.rec", "--level", "0.lev", "-o", "/dev/stdout"}, 1,
         "cannot write \"/dev/stdout\": it is standard output", ""},
        {"VideoToDevStdout", "skorva-ride", {"video", "ride.rec", "-o", "/dev/stdout.mkv"}, 1,
         "cannot write \"/dev/stdout.mkv\": it is in a folder of the system", ""},
        {"BuildToDevNull", "skorva-level", {"build", "floor.level", "-o", "/dev/null"}, 1,
         "cannot replace \"/dev/null\": it is a device, not a file", ""},
        {"BuildToANewNameInDev", "skorva-level", {"build", "floor.level", "-o", "/dev/new.lev"}, 1,
         "cannot write \"/dev/new.lev\": it is in a folder of the system", ""},
        {"BuildIntoProc", "skorva-level", {"build", "floor.level", "-o", "/proc/self/new.lev"}, 1,
         "in a folder of the system", ""},
    };
    for (const DevCase& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::TempDir dir;
        e2e::writeFileBytes(dir.file("floor.level"), floorText);
        ASSERT_FALSE(shortRide(dir).empty());
        const PrivateDevRun run = runWithPrivateDev(c.program, c.args, dir);
        ASSERT_TRUE(run.result.exit.exited);
        EXPECT_EQ(run.result.exit.status, c.status) << run.result.err;
        EXPECT_NE(run.result.err.find(c.says), std::string::npos) << run.result.err;
        // One line: the error, or the summary, which leaves standard output to the file alone.
        EXPECT_EQ(std::count(run.result.err.begin(), run.result.err.end(), '\n'), 1) << run.result.err;
        if (c.status == 0) {
            const std::string out = e2e::readFileBytes(dir.file("stdout"));
            EXPECT_TRUE(startsWith(out, c.output));
            EXPECT_TRUE(c.output == png ? out.find("IEND") + 8 == out.size() : out.size() == 4 + 2 * 24) << out.size();
        }
        // The copy's /dev is as it was: its links and devices, nothing new.
        EXPECT_NE(run.devAfter.find("stdout -> /proc/self/fd/1"), std::string::npos) << run.devAfter;
        EXPECT_EQ(run.devAfter.find("new.lev"), std::string::npos) << run.devAfter;
        EXPECT_EQ(run.devAfter.find("stdout.mkv"), std::string::npos) << run.devAfter;
        EXPECT_NE(run.devAfter.find("crw-rw-rw- 1 root root 1, 3"), std::string::npos) << run.devAfter;
        EXPECT_EQ(std::count(run.devAfter.begin(), run.devAfter.end(), '\n'), 7) << run.devAfter;
    }
}

// The pid of a process that has ended: no process has it now.
pid_t endedProcess() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

TEST(BadOutput, ALongNameIsWrittenAndAKilledRunsTemporaryFileIsRemoved) {
    e2e::TempDir dir;
    e2e::writeFileBytes(dir.file("floor.level"), floorText);
    // 255 bytes, the longest file name: the temporary name beside it is shorter.
    const std::string longName = std::string(251, 'l') + ".lev";
    const e2e::RunResult built = badinput::runLimited("skorva-level", {"build", "floor.level", "-o", longName}, dir.path(), limits);
    EXPECT_EQ(built.exit.status, 0) << built.err;
    EXPECT_TRUE(e2e::fileExists(dir.file(longName)));

    // What a run killed by SIGKILL leaves; one of another output, and one of
    // a process still running, stay.
    const std::string dead = std::to_string(endedProcess());
    const std::string stale = ".out.lev." + dead + "-a1B2c3", otherOutput = ".other.lev." + dead + "-a1B2c3",
                      living = ".out.lev." + std::to_string(::getpid()) + "-a1B2c3";
    for (const std::string& name : {stale, otherOutput, living}) e2e::writeFileBytes(dir.file(name), "half");
    const e2e::RunResult again = badinput::runLimited("skorva-level", {"build", "floor.level", "-o", "out.lev"}, dir.path(), limits);
    EXPECT_EQ(again.exit.status, 0) << again.err;
    EXPECT_FALSE(e2e::fileExists(dir.file(stale)));
    EXPECT_TRUE(e2e::fileExists(dir.file(otherOutput)));
    EXPECT_TRUE(e2e::fileExists(dir.file(living)));
}

// A video never replaces its own recording or ride log, by any name.
TEST(BadOutput, AVideoOverItsOwnRideIsRefused) {
    e2e::TempDir dir;
    const std::string ride = shortRide(dir);
    ASSERT_FALSE(ride.empty());
    ASSERT_EQ(::rename(ride.c_str(), dir.file("ride.mkv").c_str()), 0);
    ASSERT_EQ(::rename(rideLogPathFor(ride).c_str(), dir.file("ride.mkv.ride").c_str()), 0);
    ASSERT_EQ(::symlink("ride.mkv", dir.file("link.mkv").c_str()), 0);
    ASSERT_EQ(::symlink("ride.mkv.ride", dir.file("log.mkv").c_str()), 0);
    const std::string recording = e2e::readFileBytes(dir.file("ride.mkv"));
    for (const char* out : {"ride.mkv", "link.mkv", "log.mkv"}) {
        SCOPED_TRACE(out);
        const e2e::RunResult r = badinput::runLimited("skorva-ride", {"video", "ride.mkv", "-o", out}, dir.path(), limits);
        EXPECT_EQ(r.exit.status, 1) << r.err;
        EXPECT_NE(r.err.find("choose another output"), std::string::npos) << r.err;
        EXPECT_EQ(e2e::readFileBytes(dir.file("ride.mkv")), recording);
    }
}

// A ride log of another recording is named, as info and the game name it,
// and the video is drawn without it.
TEST(BadOutput, AVideoWithTheLogOfAnotherRecordingSaysSoAndDrawsWithoutIt) {
    e2e::TempDir dir;
    const std::string ride = shortRide(dir);
    ASSERT_FALSE(ride.empty());
    e2e::writeFileBytes(ride, e2e::readFileBytes(ride).substr(0, 100 * 64));
    const e2e::RunResult r =
        badinput::runLimited("skorva-ride", {"video", "ride.rec", "-o", "out.mkv", "--quiet"}, dir.path(), limits);
    EXPECT_EQ(r.exit.status, 0) << r.err;
    EXPECT_NE(r.err.find("ride.rec.ride: byte "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the log of 200 frames is longer than its recording of 100 records; drawing every frame over"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(e2e::fileExists(dir.file("out.mkv")));
}

// The digit strip of --readout is read only when it is a regular file: a
// FIFO in its place is refused at once, never waited on.
TEST(BadOutput, AVideoWithAFifoForItsDigitStripEndsAtOnce) {
    e2e::TempDir dir;
    ASSERT_FALSE(shortRide(dir).empty());
    ASSERT_EQ(::mkfifo(dir.file("nums.bmp").c_str(), 0600), 0);
    const e2e::RunResult r =
        badinput::runLimited("skorva-ride", {"video", "ride.rec", "-o", "out.mkv", "--readout"}, dir.path(), limits);
    ASSERT_TRUE(r.exit.exited);
    // The FIFO is never read; the readout takes the project's own digits.
    EXPECT_EQ(r.exit.status, 0) << r.err;
    EXPECT_TRUE(e2e::fileExists(dir.file("out.mkv")));
}

}  // namespace
