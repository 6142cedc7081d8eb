// trimbo on inputs that are short, empty, unreadable, endless or huge, and on
// ranges at and beyond the 32-bit limits: it must end within a time limit and
// in bounded memory, never crash, write exactly the records outside the
// range, or refuse with status 1 and write nothing.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/badinput/limited_run.h"
#include "tests/support/e2e.h"

namespace {

std::string randomBytes(std::size_t size) {
    std::mt19937 random(8);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// The whole records of bytes outside first .. last.
std::string withoutRecords(const std::string& bytes, long first, long last) {
    std::string copy;
    for (long i = 0; i < static_cast<long>(bytes.size() / 64); ++i)
        if (i < first || i > last) copy.append(bytes, static_cast<std::size_t>(i) * 64, 64);
    return copy;
}

// trimbo needs a few MiB whatever it cuts; these limits only have to stop
// an input that is read whole long before it can hurt the machine.
constexpr int memoryLimitMiB = 64;
constexpr double timeLimitSeconds = 10;

e2e::RunResult runBounded(const std::vector<std::string>& args, const std::string& cwd, const std::string& typed,
                          double seconds = timeLimitSeconds) {
    return badinput::runLimited("trimbo", args, cwd, {seconds, memoryLimitMiB}, typed);
}

struct TrimboCase {
    const char* name;
    std::string recording;  // written to ride.rec
    std::string path;       // given to trimbo; "" means ride.rec
    std::string typed;
    int status;
    std::optional<std::string> copy;  // the expected ride.rec.cut, or none at all
    std::function<void(const e2e::TempDir&)> prepare = {};  // makes path, if it is not a plain file
};

std::vector<TrimboCase> trimboCases() {
    const std::string shortRide = randomBytes(64 * 50 + 33);
    const auto linkTo = [](const char* target) {
        return [target](const e2e::TempDir& dir) { ASSERT_EQ(symlink(target, dir.file("odd.rec").c_str()), 0); };
    };
    return {
        // Endless: read whole it would take all the memory there is.
        {"DevZero", shortRide, "odd.rec", "0 1\n", 1, std::nullopt, linkTo("/dev/zero")},
        {"DevNull", shortRide, "odd.rec", "0 1\n", 1, std::nullopt, linkTo("/dev/null")},
        // No writer: opening it for reading would wait for one, before any prompt.
        {"FifoWithoutWriter", shortRide, "odd.rec", "0 1\n", 1, std::nullopt,
         [](const e2e::TempDir& dir) { ASSERT_EQ(mkfifo(dir.file("odd.rec").c_str(), 0600), 0); }},
        {"Directory", shortRide, "odd.rec", "0 1\n", 1, std::nullopt,
         [](const e2e::TempDir& dir) { ASSERT_EQ(mkdir(dir.file("odd.rec").c_str(), 0755), 0); }},
        {"TruncatedLastRecord", shortRide, "", "3 5\n", 0, withoutRecords(shortRide, 3, 5)},
        {"EmptyRecording", "", "", "0 1\n", 0, std::string()},
        {"OpensButCannotBeRead", "", "/proc/self/mem", "0 1\n", 1, std::nullopt},
        {"RangeOverAll32Bits", shortRide, "", "-2147483648 2147483647\n", 0, std::string()},
        {"ReversedLimits", shortRide, "", "2147483647 -2147483648\n", 0, withoutRecords(shortRide, 0, -1)},
        {"EntryBeyond32Bits", shortRide, "", "99999999999 3\n", 1, std::nullopt},
        {"EntriesEndTooSoon", shortRide, "", "12", 1, std::nullopt},
    };
}

// Test listings show a case by its name rather than its bytes.
void PrintTo(const TrimboCase& c, std::ostream* os) { *os << c.name; }

class BadTrimboInput : public ::testing::TestWithParam<TrimboCase> {};

TEST_P(BadTrimboInput, EndsWithTheRightCopyOrNone) {
    const TrimboCase& c = GetParam();
    e2e::TempDir dir;
    e2e::writeFileBytes(dir.file("ride.rec"), c.recording);
    if (c.prepare) c.prepare(dir);
    const std::string input = c.path.empty() ? "ride.rec" : c.path;

    const e2e::RunResult result = runBounded({input}, dir.path(), c.typed);
    std::printf("trimbo %-22s exited %-3s status %d; said: %s\n", c.name, result.exit.exited ? "yes" : "no",
                result.exit.status, result.err.c_str());
    ASSERT_TRUE(result.exit.exited) << c.name << ": trimbo did not end";
    EXPECT_EQ(result.exit.status, c.status) << c.name << "\n" << result.err;
    EXPECT_EQ(e2e::readFileBytes(dir.file("ride.rec")), c.recording) << "the recording itself changed";
    if (c.copy) {
        EXPECT_EQ(e2e::readFileBytes(dir.file("ride.rec.cut")), *c.copy) << c.name;
    } else {
        EXPECT_FALSE(e2e::fileExists(dir.file("ride.rec.cut"))) << c.name;
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
    }
    if (c.prepare) {
        EXPECT_EQ(result.out, "") << "refused before any prompt";
    }
    // Nothing else is left beside the recording (no temporary copy).
    std::vector<std::string> files = dir.filesEndingWith("");
    std::vector<std::string> expected = {".", "..", "ride.rec"};
    if (c.copy) expected.push_back("ride.rec.cut");
    if (c.prepare) expected.push_back("odd.rec");
    for (const std::string& name : files) {
        if (name.rfind(".child-", 0) == 0) continue;  // the test's own capture of trimbo's output
        EXPECT_NE(std::find(expected.begin(), expected.end(), name), expected.end()) << "left behind: " << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, BadTrimboInput, ::testing::ValuesIn(trimboCases()),
                         [](const ::testing::TestParamInfo<TrimboCase>& info) { return info.param.name; });

// 200 MiB of records (a sparse file, so it costs no disk), far more than the
// memory limit; a few marked records show the copy keeps the right ones in
// the right places.
TEST(BadTrimboHugeInput, CutsTheMiddleOfThreeMillionRecords) {
    e2e::TempDir dir;
    const std::string path = dir.file("ride.rec");
    const off_t records = (200L << 20) / 64;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, records * 64), 0);
    auto mark = [fd](off_t record, char tag) {
        const std::string block(64, tag);
        return pwrite(fd, block.data(), 64, record * 64) == 64;
    };
    ASSERT_TRUE(mark(0, 'a') && mark(999, 'b') && mark(1000, 'x') && mark(1999999, 'y') && mark(2000000, 'c') &&
                mark(records - 1, 'd'));
    close(fd);

    // The copy is 140 MiB of real disk writes on a shared machine: more time.
    const e2e::RunResult result = runBounded({"ride.rec"}, dir.path(), "1000 1999999\n", 60);
    ASSERT_TRUE(result.exit.exited);
    ASSERT_EQ(result.exit.status, 0) << result.err;

    const std::string copy = e2e::readFileBytes(dir.file("ride.rec.cut"));
    const std::size_t kept = static_cast<std::size_t>(records) - (1999999 - 1000 + 1);
    ASSERT_EQ(copy.size(), kept * 64);
    EXPECT_EQ(copy.substr(0, 64), std::string(64, 'a'));
    EXPECT_EQ(copy.substr(999 * 64, 64), std::string(64, 'b'));
    EXPECT_EQ(copy.substr(1000 * 64, 64), std::string(64, 'c'));
    EXPECT_EQ(copy.substr((kept - 1) * 64, 64), std::string(64, 'd'));
    EXPECT_EQ(copy.find('x'), std::string::npos);
    EXPECT_EQ(copy.find('y'), std::string::npos);
}

}  // namespace
