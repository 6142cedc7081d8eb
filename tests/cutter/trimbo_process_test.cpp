// The built trimbo as a user runs it: numbers piped into its standard input,
// the exact bytes it writes to standard output, its messages on standard
// error, its exit status and the files it leaves.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "tests/cutter/cut_fixtures.h"
#include "tests/support/e2e.h"

using cutter_test::filesIn;
using cutter_test::numberedRecording;
using cutter_test::recordsIn;

namespace {

// Starts the built program in a temporary folder and checks what a caller can observe: both output
// streams, the exit status and the files afterwards. The range comes either from standard input,
// with prompts on standard output, or from two arguments, without prompts. Results and errors go
// to standard error, which keeps standard output exact enough to compare whole. Status 2 stands
// for a command line that cannot be used and 1 for a failure after that, and both must leave an
// earlier copy as it was.
const std::string firstPrompt = "From where to where shall I cut (approx. 36 per sec)?\n";
const std::string allPrompts = firstPrompt + "From: TO: ";

std::string trimbo() { return e2e::program("trimbo"); }

// True for exactly one newline, at the very end. Empty text, a missing final newline and a second
// line all fail, and the empty check has to come first because back() needs a character.
bool isOneLine(const std::string& text) {
    return !text.empty() && text.back() == '\n' && std::count(text.begin(), text.end(), '\n') == 1;
}

}  // namespace

// A missing ride log does not make the cut fail: the status stays 0 and a second line on standard
// error reports it. The name in the messages is the relative one given as the argument.
TEST(Trimbo, PromptsOnStandardOutputAndWritesTheCut) {
    e2e::TempDir dir;
    e2e::writeFileBytes(dir.file("ride.rec"), numberedRecording(40, 5));

    const e2e::RunResult result = e2e::run({trimbo(), "ride.rec"}, dir.path(), "10\n20\n");

    EXPECT_TRUE(result.exit.exited);
    EXPECT_EQ(result.exit.status, 0);
    EXPECT_EQ(result.out, allPrompts);
    EXPECT_EQ(result.err, "trimbo: wrote \"ride.rec.cut\": 29 records kept, 11 removed; "
                          "the last 5 bytes, short of a record, left out\n"
                          "trimbo: the ride log was not carried (\"ride.rec.ride\" is missing); \"ride.rec.cut\" has none\n");
    EXPECT_EQ(e2e::readFileBytes(dir.file("ride.rec.cut")), recordsIn({{0, 10}, {21, 40}}));
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"ride.rec", "ride.rec.cut"}));
}

// Negative numbers must pass as numbers here and not as options, and a reversed range still writes
// a full copy.
TEST(Trimbo, TakesTheRangeFromTheCommandLineWithoutPrompting) {
    struct Case {
        std::vector<std::string> range;
        std::vector<std::pair<std::size_t, std::size_t>> kept;
        std::string said;
    };
    const std::vector<Case> cases = {
        {{"10", "20"}, {{0, 10}, {21, 40}}, "29 records kept, 11 removed"},
        {{"-5", "4"}, {{5, 40}}, "35 records kept, 5 removed"},
        {{"20", "10"}, {{0, 40}}, "40 records kept, 0 removed"},
        {{"0", "39"}, {}, "empty, all 40 records removed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range[0] + " " + c.range[1]);
        e2e::TempDir dir;
        ASSERT_EQ(mkdir(dir.file("rides").c_str(), 0755), 0);
        // The path contains a folder and differs from the working directory, so the copy must land
        // beside the recording, and the messages repeat the path as given.
        const std::string input = dir.file("rides/m01-02-25-10-11-12.rec");
        e2e::writeFileBytes(input, numberedRecording(40));

        // Standard input holds numbers that must not be read.
        const e2e::RunResult result = e2e::run({trimbo(), input, c.range[0], c.range[1]}, dir.path(), "1 2\n");

        EXPECT_EQ(result.exit.status, 0) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "trimbo: wrote \"" + input + ".cut\": " + c.said + "\ntrimbo: the ride log was not carried (\"" +
                                  input + ".ride\" is missing); \"" + input + ".cut\" has none\n");
        // Matters most for 0 to 39, where the expected content is empty: the copy must still exist
        // as a file.
        EXPECT_TRUE(e2e::fileExists(input + ".cut"));
        EXPECT_EQ(e2e::readFileBytes(input + ".cut"), recordsIn(c.kept));
    }
}

// A first argument starting with a dash is taken as an option, as the failure cases below show for
// -x. The "./" in front avoids that while naming the same file. Removing 0 to 9 leaves 30 of the
// 40 records.
TEST(Trimbo, ARecordingNamedLikeAnOptionIsGivenWithItsFolder) {
    e2e::TempDir dir;
    e2e::writeFileBytes(dir.file("-x"), numberedRecording(40));
    const e2e::RunResult result = e2e::run({trimbo(), "./-x", "0", "9"}, dir.path());
    EXPECT_EQ(result.exit.status, 0) << result.err;
    EXPECT_EQ(e2e::readFileBytes(dir.file("-x.cut")), recordsIn({{10, 40}}));
}

TEST(Trimbo, HelpDescribesBothFormsOnStandardOutput) {
    e2e::TempDir dir;
    const e2e::RunResult result = e2e::run({trimbo(), "--help"}, dir.path());
    EXPECT_EQ(result.exit.status, 0);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // help begins with the usage line.
    EXPECT_EQ(result.out.rfind("usage: trimbo RECORDING [FROM TO]\n", 0), 0u) << result.out;
    EXPECT_NE(result.out.find("RECORDING.cut"), std::string::npos) << result.out;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{});
}

// Each case starts from a known folder, makes one thing go wrong and then requires the folder to
// look as it did before.
TEST(Trimbo, EachFailureExitsWithItsStatusAndLeavesTheEarlierCopy) {
    const std::string earlierCut = numberedRecording(3);
    struct Case {
        const char* name;
        std::vector<std::string> args;  // after the program
        std::string input;
        // A bad number gives 2 as an argument but 1 when typed at a prompt, because by then the
        // command line has been accepted.
        int status;
        std::string out;
        bool earlierCopy;  // a ride.rec.cut exists before the run
        // Puts a directory where the copy belongs. A file cannot be renamed over it, so the run
        // fails only at its last step.
        bool cutIsDirectory;
        std::string fileLimitBlocks;  // run under "ulimit -f" when set
    };
    // Cases with a faulty command line expect no prompts even where numbers wait on standard
    // input. For prompted input, the expected output shows which of the two entries was refused.
    const std::vector<Case> cases = {
        {"no argument", {}, "1 2\n", 2, "", false, false, ""},
        {"one number only", {"ride.rec", "10"}, "1 2\n", 2, "", true, false, ""},
        {"an extra argument", {"ride.rec", "10", "20", "30"}, "1 2\n", 2, "", true, false, ""},
        {"an extra argument after help", {"--help", "x"}, "", 2, "", false, false, ""},
        {"an unknown option", {"--bogus"}, "1 2\n", 2, "", false, false, ""},
        {"an unknown option with a range", {"-x", "1", "2"}, "", 2, "", false, false, ""},
        {"FROM argument not an integer", {"ride.rec", "ten", "20"}, "1 2\n", 2, "", true, false, ""},
        {"TO argument out of range", {"ride.rec", "10", "2147483648"}, "1 2\n", 2, "", true, false, ""},
        {"input is a FIFO", {"fifo"}, "1 2\n", 1, "", false, false, ""},
        {"missing input", {"missing.rec"}, "1 2\n", 1, "", false, false, ""},
        {"input is a directory", {"."}, "1 2\n", 1, "", false, false, ""},
        {"from not an integer", {"ride.rec"}, "abc\n20\n", 1, firstPrompt + "From: ", true, false, ""},
        {"to not an integer", {"ride.rec"}, "10\nxyz\n", 1, allPrompts, true, false, ""},
        {"from out of range", {"ride.rec"}, "-2147483649\n0\n", 1, firstPrompt + "From: ", true, false, ""},
        {"input ends before from", {"ride.rec"}, "", 1, firstPrompt + "From: ", true, false, ""},
        {"input ends before to", {"ride.rec"}, "10\n", 1, allPrompts, true, false, ""},
        {"rename fails", {"ride.rec"}, "10\n20\n", 1, allPrompts, false, true, ""},
        {"write fails", {"ride.rec"}, "10\n20\n", 1, allPrompts, true, false, "8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::TempDir dir;
        // Larger than the file size limit of the write failure case.
        const std::string recording = numberedRecording(1000);
        // 1000 records are 64000 bytes, and cutting 10 to 20 leaves 989, or 63296 bytes. The limit
        // of 8 blocks is 4096 bytes in POSIX's 512-byte units, so the write fails partway.
        e2e::writeFileBytes(dir.file("ride.rec"), recording);
        if (c.earlierCopy) e2e::writeFileBytes(dir.file("ride.rec.cut"), earlierCut);
        if (c.cutIsDirectory) {
            ASSERT_EQ(mkdir(dir.file("ride.rec.cut").c_str(), 0755), 0);
        }
        ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
        // Taken after all the setup, so the comparison at the end reveals any file the run added
        // or removed, temporary ones included.
        const std::vector<std::string> filesBefore = filesIn(dir);

        std::vector<std::string> argv = {trimbo()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        if (!c.fileLimitBlocks.empty()) {
            // An ignored SIGXFSZ makes a write past the limit fail with EFBIG.
            std::string command = "trap '' XFSZ; ulimit -f " + c.fileLimitBlocks + "; exec \"$0\"";
            // The quoting is enough for arguments without a single quote, which holds for the
            // cases above.
            for (const std::string& arg : c.args) command += " '" + arg + "'";
            // The argument after the command becomes $0, so exec replaces the shell with trimbo,
            // and the status and messages are the program's own. The limit applies to that process
            // alone, not to the files this test writes.
            argv = {"/bin/sh", "-c", command, trimbo()};
        }
        const e2e::RunResult result = e2e::run(argv, dir.path(), c.input);

        // Tells an ordinary exit from death by a signal.
        EXPECT_TRUE(result.exit.exited);
        EXPECT_EQ(result.exit.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_TRUE(isOneLine(result.err)) << result.err;
        EXPECT_TRUE(result.err.rfind("usage: trimbo ", 0) == 0 || result.err.rfind("trimbo: ", 0) == 0) << result.err;
        EXPECT_EQ(filesIn(dir), filesBefore);
        EXPECT_EQ(e2e::readFileBytes(dir.file("ride.rec")), recording);
        if (c.earlierCopy) {
            EXPECT_EQ(e2e::readFileBytes(dir.file("ride.rec.cut")), earlierCut);
        }
    }
}

TEST(Trimbo, MessagesNameWhatFailed) {
    e2e::TempDir dir;
    const e2e::RunResult missing = e2e::run({trimbo(), "missing.rec"}, dir.path(), "1 2\n");
    EXPECT_NE(missing.err.find("\"missing.rec\""), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find("No such file or directory"), std::string::npos) << missing.err;

    const e2e::RunResult usage = e2e::run({trimbo()}, dir.path());
    EXPECT_EQ(usage.err, "usage: trimbo RECORDING [FROM TO]\n");

    // There is no ride.rec in this folder, yet the complaint is about the number: arguments are
    // checked before the recording is opened.
    const e2e::RunResult badNumber = e2e::run({trimbo(), "ride.rec", "10", "x"}, dir.path());
    EXPECT_EQ(badNumber.err, "trimbo: TO \"x\" is not an integer from -2147483648 to 2147483647\n");

    // The advice repeats the rejected name in the "./" form that the test with -x uses
    // successfully.
    const e2e::RunResult option = e2e::run({trimbo(), "--bogus"}, dir.path());
    EXPECT_EQ(option.err, "trimbo: unknown option --bogus (a recording named --bogus is given as ./--bogus)\n");

    const e2e::RunResult directory = e2e::run({trimbo(), "."}, dir.path());
    EXPECT_EQ(directory.err, "trimbo: \".\" is a directory, not a recording file\n");
}
