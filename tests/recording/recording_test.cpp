/*
 * Tests a ride recording from its file name to its playback. Recorders write 64-byte records into
 * temporary files, and players read them back either in sequence, as the frame loop does, or by
 * index. Numbered records carry their own index in pos[0].x, so a test can tell from the
 * simulation state which record was applied last. Regular files may be cut short, grow or shrink
 * under an open player; FIFOs cover the case where the player cannot seek and may have to wait for
 * its writer.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "physics/keys.h"
#include "recording/recording.h"
#include "tests/support/files.h"

namespace {

struct PathCase {
    const char* name;
    std::string baseDir;
    std::string expected;
};

// Test listings show a case by its name rather than its bytes.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class RecordingPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(RecordingPathTest, ReplacesSlashesAndColonsPastTheDriveLetter) {
    EXPECT_EQ(makeRecordingPath(GetParam().baseDir, "12/20/26", "04:23:48"), GetParam().expected);
}

// A colon at index 0 or 1 is kept, and one from index 2 on becomes a dash: "C:" stays, while "ab:"
// turns into "ab-". Slashes are replaced in the directory as well as in the date, but backslashes
// stay because they separate directories.
INSTANTIATE_TEST_SUITE_P(
    Rules, RecordingPathTest,
    ::testing::Values(PathCase{"NoDirectory", "", "m12-20-26-04-23-48.rec"},
                      PathCase{"DriveColonKept", "C:\\games\\", "C:\\games\\m12-20-26-04-23-48.rec"},
                      PathCase{"ColonAtZeroKept", ":x\\", ":x\\m12-20-26-04-23-48.rec"},
                      PathCase{"ColonAtTwoReplaced", "ab:\\", "ab-\\m12-20-26-04-23-48.rec"},
                      PathCase{"DirectoryCharactersReplaced", "a/b:c\\", "a-b-c\\m12-20-26-04-23-48.rec"}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST(RecordingPath, FromTheLocalClockHasTheDatedForm) {
    const std::string name = makeRecordingPath("");
    ASSERT_EQ(name.size(), std::string("mMM-DD-YY-hh-mm-ss.rec").size());
    // After the leading m, each two-digit field is followed by a separator, which puts the dashes
    // at every third index from 3 to 15.
    for (std::size_t i : {3u, 6u, 9u, 12u, 15u}) EXPECT_EQ(name[i], '-') << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".rec");
}

TEST(BaseDir, OnlyBackslashesSeparate) {
    EXPECT_EQ(baseDirOf("E:\\games\\x\\prog.exe"), "E:\\games\\x\\");
    EXPECT_EQ(baseDirOf("prog.exe"), "");
    EXPECT_EQ(baseDirOf("./prog"), "");
    EXPECT_EQ(baseDirOf("E:/games/prog.exe"), "");
    EXPECT_EQ(baseDirOf(""), "");
}

// Record 7 holds (70, -70), (71, -71), (72, -72) and the centre (7.5, 6.5). The fields of one
// record all differ, so bytes landing in the wrong field show up, and pos[0].x / 10 gives back the
// number.
FrameRecord recordNumbered(int k) {
    FrameRecord r;
    for (int b = 0; b < 3; ++b) r.pos[b] = Vec2(k * 10.0 + b, -(k * 10.0 + b));
    r.centre = Vec2(k + 0.5, k - 0.5);
    return r;
}

std::vector<FrameRecord> numberedRecords(int n) {
    std::vector<FrameRecord> records;
    for (int k = 0; k < n; ++k) records.push_back(recordNumbered(k));
    return records;
}

TEST(Recorder, NeverReplacesAnExistingRecording) {
    testfiles::TempDir dir;
    const std::string path = dir.file("m12-20-26-04-23-48.rec");
    testfiles::writeFileBytes(path, "earlier ride");

    // Both recorders are open at once on the same requested path. The third can only get the
    // suffix -3 if opening the second has already created its file.
    Recorder second, third;
    ASSERT_TRUE(openRecorder(second, path));
    ASSERT_TRUE(openRecorder(third, path));
    EXPECT_EQ(second.path, dir.file("m12-20-26-04-23-48-2.rec"));
    EXPECT_EQ(third.path, dir.file("m12-20-26-04-23-48-3.rec"));
    EXPECT_TRUE(closeRecorder(second));
    EXPECT_TRUE(closeRecorder(third));
    EXPECT_EQ(testfiles::readFileBytes(path), "earlier ride");
}

TEST(Recorder, WritesWholeRecordsAtLeastEverySixtyFrames) {
    testfiles::TempDir dir;
    Recorder recorder;
    ASSERT_TRUE(openRecorder(recorder, dir.file("ride.rec")));
    SimState sim;
    // The file is read through a separate open, so it shows only what has left the recorder's
    // buffer: nothing after 59 frames, then 60 * 64 = 3840 bytes after the sixtieth.
    for (int k = 0; k < 59; ++k) writeFrame(recorder, sim);
    EXPECT_EQ(testfiles::readFileBytes(recorder.path).size(), 0u);
    writeFrame(recorder, sim);
    EXPECT_EQ(testfiles::readFileBytes(recorder.path).size(), 60u * 64u);

    sim.pos[2] = Vec2(1, 2);
    sim.centre = Vec2(3, 4);
    // This single record is below the sixty-frame mark, so closing has to write it out.
    writeFrame(recorder, sim);
    EXPECT_TRUE(closeRecorder(recorder));
    const std::vector<FrameRecord> records = testfiles::readRecording(dir.file("ride.rec"));
    ASSERT_EQ(records.size(), 61u);
    EXPECT_EQ(records[60].pos[2].y, 2);
    EXPECT_EQ(records[60].centre.x, 3);
}

TEST(Recorder, AnUncreatableRecordingStillTakesFrames) {
    Recorder recorder;
    EXPECT_FALSE(openRecorder(recorder, "/nonexistent-dir/ride.rec"));
    SimState sim;
    // 200 frames go past the sixty-frame write several times, so that step must also cope with a
    // recorder that failed to open.
    for (int k = 0; k < 200; ++k) writeFrame(recorder, sim);
    EXPECT_EQ(recorder.path, "/nonexistent-dir/ride.rec");
}

TEST(Recorder, AFailedWriteIsReportedAtClose) {
    Recorder recorder;
    // The fields are set by hand because openRecorder picks another name when the path exists.
    // Writes to /dev/full fail with a full-disk error.
    recorder.path = "/dev/full";
    recorder.file = std::fopen("/dev/full", "wb");
    ASSERT_NE(recorder.file, nullptr);
    // Without stdio's buffer the error appears at the write itself, so writeFailed can be checked
    // before the close.
    std::setvbuf(recorder.file, nullptr, _IONBF, 0);
    SimState sim;
    for (int k = 0; k < 61; ++k) writeFrame(recorder, sim);
    EXPECT_TRUE(recorder.writeFailed);
    EXPECT_FALSE(closeRecorder(recorder));
}

// Plays a file like the frame loop does, f held or not; returns, per frame,
// the record number shown (pos[0].x / 10), until readFrame reports the end.
std::vector<double> playFrames(const std::string& bytes, bool holdF, SimState& sim) {
    testfiles::TempDir dir;
    testfiles::writeFileBytes(dir.file("ride.rec"), bytes);
    Player player;
    EXPECT_TRUE(openPlayer(player, dir.file("ride.rec")));
    unsigned char keys[key::stateArraySize] = {};
    keys[key::f] = holdF;
    std::vector<double> shown;
    // The limit ends the test if a player never reports the end.
    for (int frame = 0; frame < 1000; ++frame) {
        const bool more = readFrame(player, sim);
        // The state is noted before the end is tested, so the frame on which readFrame returns
        // false is in the list too.
        shown.push_back(sim.pos[0].x / 10);
        if (!more) break;
        fastForward(player, keys);
    }
    return shown;
}

std::string asBytes(const std::vector<FrameRecord>& records) {
    return std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(FrameRecord));
}

TEST(Player, RunsTwoFramesPastTheLastRecord) {
    SimState sim;
    // Three reads show 0, 1 and 2, a fourth finds no data but still returns true, and a fifth
    // returns false. The state keeps record 2 throughout the last two.
    EXPECT_EQ(playFrames(asBytes(numberedRecords(3)), false, sim), (std::vector<double>{0, 1, 2, 2, 2}));
    SimState empty;
    empty.pos[0] = Vec2(-10, 0);
    // With no record at all the state is left alone, so the starting -10 shows as -1 on both
    // frames.
    EXPECT_EQ(playFrames("", false, empty), (std::vector<double>{-1, -1}));
}

TEST(Player, PartialLastRecordIsAppliedAsFarAsItsBytesGo) {
    std::string bytes = asBytes(numberedRecords(2));
    const FrameRecord next = recordNumbered(7);
    bytes.append(reinterpret_cast<const char*>(&next), 20);  // pos[0] whole, 4 bytes of pos[1].x

    SimState sim;
    // The short read already meets the end of the file, so only one more frame follows it, not two
    // as after a whole last record.
    EXPECT_EQ(playFrames(bytes, false, sim), (std::vector<double>{0, 1, 7, 7}));
    EXPECT_EQ(sim.pos[0].y, next.pos[0].y);
    double expectedX;
    const FrameRecord previous = recordNumbered(1);
    std::memcpy(&expectedX, &previous.pos[1].x, 8);
    std::memcpy(&expectedX, &next.pos[1].x, 4);  // low-order bytes from the partial record
    // The mixed value is compared byte by byte, since half of it comes from each record and it is
    // no meaningful number.
    EXPECT_EQ(std::memcmp(&sim.pos[1].x, &expectedX, 8), 0);
    EXPECT_EQ(sim.pos[1].y, previous.pos[1].y);
    EXPECT_EQ(sim.centre.x, previous.centre.x);
}

TEST(Player, FastForwardShowsEveryFourthRecordAndStopsAtTheEnd) {
    SimState sim;
    // Exactly three records follow the one shown: the skips stop at the last
    // byte, the next read finds no data, the frame after ends the replay.
    EXPECT_EQ(playFrames(asBytes(numberedRecords(8)), true, sim), (std::vector<double>{0, 4, 4, 4}));
    // Fewer than three follow: the skips run into the end; the next frame ends it.
    EXPECT_EQ(playFrames(asBytes(numberedRecords(7)), true, sim), (std::vector<double>{0, 4, 4}));
    // Record 8 is the last, so the skips after it meet the end at once and the next frame finishes
    // the replay.
    EXPECT_EQ(playFrames(asBytes(numberedRecords(9)), true, sim), (std::vector<double>{0, 4, 8, 8}));
}

// Random access: any record at once, the partial last one over the record
// before it, and the count taken from the file as it is at each look.
TEST(Player, ShowsAnyRecordOfAFileThatGrowsAndShrinks) {
    testfiles::TempDir dir;
    const std::string path = dir.file("ride.rec");
    std::string bytes = asBytes(numberedRecords(5));
    const FrameRecord partial = recordNumbered(7);
    testfiles::writeFileBytes(path, bytes + std::string(reinterpret_cast<const char*>(&partial), 20));
    Player player;
    ASSERT_TRUE(openPlayer(player, path));
    SimState sim;
    // Returns the number of the record now in the state, and fails the test if the player could
    // not show one.
    const auto shown = [&](std::uint64_t index) {
        EXPECT_TRUE(showRecord(player, sim, index)) << index;
        return sim.pos[0].x / 10;
    };

    EXPECT_EQ(countRecords(player).whole, 5u);
    EXPECT_TRUE(countRecords(player).partialLast);
    EXPECT_EQ(shown(3), 3);
    EXPECT_EQ(shown(0), 0);
    EXPECT_EQ(shown(5), 7) << "the partial record's whole field";
    EXPECT_EQ(sim.pos[1].y, recordNumbered(4).pos[1].y) << "the partial record lies over the one before";
    EXPECT_EQ(sim.centre.x, recordNumbered(4).centre.x);
    // Index 5 is the partial record, so 6 is out of range and falls back to record 4, not to the
    // partial one.
    EXPECT_EQ(shown(6), 4) << "past the end: the last whole record";
    EXPECT_EQ(player.shownRecord, 4u);

    // The player stays open while the file is rewritten, and must find the new length without
    // being reopened.
    testfiles::writeFileBytes(path, asBytes(numberedRecords(12)));
    EXPECT_EQ(countRecords(player).shown(), 12u);
    EXPECT_EQ(shown(11), 11);
    testfiles::writeFileBytes(path, asBytes(numberedRecords(3)));
    EXPECT_EQ(shown(11), 2);
    testfiles::writeFileBytes(path, "");
    EXPECT_FALSE(showRecord(player, sim, 0));
    // An empty file has nothing to show, which is different from a failed read.
    EXPECT_FALSE(player.readError);
}

// A FIFO cannot seek: it is read front to back, each record once, in the order written.
TEST(Player, AFifoIsReadFrontToBack) {
    testfiles::TempDir dir;
    const std::string path = dir.file("ride.rec");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const std::string bytes = asBytes(numberedRecords(3));
    // Opening a FIFO normally blocks until the other end is opened too, so the writer needs its
    // own thread.
    std::thread writer([&] { testfiles::writeFileBytes(path, bytes); });
    Player player;
    ASSERT_TRUE(openPlayer(player, path));
    EXPECT_FALSE(player.seekable);
    SimState sim;
    std::vector<double> shown;
    // The frame that returns false is not noted here, so the list is one shorter than playFrames
    // gives for three records.
    for (int frame = 0; frame < 10 && readFrame(player, sim); ++frame) shown.push_back(sim.pos[0].x / 10);
    writer.join();
    EXPECT_EQ(shown, (std::vector<double>{0, 1, 2, 2}));
    EXPECT_EQ(countRecords(player).shown(), 0u);
}

// The next record of a FIFO is waited for only while its writer holds it
// open without having written it whole; a regular file is never waited for.
TEST(Player, AFifoRecordIsWaitedForOnlyWhileItsWriterHoldsItBack) {
    testfiles::TempDir dir;
    const std::string path = dir.file("ride.rec");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // On Linux, opening a FIFO for both reading and writing does not block, and the descriptor
    // counts as a writer until it is closed.
    const int writer = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    Player player;
    ASSERT_TRUE(openPlayer(player, path));
    EXPECT_TRUE(recordWaiting(player)) << "empty, the writer there";
    const std::string bytes = asBytes(numberedRecords(2));
    // 100 bytes are one whole record of 64 and 36 bytes of the next.
    ASSERT_EQ(::write(writer, bytes.data(), 100), 100);
    EXPECT_FALSE(recordWaiting(player)) << "a whole record in it";
    SimState sim;
    ASSERT_TRUE(readFrame(player, sim));
    EXPECT_TRUE(recordWaiting(player)) << "only part of the next one";
    // Every key is held, f included, yet the position stays at 64 because no whole record is there
    // to skip.
    fastForward(player, std::vector<unsigned char>(256, 1).data());
    EXPECT_EQ(player.nextByte, 64u) << "fast forward does not wait either";
    ::close(writer);
    EXPECT_FALSE(recordWaiting(player)) << "the writer gone: the rest and the end can be read";
    // The remaining 36 bytes are taken as a partial last record; the read after it reports the
    // end.
    EXPECT_TRUE(readFrame(player, sim));
    EXPECT_FALSE(readFrame(player, sim));
    EXPECT_FALSE(recordWaiting(player));

    testfiles::writeFileBytes(dir.file("file.rec"), "");
    Player file;
    ASSERT_TRUE(openPlayer(file, dir.file("file.rec")));
    EXPECT_FALSE(recordWaiting(file));
}

}  // namespace
