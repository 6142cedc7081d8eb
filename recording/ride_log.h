#pragma once
// Ride logs: what a recording lacks, kept beside it as <recording>.ride. A
// recording holds positions only; its log holds the levels the ride was
// ridden on (each from the frame it came into use), the key states the
// controls saw (as changes), and how many frames the ride had and how it
// ended. With it a replay draws the ground the rider saw and a ride can be
// run again exactly.
//
// File: an 8-byte magic "SKRVRIDE", a little-endian uint32 format version,
// then whole entries, each a type byte, a little-endian uint32 payload length,
// the payload and (from version 2) a little-endian uint32 CRC-32 of the three. The first entry is the header; levels, key changes and
// cuts each come in frame order (the game writes them as the ride makes them,
// encodeRideLog kind by kind). A writer appends only whole entries, so a file
// cut short by a killed game ends in at most one partial entry, which readers
// ignore.
//
//   'H' header   four texts (uint32 length + bytes): program version, level
//                path, start date "MM/DD/YY", start time "hh:mm:ss"; a ride
//                raced against a ghost has two more: the ghost's recording
//                and the hash of the course it was ridden on
//   'L' level    int32 first frame, then a level file's bytes as the game
//                used them: int32 count (0..5000), 24 bytes per triangle,
//                then the goal block when the level has one (level/goal_format.h)
//   'K' keys     changes, 7 bytes each: int32 frame, uint16 key code, uint8
//                1 (down) or 0 (up)
//   'C' cut      int32 frame (first frame after the cut), int32 frames removed
//   'F' finish   the timing of a ride on a course: int32 frame of the
//                finish (-1: not finished), uint8 gates passed, uint8 gates
//                of the course, uint8 flags (RideFinish); at most one, written
//                at the finish or, for a ride that did not finish, at its end
//   'E' end      int32 frame count, uint8 how the ride ended (RideEnd)
//
// No SDL here: the game, the tools and the tests all read and write logs.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "physics/keys.h"

constexpr char rideLogMagic[8] = {'S', 'K', 'R', 'V', 'R', 'I', 'D', 'E'};
// Version 2 follows each entry with zlib's CRC-32 of its type, length and
// payload; version 1 logs, without it, are still read.
constexpr std::uint32_t rideLogVersion = 2;
constexpr const char* rideLogSuffix = ".ride";
// Far more than a day's ride writes (a level entry is at most 120 kB and the
// game logs one only when a reload changes the level): a larger file is no
// log of ours, and is refused before anything of it is read.
constexpr std::size_t maxRideLogBytes = std::size_t{256} << 20;

// The CRC-32 a version 2 log stores after the entry that starts at entryAt
// of bytes (whose head must be there), for tools and tests that edit entries.
std::uint32_t rideLogEntryChecksum(const std::string& bytes, std::size_t entryAt);

// recordingPath + ".ride".
std::string rideLogPathFor(const std::string& recordingPath);

// How a ride ended. The values are stored in the file.
enum class RideEnd : std::uint8_t {
    WindowClosed = 1,
    Escape = 2,
    Signal = 3,   // SIGTERM or SIGINT
    Restart = 4,  // Backspace: a new ride began at once
    KeysRanOut = 5,  // a ride run again from a log reached the end of its keys
    Finished = 6,    // a best ride: kept up to the frame of its finish
};
// "window closed", "Esc", "signal", "restart", "keys ran out"; "unknown" for
// a value no writer makes.
std::string describeRideEnd(RideEnd how);

struct RideLogHeader {
    std::uint32_t formatVersion = rideLogVersion;
    std::string programVersion;
    std::string levelPath;  // the level file the ride re-read ("0.lev" or --level)
    std::string startDate;  // local, "MM/DD/YY"
    std::string startTime;  // local, "hh:mm:ss"
    // The ride raced as a ghost, for information: its recording as given and
    // courseKey of its course, the name the course's best goes by. Both
    // empty without a ghost.
    std::string ghostRide;
    std::string ghostLevelHash;
};

// A level that came into use at firstFrame and stayed until the next one.
struct RideLevel {
    std::int32_t firstFrame = 0;
    // A level file's bytes: int32 count (0..5000), then 24 bytes per triangle,
    // exactly the triangles the game used (after the 5000 cap; a negative
    // count is logged as 0, which behaves the same).
    std::string levelFile;
    std::int32_t triangleCount() const;
};

// The controls of frame `frame` saw key `code` go down or up compared with
// the frame before (the first frame compares with no key down).
struct RideKeyChange {
    std::int32_t frame = 0;
    std::uint16_t code = 0;  // SDL 1.2 key code, below key::stateArraySize
    bool down = false;
};

// A cut: `removed` frames of the original ride were taken out before frame
// `frame` of the cut ride (so the cut ride's frame `frame` was the original's
// frame + removed, counting earlier cuts in).
struct RideCut {
    std::int32_t frame = 0;
    std::int32_t removed = 0;
};

// How a ride on a course was timed. A ride on a level without a finish has
// no such entry.
struct RideFinish {
    std::int32_t frame = -1;  // the frame of the finish (its time: frame + 1 frames), -1 when not finished
    std::uint8_t gatesPassed = 0;
    std::uint8_t gateCount = 0;
    bool assisted = false;      // a nudge key or gravity off was used before the finish
    bool endedByReload = false;  // a reload changed the level: the ride went on untimed
    bool cut = false;            // trimbo cut frames out: the cut ride is not timed
    bool finished() const { return frame >= 0 && !endedByReload && !cut; }
};
enum RideFinishFlag : std::uint8_t { finishAssisted = 1, finishEndedByReload = 2, finishCut = 4 };

struct RideLogEnd {
    std::int32_t frameCount = 0;
    RideEnd how = RideEnd::WindowClosed;
};

// Where the drive wheel changes: from frame `from` on (up to the next span)
// the controls see space in every frame below `heldUntil`; togglesBefore
// counts the frames before `from` that saw it.
struct RideDriveSpan {
    std::int32_t from = 0;
    std::int32_t heldUntil = 0;
    std::int64_t togglesBefore = 0;
};

struct RideLog {
    RideLogHeader header;
    std::vector<RideLevel> levels;          // firstFrame strictly increasing, the first 0
    std::vector<RideKeyChange> keyChanges;  // frame never decreasing
    std::vector<RideCut> cuts;              // frame never decreasing
    std::optional<RideFinish> finish;       // a ride on a course
    std::optional<RideLogEnd> end;          // missing: the game was killed
    // Derived from keyChanges by indexRideLog (the reader calls it).
    std::vector<RideDriveSpan> driveSpans;
};

// Fills log.driveSpans from log.keyChanges. Call after changing keyChanges.
void indexRideLog(RideLog& log);

// The level in use at frame (the last one whose firstFrame <= frame), or null
// when the log holds none. O(log n).
const RideLevel* levelAt(const RideLog& log, std::int32_t frame);
// The wheel (1 or 2) that drove while frame was stepped and drawn: 1 toggled
// once for every earlier frame whose controls saw space. O(log n).
std::int32_t driveWheelAt(const RideLog& log, std::int32_t frame);

// The key state the controls saw, frame by frame: ask for frames in
// increasing order and each answer costs only the changes passed over.
struct RideKeyCursor {
    Keys keys{};
    std::size_t nextChange = 0;
};
const Keys& keysAtFrame(const RideLog& log, RideKeyCursor& cursor, std::int32_t frame);

// What is wrong with a log, and where.
struct RideLogProblem {
    std::string what;         // e.g. "level count 6000 above 5000"
    std::uint64_t offset = 0;  // byte offset in the log file
};
// "byte 123: what", the form every message about a damaged log uses.
std::string describeRideLogProblem(const RideLogProblem& problem);

struct RideLogRead {
    bool opened = false;  // false: no file (or it cannot be read); log is empty
    RideLog log;          // everything read before the problem, indexed
    std::optional<RideLogProblem> problem;
    // Byte offset of the end entry (or of the end of what was read), for
    // problems found by comparing with the recording.
    std::uint64_t endOffset = 0;
    // The highest frame an entry names: all a log without its end entry (cut
    // short) tells for sure covers the frames up to this one.
    std::int32_t lastFrame = 0;
};

// Reads a whole log. Stops at the first problem and keeps what came before;
// a partial last entry (one a killed writer left) is dropped silently.
RideLogRead readRideLog(const std::string& bytes);
// A log larger than maxRideLogBytes is not read: it comes back opened, empty,
// with that as its problem at byte 0.
RideLogRead readRideLogFile(const std::string& path);

// A log that disagrees with its recording of recordCount records: an end
// whose frame count differs, or entries at frames past the recording.
std::optional<RideLogProblem> compareWithRecording(const RideLogRead& read, std::int64_t recordCount);

// The whole file for a log: header, levels, keys, cuts and end, entries in
// frame order. For tools that write a log in one go (to a temporary file,
// then renamed).
std::string encodeRideLog(const RideLog& log);

// The game's writer: entries are collected as the ride goes and written, in
// whole entries, when the recording flushes (flushRecorder calls
// flushRideLog), so a killed game leaves both files readable and consistent
// to within a second.
struct RideLogWriter {
    std::FILE* file = nullptr;
    std::string path;
    std::string pending;                     // whole entries not yet written
    std::vector<RideKeyChange> pendingKeys;  // the key changes of the open batch
    Keys lastKeys{};                         // what the last logged frame saw
    std::string lastLevelFile;               // the level in use
    bool anyLevel = false;
    bool writeFailed = false;
};

// Creates the log at path (a stale log of that name is replaced) and writes
// its magic, version and header at once. False when it cannot be created.
bool openRideLog(RideLogWriter& writer, const std::string& path, const RideLogHeader& header);
bool rideLogOpen(const RideLogWriter& writer);
// The level the frame uses; logged only when it differs from the one in use.
// True when it was logged.
bool logLevel(RideLogWriter& writer, std::int32_t frame, const std::string& levelFile);
// The keys the frame's controls see; the changes since the last frame are logged.
void logKeys(RideLogWriter& writer, std::int32_t frame, const Keys& keys);
void logCut(RideLogWriter& writer, std::int32_t frame, std::int32_t removed);
// The timing of the ride; written with the next flush. Log it once.
void logFinish(RideLogWriter& writer, const RideFinish& finish);
// The ride ended after frameCount frames; written with the next flush.
void logEnd(RideLogWriter& writer, std::int32_t frameCount, RideEnd how);
void flushRideLog(RideLogWriter& writer);
// Writes what is pending and closes (closeRecorder calls it); false when any
// write failed. A log closed without logEnd reads as the log of a killed game.
bool closeRideLog(RideLogWriter& writer);
