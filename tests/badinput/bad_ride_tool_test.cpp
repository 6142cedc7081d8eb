// skorva-ride on damaged ride logs and recordings that are not what they
// should be: every command ends within a time limit and in bounded memory
// with one line that names the file, the byte offset and what is wrong, and
// status 1; a log cut short inside its last entry (a killed game's) is read
// as far as it goes. Nothing is written when a command refuses.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "level/level_format.h"
#include "tests/badinput/limited_run.h"
#include "tests/ridetool/ride_fixture.h"
#include "tests/support/e2e.h"

namespace {

constexpr std::int32_t rideFrames = 300;

// The offset of the first entry of type `type` in a log's bytes.
std::size_t entryAt(const std::string& log, char type) {
    for (std::size_t pos = 12; pos + 5 <= log.size();) {
        if (log[pos] == type) return pos;
        pos += 5 + static_cast<std::uint32_t>(decodeInt32LE(reinterpret_cast<const unsigned char*>(log.data()) + pos + 1)) + 4;
    }
    ADD_FAILURE() << "no entry of type " << type;
    return 0;
}

void putInt32(std::string& bytes, std::size_t at, std::int32_t value) {
    std::string encoded;
    appendInt32LE(encoded, value);
    bytes.replace(at, 4, encoded);
}

// The entry at `at` given its CRC-32 again after an edit, so that what the
// reader finds wrong is the edit itself.
void reseal(std::string& log, std::size_t at) {
    const std::size_t length = static_cast<std::uint32_t>(decodeInt32LE(reinterpret_cast<const unsigned char*>(log.data()) + at + 1));
    putInt32(log, at + 5 + length, static_cast<std::int32_t>(rideLogEntryChecksum(log, at)));
}

struct Files {
    std::string recording;
    std::string log;
};

struct BadRideCase {
    const char* name;
    // Changes the ride's files in place; dir holds ride.rec and ride.rec.ride.
    std::function<void(const e2e::TempDir& dir, Files& files)> damage;
    int status;
    std::string says;  // part of the one line on stderr; "" for status 0
};

std::vector<BadRideCase> badRideCases() {
    auto linkLog = [](const char* target) {
        return [target](const e2e::TempDir& dir, Files&) {
            ::unlink(dir.file("ride.rec.ride").c_str());
            ASSERT_EQ(::symlink(target, dir.file("ride.rec.ride").c_str()), 0);
        };
    };
    return {
        {"WrongMagic", [](const e2e::TempDir&, Files& f) { f.log[0] = 'X'; }, 1, "ride.rec.ride: byte 0: not a ride log (wrong magic number)"},
        {"VersionFromTheFuture", [](const e2e::TempDir&, Files& f) { putInt32(f.log, 8, 7); }, 1,
         "ride.rec.ride: byte 8: format version 7 is newer than this program's (2)"},
        {"EntryRunsPastTheFile", [](const e2e::TempDir&, Files& f) { putInt32(f.log, entryAt(f.log, 'K') + 1, 0x7ffffff0); }, 1,
         "runs past the end of the file"},
        {"LevelCountAbove5000", [](const e2e::TempDir&, Files& f) { putInt32(f.log, entryAt(f.log, 'L') + 9, 5001); }, 1,
         "level count 5001 above 5000"},
        {"LevelCountNegative", [](const e2e::TempDir&, Files& f) { putInt32(f.log, entryAt(f.log, 'L') + 9, -3); }, 1,
         "level count -3 is negative"},
        {"KeyFramesOutOfOrder",
         // The first batch's Up at frame 20 moved past the next batch's Space at 150.
         [](const e2e::TempDir&, Files& f) {
             putInt32(f.log, entryAt(f.log, 'K') + 5, 250);
             reseal(f.log, entryAt(f.log, 'K'));
         },
         1, "key change at frame 150 out of order (after frame 250)"},
        // Any flipped bit is named with the entry's offset, whatever it hits.
        {"ABitFlippedInAKeyChange",
         [](const e2e::TempDir&, Files& f) { f.log[entryAt(f.log, 'K') + 9] ^= 0x10; }, 1,
         ": the key entry is damaged (its CRC-32 does not match)"},
        {"ABitFlippedInALevel",
         [](const e2e::TempDir&, Files& f) { f.log[entryAt(f.log, 'L') + 20] ^= 0x01; }, 1,
         ": the level entry is damaged (its CRC-32 does not match)"},
        {"ABitFlippedInTheEnd",
         [](const e2e::TempDir&, Files& f) { f.log[entryAt(f.log, 'E') + 5] ^= 0x04; }, 1,
         ": the end entry is damaged (its CRC-32 does not match)"},
        {"LogLongerThanItsRecording", [](const e2e::TempDir&, Files& f) { f.recording.resize(200 * 64); }, 1,
         "the log of 300 frames is longer than its recording of 200 records"},
        {"LogShorterThanItsRecording", [](const e2e::TempDir&, Files& f) { f.recording += f.recording.substr(0, 64 * 10); }, 1,
         "the log of 300 frames is shorter than its recording of 310 records"},
        {"PartialRecordAtTheEnd", [](const e2e::TempDir&, Files& f) { f.recording += std::string(20, '\1'); }, 1,
         "ride.rec: the last 20 bytes are not a whole record"},
        {"GarbageAfterTheHeader", [](const e2e::TempDir&, Files& f) { f.log.replace(entryAt(f.log, 'L'), 1, "\x99"); }, 1,
         "unknown entry type 153"},
        {"EmptyLog", [](const e2e::TempDir&, Files& f) { f.log.clear(); }, 1, "byte 0: too short for a ride log (0 bytes)"},
        // A killed game leaves at most a partial last entry: read as far as it goes.
        {"KilledInsideTheLastEntry", [](const e2e::TempDir&, Files& f) { f.log.resize(f.log.size() - 3); }, 0, ""},
        {"NoLog", [](const e2e::TempDir& dir, Files&) { ::unlink(dir.file("ride.rec.ride").c_str()); }, 1,
         "ride.rec has no ride log (" },
        {"LogIsADirectory",
         [](const e2e::TempDir& dir, Files&) {
             ::unlink(dir.file("ride.rec.ride").c_str());
             ASSERT_EQ(::mkdir(dir.file("ride.rec.ride").c_str(), 0755), 0);
         },
         1, "it is a directory"},
        {"LogIsAFifoWithoutWriter",
         [](const e2e::TempDir& dir, Files&) {
             ::unlink(dir.file("ride.rec.ride").c_str());
             ASSERT_EQ(::mkfifo(dir.file("ride.rec.ride").c_str(), 0600), 0);
         },
         1, "it is a FIFO"},
        {"LogIsEndless", linkLog("/dev/zero"), 1, "it is a device"},
        {"LogLargerThanAnyRide",
         [](const e2e::TempDir& dir, Files&) {
             ASSERT_EQ(::truncate(dir.file("ride.rec.ride").c_str(), off_t{1} << 30), 0);
         },
         1, "larger than 256 MiB"},
        {"RecordingIsEndless",
         [](const e2e::TempDir& dir, Files&) {
             ::unlink(dir.file("ride.rec").c_str());
             ASSERT_EQ(::symlink("/dev/zero", dir.file("ride.rec").c_str()), 0);
         },
         1, "is a device, not a recording"},
        {"RecordingIsADirectory",
         [](const e2e::TempDir& dir, Files&) {
             ::unlink(dir.file("ride.rec").c_str());
             ASSERT_EQ(::mkdir(dir.file("ride.rec").c_str(), 0755), 0);
         },
         1, "is a directory, not a recording"},
    };
}

struct CommandCase {
    const char* name;
    std::vector<std::string> args;  // after the recording
};

const CommandCase commands[] = {
    {"info", {}},
    {"check", {}},
    {"level", {"--frame", "5", "-o", "out.lev"}},
    {"rerun", {"--level", "0.lev", "-o", "out.rec"}},
};

constexpr badinput::Limits limits{10, 512};

TEST(BadRideLog, EveryCommandNamesWhatIsWrongAndWhereInOneLine) {
    for (const BadRideCase& c : badRideCases()) {
        e2e::TempDir dir;
        ridefixture::RidePlan plan;
        plan.frames = rideFrames;
        const std::string ride = ridefixture::writeRide(dir, plan);
        ASSERT_FALSE(ride.empty());
        Files files{e2e::readFileBytes(ride), e2e::readFileBytes(rideLogPathFor(ride))};
        const Files whole = files;
        c.damage(dir, files);
        if (files.recording != whole.recording) e2e::writeFileBytes(ride, files.recording);
        if (files.log != whole.log) e2e::writeFileBytes(rideLogPathFor(ride), files.log);

        for (const CommandCase& command : commands) {
            SCOPED_TRACE(std::string(c.name) + ", " + command.name);
            std::vector<std::string> args{command.name, "ride.rec"};
            args.insert(args.end(), command.args.begin(), command.args.end());
            const e2e::RunResult result = badinput::runLimited("skorva-ride", args, dir.path(), limits);
            ASSERT_TRUE(result.exit.exited) << "skorva-ride did not end";
            EXPECT_EQ(result.exit.status, c.status) << result.err;
            if (c.status != 0) {
                EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
                EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
                EXPECT_FALSE(e2e::fileExists(dir.file("out.lev")) || e2e::fileExists(dir.file("out.rec")));
            }
        }
    }
}

// Outputs whose names are taken by a FIFO, or a link to a device, stay what
// they are: renaming over them would replace them with a file (as root even
// /dev/null). trimbo's cut is still written when its log's name is taken.
TEST(BadRideOutput, NamesTakenByWhatIsNoFileAreNeverReplaced) {
    e2e::TempDir dir;
    ridefixture::RidePlan plan;
    plan.frames = rideFrames;
    const std::string ride = ridefixture::writeRide(dir, plan);
    ASSERT_FALSE(ride.empty());
    ASSERT_EQ(::mkfifo(dir.file("fifo.rec").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/null", dir.file("null.rec.ride").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.file("ride.rec.cut.ride").c_str(), 0600), 0);
    const auto isFifo = [&dir](const char* name) {
        struct stat info {};
        return ::stat(dir.file(name).c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
    };
    const struct {
        std::vector<std::string> args;
        std::string says;
    } refused[] = {
        {{"rerun", "ride.rec", "--level", "0.lev", "-o", "fifo.rec"}, "cannot replace \"fifo.rec\": it is a FIFO, not a file"},
        {{"rerun", "ride.rec", "--level", "0.lev", "-o", "null.rec"}, "cannot replace \"null.rec.ride\": it is a device, not a file"},
        {{"level", "ride.rec", "-o", "fifo.rec"}, "cannot replace \"fifo.rec\": it is a FIFO, not a file"},
    };
    for (const auto& r : refused) {
        const e2e::RunResult result = badinput::runLimited("skorva-ride", r.args, dir.path(), limits);
        EXPECT_EQ(result.exit.status, 1) << r.args[0] << ": " << result.err;
        EXPECT_NE(result.err.find(r.says), std::string::npos) << result.err;
    }
    const e2e::RunResult cut = badinput::runLimited("trimbo", {"ride.rec", "10", "20"}, dir.path(), limits);
    EXPECT_EQ(cut.exit.status, 0) << cut.err;
    EXPECT_NE(cut.err.find("not carried (cannot replace \"ride.rec.cut.ride\": it is a FIFO, not a file)"), std::string::npos)
        << cut.err;
    EXPECT_TRUE(e2e::fileExists(dir.file("ride.rec.cut")));
    EXPECT_TRUE(isFifo("fifo.rec") && isFifo("ride.rec.cut.ride"));
    struct stat null {};
    EXPECT_TRUE(::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode));
    for (const std::string& name : dir.filesEndingWith(""))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << "left behind: " << name;
}

// A log that lost its tail (its end entry with it) is cut short: info says
// so and up to which frame it holds, and level refuses a frame past that,
// where a reload may have brought another level in.
TEST(BadRideLog, ALogCutShortSaysUpToWhichFrameItHolds) {
    e2e::TempDir dir;
    ridefixture::RidePlan plan;
    plan.frames = 1500;
    plan.levels = {ridefixture::wideFloor(), ridefixture::floorWithWedge()};
    const std::string ride = ridefixture::writeRide(dir, plan);
    ASSERT_FALSE(ride.empty());
    const std::string whole = e2e::readFileBytes(rideLogPathFor(ride));
    // Cut inside the entry of the level that came in at frame 1000.
    const std::size_t firstLevel = entryAt(whole, 'L');
    const std::size_t secondLevel = entryAt(whole.substr(0, firstLevel) + 'X' + whole.substr(firstLevel + 1), 'L');
    ASSERT_GT(secondLevel, firstLevel);
    e2e::writeFileBytes(rideLogPathFor(ride), whole.substr(0, secondLevel + 10));
    const e2e::RunResult info = badinput::runLimited("skorva-ride", {"info", "ride.rec"}, dir.path(), limits);
    EXPECT_EQ(info.exit.status, 0) << info.err;
    EXPECT_NE(info.out.find("the log is cut short (it has no end entry): it holds the ride up to frame "), std::string::npos)
        << info.out;
    EXPECT_EQ(info.out.find("agree"), std::string::npos) << info.out;
    const e2e::RunResult level =
        badinput::runLimited("skorva-ride", {"level", "ride.rec", "--frame", "1400", "-o", "out.lev"}, dir.path(), limits);
    EXPECT_EQ(level.exit.status, 1) << level.err;
    EXPECT_NE(level.err.find("ride.rec.ride is cut short (it has no end entry): it holds the ride up to frame "),
              std::string::npos)
        << level.err;
    EXPECT_FALSE(e2e::fileExists(dir.file("out.lev")));
}

// rerun rides only a built level: a recording, a drawing or a text source
// given as --level is named as what it is, as skorva-level check tells kinds.
TEST(BadRideRerunLevel, WhatIsNoBuiltLevelIsRefusedWithItsKind) {
    e2e::TempDir dir;
    ridefixture::RidePlan plan;
    plan.frames = rideFrames;
    ASSERT_FALSE(ridefixture::writeRide(dir, plan).empty());
    e2e::writeFileBytes(dir.file("drawing"), "<svg xmlns='http://www.w3.org/2000/svg'><rect width='9' height='9'/></svg>\n");
    e2e::writeFileBytes(dir.file("course.txt"), "tri 0 0 10 0 0 10\n");
    const struct {
        const char* level;
        std::string says;
    } cases[] = {
        {"ride.rec", "ride.rec: is a recording, not a built level"},
        {"drawing", "drawing: is an SVG drawing, not a built level"},
        {"course.txt", "course.txt: is a text source, not a built level"},
    };
    for (const auto& c : cases) {
        const e2e::RunResult r =
            badinput::runLimited("skorva-ride", {"rerun", "ride.rec", "--level", c.level, "-o", "out.rec"}, dir.path(), limits);
        EXPECT_EQ(r.exit.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(e2e::fileExists(dir.file("out.rec")));
    }
}

// trimbo reads a log whole to carry it; one larger than any ride writes is
// refused unread, in trimbo's own small memory limit, and the cut is written.
TEST(BadRideLogForTrimbo, AHugeLogIsNotCarriedAndTheCutIsWritten) {
    e2e::TempDir dir;
    ridefixture::RidePlan plan;
    plan.frames = rideFrames;
    const std::string ride = ridefixture::writeRide(dir, plan);
    ASSERT_EQ(::truncate(rideLogPathFor(ride).c_str(), off_t{1} << 30), 0);
    const e2e::RunResult cut = badinput::runLimited("trimbo", {"ride.rec", "10", "20"}, dir.path(), {10, 64});
    EXPECT_EQ(cut.exit.status, 0) << cut.err;
    EXPECT_NE(cut.err.find("the ride log was not carried (\"ride.rec.ride\" is larger than trimbo carries"),
              std::string::npos)
        << cut.err;
    EXPECT_EQ(e2e::readFileBytes(dir.file("ride.rec.cut")).size(), std::size_t{(rideFrames - 11) * 64});
}

}  // namespace
