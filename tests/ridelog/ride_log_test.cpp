// The ride log on its own: rides written through the game's writer (with
// flushes between, as the recorder makes them) come back from the reader
// frame for frame; damaged logs give what could be read and one problem with
// its byte offset.

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <functional>
#include <ostream>

#include "recording/ride_log.h"
#include "tests/support/files.h"
#include "tests/support/ride_log_bytes.h"

namespace {

using testfiles::TempDir;

// Returns the encoded bytes of a level file rather than a decoded level, so tests can hand them to
// the writer and compare them byte for byte with what the reader gives back.
std::string levelOf(std::vector<FileTriangle> triangles) { return encodeLevelFile(triangles); }

// These levels must differ from each other in their bytes, because the reload tests tell them
// apart by comparing whole level files.
const std::string levelA = levelOf({{0, 200, 400, 200, 200, 300}});
const std::string levelB = levelOf({{0, 250, 400, 250, 200, 350}, {500, 0, 600, 0, 550, 80}});
const std::string emptyLevel = levelOf({});

// A ride as a script: the key state of every frame and the level file every
// 1000th frame offers (the writer logs it only when it differs).
struct RideScript {
    std::string name;
    std::int32_t frames;
    // Must return the same keys each time it is asked about a frame: writeRide, driveWheels and
    // the test itself call it separately and compare the results.
    std::function<Keys(std::int32_t)> keysOf;
    std::function<std::string(std::int32_t)> levelOffered;  // at frames that are multiples of 1000
    // The frames at which the log should hold a level: those multiples of 1000 where the offered
    // bytes differ from the level logged last.
    std::vector<std::int32_t> loggedLevelFrames;
    // Any value above zero also leaves out the end entry, so the ride looks killed and not merely
    // truncated. It must not exceed the size of the log, since writeRide subtracts it from an
    // unsigned size.
    std::size_t cutShortBy = 0;  // bytes taken off the end after writing, as a killed game leaves it
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages
// instead of a dump of the struct's bytes.
void PrintTo(const RideScript& s, std::ostream* os) { *os << s.name; }

Keys noKeys(std::int32_t) { return Keys{}; }

// Writes the script through the writer, flushing every 60 frames as the
// recorder does; ends it with an end entry unless the ride is cut short.
std::string writeRide(const TempDir& dir, const RideScript& script) {
    // One writer lives through the whole ride: it carries the unflushed entries, and the last
    // logged keys and level that decide what counts as a change.
    RideLogWriter writer;
    const RideLogHeader header{rideLogVersion, "0.1.0", "0.lev", "01/03/27", "07:10:40", "", ""};
    EXPECT_TRUE(openRideLog(writer, dir.file("ride.rec.ride"), header));
    for (std::int32_t frame = 0; frame < script.frames; ++frame) {
        logKeys(writer, frame, script.keysOf(frame));
        if (frame % 1000 == 0) logLevel(writer, frame, script.levelOffered(frame));
        // Flushes after frames 59, 119, 179 and so on, so each flush covers 60 whole frames. A
        // ride of 2500 frames gets its last one after frame 2459, which leaves 40 frames for the
        // close.
        if (frame % 60 == 59) flushRideLog(writer);
    }
    if (script.cutShortBy == 0) logEnd(writer, script.frames, RideEnd::Escape);
    EXPECT_TRUE(closeRideLog(writer));
    std::string bytes = testfiles::readFileBytes(dir.file("ride.rec.ride"));
    bytes.resize(bytes.size() - script.cutShortBy);
    return bytes;
}

// The wheel that drives in each frame, by the controls' own rule: space seen
// by a frame's controls switches the wheel for the frames after it.
std::vector<std::int32_t> driveWheels(const RideScript& script) {
    std::vector<std::int32_t> wheels;
    std::int32_t wheel = 1;
    for (std::int32_t frame = 0; frame < script.frames; ++frame) {
        // The wheel is stored before this frame's space is looked at, because a press takes effect
        // only from the next frame. With space at frames 10, 11 and 500, wheel 1 drives up to
        // frame 10, wheel 2 in frame 11, wheel 1 in frames 12 to 500 and wheel 2 from 501. Space
        // seen in two frames running therefore switches twice.
        wheels.push_back(wheel);
        // 3 - wheel swaps 1 and 2.
        if (script.keysOf(frame)[key::space]) wheel = 3 - wheel;
    }
    return wheels;
}

// The same log as a version 1 writer made it: no CRC-32 after the entries.
std::string asVersionOne(const std::string& log) {
    // The magic and the 4-byte version stand before the first entry and have no checksum of their
    // own.
    constexpr std::size_t head = sizeof rideLogMagic + 4;
    std::string older = log.substr(0, head);
    // The version has to change together with the layout, as it tells the reader whether checksums
    // follow the entries.
    storeInt32LE(older.data() + sizeof rideLogMagic, 1);
    // Each entry is a type byte, a 4-byte length, the payload and a 4-byte CRC-32. The loop
    // expects a well-formed log, since it does not check a length against the bytes that remain.
    for (std::size_t at = head; at + 5 <= log.size();) {
        // The cast to 32 unsigned bits comes first so that a length with its top bit set is not
        // sign-extended when widened to size_t.
        const std::size_t length = static_cast<std::uint32_t>(decodeInt32LE(reinterpret_cast<const unsigned char*>(log.data()) + at + 1));
        older += log.substr(at, 5 + length);
        // Steps over the checksum that was not copied: an entry with a 7-byte payload adds 12
        // bytes to the older log but takes 16 in the new one.
        at += 5 + length + 4;
    }
    return older;
}

// Compares levels, key changes and the end, in order. Headers are not compared, so two rides with
// different start times can still count as the same.
bool sameRide(const RideLog& a, const RideLog& b) {
    if (a.levels.size() != b.levels.size() || a.keyChanges.size() != b.keyChanges.size()) return false;
    for (std::size_t i = 0; i < a.levels.size(); ++i)
        if (a.levels[i].firstFrame != b.levels[i].firstFrame || a.levels[i].levelFile != b.levels[i].levelFile)
            return false;
    for (std::size_t i = 0; i < a.keyChanges.size(); ++i) {
        const RideKeyChange &x = a.keyChanges[i], &y = b.keyChanges[i];
        if (x.frame != y.frame || x.code != y.code || x.down != y.down) return false;
    }
    // Once both sides are known to agree on having an end, testing a.end alone is enough before
    // reading either one.
    return a.end.has_value() == b.end.has_value() &&
           (!a.end || (a.end->frameCount == b.end->frameCount && a.end->how == b.end->how));
}

class RoundTrip : public ::testing::TestWithParam<RideScript> {};

// Writes the script, reads it back, and asks the log about each frame in turn, checking the
// answers against the script itself. A ride that was not cut short is then encoded again, both as
// it is and as version 1, and must read back equal.
TEST_P(RoundTrip, EveryFrameComesBackWithItsKeysLevelAndDriveWheel) {
    const RideScript& script = GetParam();
    TempDir dir;
    const RideLogRead read = readRideLog(writeRide(dir, script));
    ASSERT_TRUE(read.opened);
    ASSERT_FALSE(read.problem) << describeRideLogProblem(*read.problem);
    const RideLog& log = read.log;
    EXPECT_EQ(log.header.levelPath, "0.lev");
    EXPECT_EQ(log.header.startDate, "01/03/27");
    EXPECT_EQ(log.header.startTime, "07:10:40");

    std::vector<std::int32_t> levelFrames;
    for (const RideLevel& level : log.levels) levelFrames.push_back(level.firstFrame);
    EXPECT_EQ(levelFrames, script.loggedLevelFrames);

    // A cut-short log holds every frame up to its last whole flush.
    const std::int32_t framesKept = script.cutShortBy ? script.frames / 60 * 60 - 60 : script.frames;
    const std::vector<std::int32_t> wheels = driveWheels(script);
    // The cursor is shared by all the keysAtFrame calls below, which go through the frames in
    // ascending order.
    RideKeyCursor cursor;
    std::string levelInUse;
    // For the cut ride of 2500 frames framesKept is 2500 / 60 * 60 - 60 = 2400, a full flush
    // period below the last flush at 2460, so the check does not depend on which of the last
    // entries lost its tail. In a ride of no frames the loop does not run, so levelAt is not asked
    // about a log without levels.
    for (std::int32_t frame = 0; frame < framesKept; ++frame) {
        // Follows what was offered, not what was logged. At frame 3000 the offer equals the level
        // logged at 2000, so the lookup has to fall back to that earlier entry.
        if (frame % 1000 == 0) levelInUse = script.levelOffered(frame);
        ASSERT_EQ(keysAtFrame(log, cursor, frame), script.keysOf(frame)) << "frame " << frame;
        // An assertion rather than an expectation, because the next line dereferences the result.
        ASSERT_NE(levelAt(log, frame), nullptr);
        ASSERT_EQ(levelAt(log, frame)->levelFile, levelInUse) << "frame " << frame;
        ASSERT_EQ(driveWheelAt(log, frame), wheels[frame]) << "frame " << frame;
    }
    if (script.cutShortBy) {
        // The missing end entry is what marks a ride as killed; it is not a problem by itself.
        EXPECT_FALSE(log.end);
        EXPECT_FALSE(compareWithRecording(read, script.frames)) << "a killed game's log fits its recording";
    } else {
        ASSERT_TRUE(log.end);
        EXPECT_EQ(log.end->frameCount, script.frames);
        EXPECT_EQ(log.end->how, RideEnd::Escape);
        EXPECT_FALSE(compareWithRecording(read, script.frames));
        const RideLogRead again = readRideLog(encodeRideLog(log));
        EXPECT_FALSE(again.problem);
        EXPECT_TRUE(sameRide(again.log, log)) << "a log written in one go reads back the same";
        const RideLogRead older = readRideLog(asVersionOne(encodeRideLog(log)));
        EXPECT_FALSE(older.problem);
        EXPECT_TRUE(sameRide(older.log, log)) << "a version 1 log, without checksums, reads the same";
    }
}

Keys keysOnEveryFrame(std::int32_t frame) {
    // Every frame changes some key; space goes down on every third frame,
    // twice in a row now and then (pressed again between two frames).
    Keys keys{};
    // Up alternates with every frame, which alone guarantees a change in each one.
    keys[key::up] = frame % 2;
    // One of five neighbouring key codes is down at a time, so each frame after the first also
    // releases one key and presses another.
    keys[key::a + frame % 5] = 1;
    // The second condition makes the double presses: frame 98 is no multiple of 3 but 98 % 97 is
    // 1, so space is down in both 98 and 99.
    keys[key::space] = frame % 3 == 0 || frame % 97 == 1;
    keys[key::leftShift] = (frame / 7) % 2;
    return keys;
}

Keys spacePressedAt(std::int32_t frame) {
    Keys keys{};
    // Two neighbouring frames and a lone one, so that the wheel switches, switches straight back,
    // and later switches for good.
    keys[key::space] = frame == 10 || frame == 11 || frame == 500;
    keys[key::up] = frame >= 5 && frame < 900;
    return keys;
}

std::string reloadsOf(std::int32_t frame) {
    // Unchanged at 1000, changed at 2000, unchanged at 3000, back at 4000,
    // and an empty level at 5000.
    switch (frame / 1000) {
        case 0: case 1: return levelA;
        case 2: case 3: return levelB;
        // This level was logged before, at frame 0, yet is expected in the log again at 4000: an
        // offer is compared with the level logged last, not with all earlier ones.
        case 4: return levelA;
        default: return emptyLevel;
    }
}

// The last list holds the frames at which a level must be logged; it has to be kept in step with
// the ride's length and the level function. 5300 frames are enough to pass the reload at 5000,
// while 2500 frames see only the change at 2000. The empty ride offers no level at all, so its
// list is empty.
std::vector<RideScript> scripts() {
    const auto alwaysA = [](std::int32_t) { return levelA; };
    return {
        {"NoReload", 700, spacePressedAt, alwaysA, {0}},
        {"ReloadsOfChangedAndUnchangedLevels", 5300, noKeys, reloadsOf, {0, 2000, 4000, 5000}},
        {"KeyChangesOnEveryFrame", 2500, keysOnEveryFrame, reloadsOf, {0, 2000}},
        {"PartialLastEntry", 2500, keysOnEveryFrame, reloadsOf, {0, 2000}, 3},
        {"EmptyRide", 0, noKeys, alwaysA, {}},
    };
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Rides, RoundTrip, ::testing::ValuesIn(scripts()),
                         [](const ::testing::TestParamInfo<RideScript>& info) { return info.param.name; });

TEST(RideLogWriter, WritesWholeEntriesOnlyWhenFlushed) {
    TempDir dir;
    RideLogWriter writer;
    ASSERT_TRUE(openRideLog(writer, dir.file("r.ride"), {}));
    // Measured straight after opening, as the baseline that shows later entries staying in memory
    // until the flush.
    const std::size_t headerSize = testfiles::readFileBytes(dir.file("r.ride")).size();
    EXPECT_TRUE(logLevel(writer, 0, levelA));
    EXPECT_FALSE(logLevel(writer, 1000, levelA)) << "an unchanged level is not logged again";
    logKeys(writer, 0, spacePressedAt(10));
    EXPECT_EQ(testfiles::readFileBytes(dir.file("r.ride")).size(), headerSize) << "nothing before the flush";
    flushRideLog(writer);
    // Reads the file while the writer still has it open, so the flush must have brought whole
    // entries to the file itself, without help from the close.
    const RideLogRead read = readRideLogFile(dir.file("r.ride"));
    EXPECT_FALSE(read.problem);
    EXPECT_EQ(read.log.levels.size(), 1u);
    EXPECT_EQ(read.log.keyChanges.size(), 2u);  // space and up
    EXPECT_TRUE(closeRideLog(writer));
}

TEST(RideLogWriter, ReplacesAStaleLogOfTheSameName) {
    TempDir dir;
    // Made longer than the new log on purpose: if opening did not truncate the file, the leftover
    // bytes would follow the end entry and be reported as a problem.
    testfiles::writeFileBytes(dir.file("r.ride"), std::string(5000, 'x'));
    RideLogWriter writer;
    ASSERT_TRUE(openRideLog(writer, dir.file("r.ride"), {}));
    logEnd(writer, 0, RideEnd::WindowClosed);
    ASSERT_TRUE(closeRideLog(writer));
    const RideLogRead read = readRideLogFile(dir.file("r.ride"));
    EXPECT_FALSE(read.problem);
    EXPECT_TRUE(read.log.end);
}

// ---- damaged logs ----

using namespace ridelogbytes;

// Uses levelA, which is defined above in the same file and therefore initialised first. There is
// no checksum in this size, and the offsets below count on that.
const std::string levelAt0 = levelEntry(0, levelA);  // 5 + 4 + 28 bytes

struct DamageCase {
    std::string name;
    std::string bytes;
    // A part of the expected message, not the whole of it.
    std::string problem;  // empty: none
    // Counted from the start of the log, and not checked when no problem is expected.
    std::uint64_t offset;
    std::size_t levelsKept;
    std::size_t keyChangesKept;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

// Offsets name the offending field where there is one: +1 from an entry's start is its length, +5
// its payload, +9 a level's triangle count or a key code. Entries that are wrong as a whole are
// named at their type byte. One key change takes 7 bytes, so an entry with one is 12 bytes long
// and an entry with two is 19; an end entry is 10.
std::vector<DamageCase> damageCases() {
    const std::uint64_t afterLevel = headBytes + levelAt0.size();
    return {
        {"Empty", "", "too short for a ride log", 0, 0, 0},
        {"WrongMagic", "SKRVRIDX" + int32(1) + entry('H', std::string(16, '\0')), "wrong magic", 0, 0, 0},
        {"FutureVersion", head(3) + levelAt0, "format version 3 is newer", 8, 0, 0},
        {"UnknownEntryType", head() + levelAt0 + entry('Z', "abc"), "unknown entry type 90", afterLevel, 1, 0},
        {"EntryRunningPastTheFile", head() + levelAt0 + 'K' + int32(0x7ffffff0) + keyChange(1, 32, 1),
         "runs past the end of the file", afterLevel + 1, 1, 0},
        {"LevelCountAbove5000", head() + 'L' + int32(8 + 24 * 6000) + int32(0) + int32(6000),
         "level count 6000 above 5000", headBytes + 9, 0, 0},
        {"NegativeLevelCount", head() + entry('L', int32(0) + int32(-3)), "level count -3 is negative",
         headBytes + 9, 0, 0},
        {"LevelCountBeyondItsEntry", head() + entry('L', int32(0) + int32(2) + std::string(24, '\0')),
         "for 2 triangles", headBytes + 1, 0, 0},
        {"FirstLevelNotFromFrameZero", head() + entry('L', int32(5) + levelA), "first level must be from frame 0",
         headBytes + 5, 0, 0},
        {"LevelFramesOutOfOrder", head() + levelAt0 + entry('L', int32(2000) + levelB) + entry('L', int32(1000) + levelA),
         "level from frame 1000 out of order", afterLevel + 5 + 4 + levelB.size() + 5, 2, 0},
        {"KeyFramesOutOfOrder",
         head() + levelAt0 + entry('K', keyChange(5, 32, 1) + keyChange(6, 32, 0)) + entry('K', keyChange(4, 273, 1)),
         "key change at frame 4 out of order (after frame 6)", afterLevel + 5 + 14 + 5, 1, 2},
        {"KeyCodeOutOfRange", head() + levelAt0 + entry('K', keyChange(5, 400, 1)), "key code 400 out of range",
         afterLevel + 5 + 4, 1, 0},
        {"EntryBeforeTheHeader", std::string(rideLogMagic, 8) + int32(1) + levelAt0, "before the header", 12, 0, 0},
        {"EntryAfterTheEnd", head() + levelAt0 + entry('E', endOf(10)) + entry('K', keyChange(5, 32, 1)),
         "after the end of the ride", afterLevel + 10, 1, 0},
        {"EndBeforeItsLastKey", head() + levelAt0 + entry('K', keyChange(50, 32, 1)) + entry('E', endOf(10)),
         "the log reaches frame 50", afterLevel + 12 + 5, 1, 1},
        {"UnknownWayToEnd", head() + levelAt0 + entry('E', endOf(10, 9)), "unknown way for a ride to end",
         afterLevel + 5 + 4, 1, 0},
        // A killed game's last entry, cut anywhere, is dropped without a word.
        {"PartialLastLevel", head() + levelAt0 + levelAt0.substr(0, 20), "", 0, 1, 0},
        {"PartialEntryHead", head() + levelAt0 + std::string("K\x07\0", 3), "", 0, 1, 0},
    };
}

class DamagedLog : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedLog, SaysWhatAndWhereAndKeepsWhatCameBefore) {
    const DamageCase& c = GetParam();
    const RideLogRead read = readRideLog(c.bytes);
    if (c.problem.empty()) {
        EXPECT_FALSE(read.problem) << describeRideLogProblem(*read.problem);
    } else {
        // Must stop the test here, since the next lines dereference the problem.
        ASSERT_TRUE(read.problem);
        EXPECT_NE(read.problem->what.find(c.problem), std::string::npos) << read.problem->what;
        EXPECT_EQ(read.problem->offset, c.offset) << read.problem->what;
    }
    // Checked for damaged and undamaged logs alike: entries read before the problem must survive
    // it.
    EXPECT_EQ(read.log.levels.size(), c.levelsKept);
    EXPECT_EQ(read.log.keyChanges.size(), c.keyChangesKept);
}

INSTANTIATE_TEST_SUITE_P(Logs, DamagedLog, ::testing::ValuesIn(damageCases()),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

TEST(RideLogAgainstRecording, LongerOrShorterLogsAreNamedAtTheirEnd) {
    const std::string ended = head() + levelAt0 + entry('K', keyChange(5, 32, 1)) + entry('E', endOf(10));
    // The key entry before the end takes 12 bytes, a 5-byte head and one 7-byte change, so this is
    // where the end entry starts.
    const std::uint64_t endAt = headBytes + levelAt0.size() + 12;
    const RideLogRead read = readRideLog(ended);
    ASSERT_FALSE(read.problem);
    EXPECT_FALSE(compareWithRecording(read, 10));
    const auto longer = compareWithRecording(read, 8);
    ASSERT_TRUE(longer);
    EXPECT_NE(longer->what.find("log of 10 frames is longer than its recording of 8 records"), std::string::npos);
    EXPECT_EQ(longer->offset, endAt);
    const auto shorter = compareWithRecording(read, 12);
    ASSERT_TRUE(shorter);
    EXPECT_NE(shorter->what.find("shorter"), std::string::npos);

    // Without an end (a killed game) only entries past the recording count.
    const RideLogRead killed = readRideLog(head() + levelAt0 + entry('K', keyChange(5, 32, 1)));
    // A key change at frame 5 needs records 0 to 5, so six records are just enough and five are
    // one too few.
    EXPECT_FALSE(compareWithRecording(killed, 6));
    const auto past = compareWithRecording(killed, 5);
    ASSERT_TRUE(past);
    EXPECT_NE(past->what.find("reaches frame 5"), std::string::npos);
}

// A path that cannot be read as a file gives opened as false and no problem, which lets a caller
// tell a missing log from a damaged one.
TEST(RideLogFile, NoFileOrADirectoryIsNoLog) {
    TempDir dir;
    for (const std::string& path : {dir.file("none.ride"), dir.path()}) {
        const RideLogRead read = readRideLogFile(path);
        EXPECT_FALSE(read.opened) << path;
        EXPECT_FALSE(read.problem) << path;
    }
}

TEST(RideLogFile, OneLargerThanAnyRideWritesIsRefusedUnread) {
    TempDir dir;
    const std::string path = dir.file("huge.ride");
    {
        // The temporary stream closes at the end of this statement, so the head is in the file
        // before truncate extends it.
        std::ofstream(path, std::ios::binary) << head();
    }
    // Sparse: the size is what counts, the disk holds almost nothing.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(maxRideLogBytes) + 1), 0);
    // The file begins with a valid head and is a single byte over the limit, so its size is the
    // reason for the refusal.
    const RideLogRead read = readRideLogFile(path);
    EXPECT_TRUE(read.opened);
    ASSERT_TRUE(read.problem);
    EXPECT_EQ(read.problem->offset, 0u);
    EXPECT_NE(read.problem->what.find("larger than 256 MiB"), std::string::npos) << read.problem->what;
    EXPECT_TRUE(read.log.levels.empty());
}

}  // namespace
