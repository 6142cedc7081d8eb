// Replays of recordings whose values no ride could produce, and of a file that
// is no recording at all: each must end by itself after its records plus two
// frames and exit with status 0.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "recording/recording.h"
#include "tests/support/e2e.h"

namespace {

constexpr double framePeriodSeconds = 0.016;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Replays the bytes; n records (a trailing part counting as one) give n + 2
// frames, at least (n + 1) frame periods apart in all.
void expectReplayEndsByItself(const std::string& name, const std::string& bytes, double timeoutSeconds = 60) {
    e2e::TempDir dir;
    e2e::writeFileBytes(dir.file("bad.rec"), bytes);
    const std::size_t records = (bytes.size() + 63) / 64;

    const auto start = std::chrono::steady_clock::now();
    const e2e::RunResult result = e2e::run({e2e::program("skorva"), "bad.rec"}, dir.path(), "", timeoutSeconds);
    const double seconds = secondsSince(start);
    std::printf("bad replay %-28s %6zu records: exited %-3s status %d after %.2f s\n", name.c_str(), records,
                result.exit.exited ? "yes" : "no", result.exit.status, seconds);
    ASSERT_TRUE(result.exit.exited) << name << ": the replay did not end by itself";
    EXPECT_EQ(result.exit.status, 0) << name << "\n" << result.out << result.err;
    EXPECT_GE(seconds, (records + 1) * framePeriodSeconds) << name << ": ended before its records were shown";
}

FrameRecord recordOf(double value) {
    FrameRecord record;
    for (Vec2& v : record.pos) v = Vec2(value);
    record.centre = Vec2(value);
    return record;
}

FrameRecord saneRecord(int k) {
    FrameRecord record;
    for (int b = 0; b < 3; ++b) record.pos[b] = Vec2(150.0 + 40 * b + k, 180.0);
    record.centre = Vec2(190.0 + k, 175.0);
    return record;
}

std::string bytesOf(const std::vector<FrameRecord>& records) {
    return std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(FrameRecord));
}

// Sane frames, then the strange ones, then sane frames again: the picture
// has to be erased and drawn across the jump both ways.
std::string aroundSaneFrames(const std::vector<FrameRecord>& strange) {
    std::vector<FrameRecord> ride;
    for (int k = 0; k < 10; ++k) ride.push_back(saneRecord(k));
    ride.insert(ride.end(), strange.begin(), strange.end());
    for (int k = 0; k < 10; ++k) ride.push_back(saneRecord(k));
    return bytesOf(ride);
}

struct ValueCase {
    const char* name;
    double value;
};

// Test listings show a case by its name rather than its bytes.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class StrangeValues : public ::testing::TestWithParam<ValueCase> {
protected:
    void SetUp() override { e2e::ensureDisplay(); }
};

// Every field holds the value: positions and centre alike.
TEST_P(StrangeValues, ReplayOfRecordsFullOfTheValueEnds) {
    expectReplayEndsByItself(GetParam().name,
                             aroundSaneFrames(std::vector<FrameRecord>(20, recordOf(GetParam().value))));
}

// Only the bodies hold the value; the view stays on a sane centre, so the
// value lands in the drawing's offsets from it.
TEST_P(StrangeValues, ReplayOfBodiesAtTheValueBesideASaneCentreEnds) {
    FrameRecord record = recordOf(GetParam().value);
    record.centre = Vec2(200.0, 167.0);
    expectReplayEndsByItself(std::string(GetParam().name) + " bodies",
                             aroundSaneFrames(std::vector<FrameRecord>(20, record)));
}

constexpr double inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Values, StrangeValues,
    ::testing::Values(ValueCase{"NaN", std::numeric_limits<double>::quiet_NaN()}, ValueCase{"PlusInfinity", inf},
                      ValueCase{"MinusInfinity", -inf}, ValueCase{"Plus1e300", 1e300},
                      ValueCase{"Minus1e300", -1e300},
                      ValueCase{"SmallestDenormal", std::numeric_limits<double>::denorm_min()},
                      ValueCase{"LargestDenormal", std::numeric_limits<double>::min() * (1 - 0x1p-52)},
                      ValueCase{"BeyondInt32", 3e9}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

class BadRecording : public ::testing::Test {
protected:
    void SetUp() override { e2e::ensureDisplay(); }
};

TEST_F(BadRecording, EveryStrangeValueInOneRecordEnds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    FrameRecord mixed;
    mixed.pos[0] = Vec2(nan, inf);
    mixed.pos[1] = Vec2(-inf, 1e300);
    mixed.pos[2] = Vec2(-1e300, std::numeric_limits<double>::denorm_min());
    mixed.centre = Vec2(200.0, nan);
    expectReplayEndsByItself("mixed", aroundSaneFrames(std::vector<FrameRecord>(20, mixed)));
}

TEST_F(BadRecording, RandomBytesEnd) {
    std::mt19937 random(20261220);
    std::string bytes(64 * 60 + 23, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    expectReplayEndsByItself("random bytes", bytes);
}

// The game's own program file read as records: machine code, tables and
// zeros make every kind of double. Its start and a piece of its middle keep
// the replay to some seconds; the odd length leaves a partial last record.
TEST_F(BadRecording, AnExecutableEnds) {
    const std::string program = e2e::readFileBytes(e2e::program("skorva"));
    ASSERT_GT(program.size(), 2u * 32768);
    const std::string slice = program.substr(0, 32768) + program.substr(program.size() / 2, 32768 + 37);
    expectReplayEndsByItself("executable (64 KiB + 37)", slice, 120);
}

// A FIFO whose writer writes some records and then holds it open in silence:
// the replay waits for more with its window answering, and ends at once by
// SIGTERM or Esc, or by itself when the writer closes the FIFO.
struct SilentWriterCase {
    const char* name;
    void (*end)(e2e::Child&, const std::string& window, int& writer);
};

void PrintTo(const SilentWriterCase& c, std::ostream* os) { *os << c.name; }

class SilentFifoWriter : public ::testing::TestWithParam<SilentWriterCase> {
protected:
    void SetUp() override { e2e::ensureDisplay(); }
};

TEST_P(SilentFifoWriter, ReplayWaitsAnsweringAndEnds) {
    e2e::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("ride.rec").c_str(), 0600), 0);
    // Read and write: the open neither waits for the game nor ends with it.
    int writer = ::open(dir.file("ride.rec").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    std::vector<FrameRecord> records;
    for (int k = 0; k < 3; ++k) records.push_back(saneRecord(k));
    // And half of a fourth: a record the writer has not finished.
    const std::string bytes = bytesOf(records) + std::string(32, '\0');
    ASSERT_EQ(::write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));

    e2e::Child game({e2e::program("skorva"), "ride.rec"}, dir.path());
    const std::optional<std::string> window = e2e::waitForWindow(game.pid());
    ASSERT_TRUE(window) << "no window";
    e2e::sleepSeconds(1);
    EXPECT_TRUE(game.running()) << "the replay ended while its writer still held the FIFO open";
    GetParam().end(game, *window, writer);
    const e2e::ExitResult exit = game.wait(10);
    if (writer >= 0) ::close(writer);
    EXPECT_TRUE(exit.exited) << GetParam().name << ": the waiting replay did not end";
    EXPECT_EQ(exit.status, 0) << game.stdoutText() << game.stderrText();
}

void sendSigterm(e2e::Child& game, const std::string&, int&) { game.signal(SIGTERM); }
void pressEscape(e2e::Child&, const std::string& window, int&) { e2e::tap(window, {"Escape"}); }
void closeWriter(e2e::Child&, const std::string&, int& writer) {
    ::close(writer);
    writer = -1;
}

INSTANTIATE_TEST_SUITE_P(Ends, SilentFifoWriter,
                         ::testing::Values(SilentWriterCase{"Sigterm", sendSigterm},
                                           SilentWriterCase{"Escape", pressEscape},
                                           SilentWriterCase{"WriterCloses", closeWriter}),
                         [](const ::testing::TestParamInfo<SilentWriterCase>& info) { return info.param.name; });

}  // namespace
