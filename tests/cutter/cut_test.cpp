// The cutter's steps called directly: opening a recording, reading the two
// numbers, and writing the shortened copy in place of an earlier one, by the
// kernel's copy and by the buffered copy alike.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <fcntl.h>
#include <sstream>

#include "tests/cutter/cut_fixtures.h"
#include "tests/support/files.h"
#include "tools/cutter/cutter.h"

using cutter_test::filesIn;
using cutter_test::numberedRecording;
using cutter_test::recordsIn;

namespace {

// Exercises the cutter inside the test process, on files made in a temporary folder. A recording
// is opened first, planCut then turns its record count and a range into a plan, and writeCut uses
// both to make the copy. The expected bytes come from recordsIn, which is given half-open index
// ranges written out by hand, so they do not depend on the planner. Tests of a failed write also
// list the folder and reread an earlier copy, since a failure may change neither. The last tests
// cover the text side: parsing one number and prompting for two.
const std::string firstPrompt = "From where to where shall I cut (approx. 36 per sec)?\n";

// EXPECT is used because gtest's ASSERT macros need a function returning void. A failed open
// therefore marks the test as failed but still hands back the recording, and the caller carries on
// with it.
cutter::Recording opened(const std::string& path) {
    cutter::Recording recording;
    std::string error;
    EXPECT_TRUE(cutter::openRecording(path, recording, error)) << error;
    return recording;
}

// Options other than the copy method keep their defaults, so a failure in one of the two rounds
// points at that method.
cutter::CopyOptions copyBy(bool kernelCopy) {
    cutter::CopyOptions options;
    options.kernelCopy = kernelCopy;
    return options;
}

// Opens path, cuts, writes path + ".cut"; fails the test on any error.
void cutFile(const std::string& path, cutter::CutRange range, bool kernelCopy = true) {
    // The order is fixed: the plan needs the record count, which is known only once the recording
    // is open. An ASSERT failing here ends this helper, not the test that called it.
    const cutter::Recording recording = opened(path);
    const cutter::CutPlan plan = cutter::planCut(cutter::recordCount(recording), range);
    std::string error;
    ASSERT_TRUE(cutter::writeCut(cutter::cutPathFor(path), recording, plan, error, copyBy(kernelCopy))) << error;
}

// The two ends of the range are both removed, unlike the ranges in kept: from 10 to 20 goes with
// kept {0, 10} and {21, 30}. The extra bytes follow the whole records and are too few to form
// another one.
struct CutCase {
    const char* name;
    std::size_t records;
    std::size_t extraBytes;
    std::int32_t from;
    std::int32_t to;
    std::vector<std::pair<std::size_t, std::size_t>> kept;  // half-open index ranges
};

}  // namespace

// Covers the edges of the range rule: ends outside the recording are clamped to it, and a range
// with from equal to or above to removes nothing, even though both ends normally count as removed.
TEST(Cut, KeepsEveryRecordOutsideTheRangeByteForByteAndInOrder) {
    // For 30 records, 10 to 20 removes 20 - 10 + 1 = 11 and leaves 19. With -3 to 5 only records 0
    // to 5 exist to be removed, so the copy starts at record 6. The 63 extra bytes are one short
    // of a 64-byte record, the largest remainder there can be.
    const std::vector<CutCase> cases = {
        {"10 to 20 removes eleven records", 30, 0, 10, 20, {{0, 10}, {21, 30}}},
        {"from equal to to removes nothing", 30, 0, 7, 7, {{0, 30}}},
        {"from above to removes nothing", 30, 0, 20, 10, {{0, 30}}},
        {"negative from removes from the start", 30, 0, -3, 5, {{6, 30}}},
        {"both negative removes nothing", 30, 0, -10, -1, {{0, 30}}},
        {"to at the last record removes the rest", 30, 0, 25, 29, {{0, 25}}},
        {"to beyond the end removes the rest", 30, 0, 25, 1000, {{0, 25}}},
        {"from beyond the last record removes nothing", 30, 0, 30, 40, {{0, 30}}},
        {"the whole 32-bit range removes everything", 30, 0, INT32_MIN, INT32_MAX, {}},
        {"a trailing partial record is dropped from a cut", 30, 20, 10, 20, {{0, 10}, {21, 30}}},
        {"a trailing partial record is dropped when nothing is cut", 30, 63, 0, 0, {{0, 30}}},
        {"an empty input gives an empty copy", 0, 0, 0, 5, {}},
        {"a partial record alone gives an empty copy", 0, 10, -1, 1, {}},
    };
    for (const bool kernelCopy : {true, false}) {
        for (const CutCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (kernelCopy ? ", kernel copy" : ", buffered copy"));
            // A new folder for each case keeps the copy of one case from passing as the result of
            // the next.
            testfiles::TempDir dir;
            const std::string input = dir.file("ride.rec");
            const std::string original = numberedRecording(c.records, c.extraBytes);
            testfiles::writeFileBytes(input, original);

            cutFile(input, {c.from, c.to}, kernelCopy);

            EXPECT_EQ(testfiles::readFileBytes(input + ".cut"), recordsIn(c.kept));
            // The input must come through unchanged, and the exact listing below shows that no
            // temporary file stays beside the copy.
            EXPECT_EQ(testfiles::readFileBytes(input), original);
            EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"ride.rec", "ride.rec.cut"}));
        }
    }
}

// Small recordings would fit in a single buffer, so a copy loop that stopped after its first round
// would still pass the other tests. This one has 655363 whole records and 7 stray bytes.
TEST(Cut, CopiesSpansLargerThanOneBufferOrPieceWhole) {
    // 40 MiB: more than one piece of the kernel copy and many fallback
    // buffers, with the head and the tail each starting off a piece boundary.
    const std::size_t records = (std::size_t{40} << 20) / 64 + 3;
    testfiles::TempDir dir;
    const std::string input = dir.file("ride.rec");
    testfiles::writeFileBytes(input, numberedRecording(records, 7));
    for (const bool kernelCopy : {true, false}) {
        SCOPED_TRACE(kernelCopy ? "kernel copy" : "buffered copy");
        // Removes just two records: the head ends at byte 100001 * 64 = 6400064 and the tail
        // starts at 100003 * 64 = 6400192.
        cutFile(input, {100001, 100002}, kernelCopy);
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings of about 40 MiB
        // on a mismatch.
        EXPECT_TRUE(testfiles::readFileBytes(input + ".cut") == recordsIn({{0, 100001}, {100003, records}}));
    }
}

TEST(Cut, CuttingNothingReproducesTheRecordingExactly) {
    testfiles::TempDir dir;
    const std::string input = dir.file("ride.rec");
    testfiles::writeFileBytes(input, numberedRecording(25));
    // With from equal to to nothing is removed, even at -1. The recording has no partial record,
    // so the copy can equal the whole file.
    cutFile(input, {-1, -1});
    EXPECT_EQ(testfiles::readFileBytes(input + ".cut"), testfiles::readFileBytes(input));
}

TEST(Cut, ASecondRunReplacesTheEarlierCopyWhole) {
    testfiles::TempDir dir;
    const std::string input = dir.file("ride.rec");
    testfiles::writeFileBytes(input, numberedRecording(30));

    // The first run keeps all 30 records, 1920 bytes. The second keeps 19, or 1216 bytes, so
    // writing over the first copy without shortening it would leave 704 old bytes at the end.
    cutFile(input, {0, 0});
    cutFile(input, {10, 20});

    // Shorter than the first copy: nothing of it may remain at the end.
    EXPECT_EQ(testfiles::readFileBytes(input + ".cut"), recordsIn({{0, 10}, {21, 30}}));
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"ride.rec", "ride.rec.cut"}));
}

TEST(Cut, CopyGetsTheModeOfAPlainNewFile) {
    testfiles::TempDir dir;
    const std::string input = dir.file("ride.rec");
    testfiles::writeFileBytes(input, numberedRecording(3));
    // A plain new file asks for 0666, and a mask of 022 turns that into 0644. A private temporary
    // file renamed into place with mode 0600 would fail here. The mask belongs to the whole
    // process, so it is put back before any check can leave the test.
    const mode_t previous = umask(022);
    cutFile(input, {0, 1});
    umask(previous);
    struct stat info;
    ASSERT_EQ(stat((input + ".cut").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(Cut, CutsTheRecordsTheRecordingHeldWhenOpened) {
    // A game still writing the recording appends to it meanwhile.
    testfiles::TempDir dir;
    const std::string input = dir.file("ride.rec");
    testfiles::writeFileBytes(input, numberedRecording(30, 10));
    const cutter::Recording recording = opened(input);
    // The file now holds 50 records, and the 10 bytes that were a partial record at opening are
    // part of a whole one. Neither may show up in the copy.
    testfiles::writeFileBytes(input, numberedRecording(50));

    // The count is still the 30 seen at opening, so the tail ends at record 30 and the copy has 5
    // + 20 records.
    const cutter::CutPlan plan = cutter::planCut(cutter::recordCount(recording), {5, 9});
    std::string error;
    ASSERT_TRUE(cutter::writeCut(input + ".cut", recording, plan, error)) << error;
    EXPECT_EQ(testfiles::readFileBytes(input + ".cut"), recordsIn({{0, 5}, {10, 30}}));
}

// Both copy methods have to notice the input ending early. Accepting a short copy would replace
// the earlier one with a file that lacks records.
TEST(Cut, RecordingThatShrinksBeforeTheCopyIsRefused) {
    for (const bool kernelCopy : {true, false}) {
        SCOPED_TRACE(kernelCopy ? "kernel copy" : "buffered copy");
        testfiles::TempDir dir;
        const std::string input = dir.file("ride.rec");
        testfiles::writeFileBytes(input, numberedRecording(30));
        testfiles::writeFileBytes(input + ".cut", "earlier");
        const cutter::Recording recording = opened(input);
        // Cuts the open file down to 20 records. The plan still expects the tail to run from
        // record 10 to 30, so the head and half of the tail can be read before the data runs out.
        ASSERT_EQ(truncate(input.c_str(), 20 * 64), 0);

        const cutter::CutPlan plan = cutter::planCut(cutter::recordCount(recording), {5, 9});
        std::string error;
        EXPECT_FALSE(cutter::writeCut(input + ".cut", recording, plan, error, copyBy(kernelCopy)));
        EXPECT_NE(error.find("got shorter"), std::string::npos) << error;
        // The earlier copy survives because the new one takes its place only once it is complete.
        EXPECT_EQ(testfiles::readFileBytes(input + ".cut"), "earlier");
        EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"ride.rec", "ride.rec.cut"}));
    }
}

TEST(Cut, CancelledCopyLeavesTheEarlierCopyAndNoTemporaryFile) {
    testfiles::TempDir dir;
    const std::string input = dir.file("ride.rec");
    testfiles::writeFileBytes(input, numberedRecording(30));
    testfiles::writeFileBytes(input + ".cut", "earlier");
    const cutter::Recording recording = opened(input);

    // Asked once before the head and once before the tail: the head is
    // already in the temporary file when the copy is called off.
    int asked = 0;
    cutter::CopyOptions options;
    // Answers yes on the second call only. The count checked below also shows that the copy stops
    // at that answer without asking again.
    options.cancelled = [&asked] { return ++asked == 2; };
    std::string error;
    EXPECT_FALSE(cutter::writeCut(input + ".cut", recording, cutter::planCut(30, {5, 9}), error, options));
    EXPECT_EQ(asked, 2);
    EXPECT_NE(error.find("interrupted"), std::string::npos) << error;
    EXPECT_EQ(testfiles::readFileBytes(input + ".cut"), "earlier");
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"ride.rec", "ride.rec.cut"}));
}

// The kind of file has to be settled without a blocking open or a read: a FIFO with no writer
// would hold up the open, and /dev/zero has no end.
TEST(Cut, OpensOnlyRegularFilesAndNeverWaitsForAWriter) {
    testfiles::TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo.rec").c_str(), 0600), 0);
    // The link's target decides: the file is reported as a device, so a .rec name pointing at one
    // does not get it through.
    ASSERT_EQ(symlink("/dev/zero", dir.file("zero.rec").c_str()), 0);
    struct Case {
        std::string path;
        std::string said;
    };
    const std::vector<Case> cases = {
        {dir.file("missing.rec"), ": No such file or directory"},
        {dir.path(), " is a directory, not a recording file"},
        {dir.file("fifo.rec"), " is a FIFO, not a recording file"},  // no writer: an open would wait
        {dir.file("zero.rec"), " is a device, not a recording file"},
        {"/dev/null", " is a device, not a recording file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        cutter::Recording recording;
        std::string error;
        EXPECT_FALSE(cutter::openRecording(c.path, recording, error));
        // The quoted path and the reason must be adjacent, so the message ties the reason to the
        // right file. It also has to stay on one line.
        EXPECT_NE(error.find("\"" + c.path + "\"" + c.said), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // A refused file leaves the recording without a descriptor, so nothing is left open.
        EXPECT_LT(recording.fd(), 0);
    }
}

// Only the wording is under test: no copy is written, and the name given is put into the text as
// it stands.
TEST(Cut, SummarySaysWhatWasWrittenKeptAndRemoved) {
    struct Case {
        std::size_t records, extraBytes;
        cutter::CutRange range;
        std::string said;
    };
    // The counts come from the plan after clamping: 1 to 5 in two records removes only record 1,
    // which also brings out the singular "1 record". An empty result has two wordings, depending
    // on whether there was a whole record to remove.
    const std::vector<Case> cases = {
        {40, 0, {10, 20}, "wrote \"ride.rec.cut\": 29 records kept, 11 removed"},
        {40, 0, {5, 5}, "wrote \"ride.rec.cut\": 40 records kept, 0 removed"},
        {2, 0, {1, 5}, "wrote \"ride.rec.cut\": 1 record kept, 1 removed"},
        {40, 0, {0, 39}, "wrote \"ride.rec.cut\": empty, all 40 records removed"},
        {1, 0, {-1, 1}, "wrote \"ride.rec.cut\": empty, all 1 record removed"},
        {0, 0, {0, 1}, "wrote \"ride.rec.cut\": empty, the recording holds no whole record"},
        {40, 33, {10, 20},
         "wrote \"ride.rec.cut\": 29 records kept, 11 removed; the last 33 bytes, short of a record, left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        testfiles::TempDir dir;
        testfiles::writeFileBytes(dir.file("ride.rec"), numberedRecording(c.records, c.extraBytes));
        const cutter::Recording recording = opened(dir.file("ride.rec"));
        const cutter::CutPlan plan = cutter::planCut(cutter::recordCount(recording), c.range);
        EXPECT_EQ(cutter::cutSummary("ride.rec.cut", recording, plan), c.said);
    }
}

TEST(Cut, FailedWriteLeavesNothingBehind) {
    testfiles::TempDir dir;
    const std::string input = dir.file("ride.rec");
    testfiles::writeFileBytes(input, numberedRecording(5));
    const cutter::Recording recording = opened(input);
    std::string error;
    const cutter::CutPlan plan = cutter::planCut(cutter::recordCount(recording), {1, 2});

    // No directory to create the copy in.
    EXPECT_FALSE(cutter::writeCut(dir.file("gone/ride.rec.cut"), recording, plan, error));
    EXPECT_NE(error.find("gone/ride.rec.cut"), std::string::npos) << error;

    // A directory in the copy's place: the rename fails after a complete write.
    ASSERT_EQ(mkdir((input + ".cut").c_str(), 0755), 0);
    // The file inside proves that the directory standing in the way was neither emptied nor
    // replaced.
    testfiles::writeFileBytes(input + ".cut/keep", "x");
    // The first message also contains "ride.rec.cut", so without clearing it the check after the
    // second write could pass on old text.
    error.clear();
    EXPECT_FALSE(cutter::writeCut(input + ".cut", recording, plan, error));
    EXPECT_NE(error.find("ride.rec.cut"), std::string::npos) << error;
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"ride.rec", "ride.rec.cut"}));
    EXPECT_EQ(testfiles::readFileBytes(input + ".cut/keep"), "x");
}

// The whole token must be a number. A parser that stops at the first odd character would take
// "1O", with a letter O, as 1 and "12.5" as 12. Leading zeros do not mean octal, and each limit is
// tried together with the value just past it.
TEST(RecordNumber, AcceptsSignedDecimalIntegersOf32BitsOnly) {
    const std::vector<std::pair<std::string, std::optional<std::int32_t>>> cases = {
        {"0", 0},
        {"42", 42},
        {"+7", 7},
        {"-5", -5},
        {"007", 7},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-5", std::nullopt},
        {"--5", std::nullopt},
        {"abc", std::nullopt},
        {"1O", std::nullopt},
        {"12.5", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto& [token, expected] : cases) EXPECT_EQ(cutter::parseRecordNumber(token), expected) << token;
}

// Any white space separates entries, so both numbers may come on one line, and the last needs no
// newline after it. A third number is ignored. Both prompts appear even when the answers are
// already waiting.
TEST(Prompts, AskForFromThenToAndReadEachAsOneEntry) {
    struct Case {
        std::string input;
        std::int32_t from, to;
    };
    const std::vector<Case> cases = {
        {"10\n20\n", 10, 20},
        {"  -3\n\t+5", -3, 5},
        {"10 20 30\n", 10, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        std::istringstream in(c.input);
        std::ostringstream out;
        cutter::CutRange range;
        std::string error;
        ASSERT_TRUE(cutter::askCutRange(in, out, range, error)) << error;
        EXPECT_EQ(out.str(), firstPrompt + "From: TO: ");
        EXPECT_EQ(range.from, c.from);
        EXPECT_EQ(range.to, c.to);
    }
}

// The prompts written so far show where reading stopped: "TO: " appears only after a valid first
// number. For "12.5 20" the whole entry is refused, so ".5" is not left over to be read as the
// second number.
TEST(Prompts, StopAtTheFirstBadOrMissingEntry) {
    struct Case {
        std::string input;
        std::string prompted;   // what stdout holds when the tool gives up
        std::string mentioned;  // what the message has to say
    };
    const std::vector<Case> cases = {
        {"", firstPrompt + "From: ", "ended"},
        {"   \n", firstPrompt + "From: ", "ended"},
        {"10\n", firstPrompt + "From: TO: ", "ended"},
        {"abc 5\n", firstPrompt + "From: ", "\"abc\""},
        {"10 1O\n", firstPrompt + "From: TO: ", "\"1O\""},
        {"12.5 20\n", firstPrompt + "From: ", "\"12.5\""},
        {"2147483648 5\n", firstPrompt + "From: ", "\"2147483648\""},
        {std::string(100000, '9') + " 5\n", firstPrompt + "From: ", "\"9999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        std::istringstream in(c.input);
        std::ostringstream out;
        cutter::CutRange range;
        std::string error;
        EXPECT_FALSE(cutter::askCutRange(in, out, range, error));
        EXPECT_EQ(out.str(), c.prompted);
        // For the entry of 100000 nines only the opening quote and the first digits are looked
        // for, as the size check below requires the message to shorten it.
        EXPECT_NE(error.find(c.mentioned), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_LT(error.size(), 120u) << "a long entry is not echoed whole";
    }
}
