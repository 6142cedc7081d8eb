#pragma once
// Recordings: a headerless sequence of 64-byte frame records, each the three
// body positions and the centre point as little-endian doubles (x then y).

#include <cstdint>
#include <cstdio>
#include <string>

#include "physics/sim_state.h"
#include "recording/frame_record.h"
#include "recording/ride_log.h"


// baseDir + "m" + date + "-" + time + ".rec", then every '/' becomes '-' and
// every ':' at index 2 or beyond becomes '-' (a drive letter's colon stays).
std::string makeRecordingPath(const std::string& baseDir, const std::string& date,
                              const std::string& time);
// The same from the local clock.
std::string makeRecordingPath(const std::string& baseDir);

// The directory part of the program's path: everything up to and including the
// last backslash, or "" when there is none. Forward slashes do not count.
std::string baseDirOf(const std::string& programPath);

// Record mode. Frames are collected and written out every framesPerFlush
// frames (about a second), so a killed game loses at most that much and the
// file only ever holds whole records.
struct Recorder {
    static constexpr int framesPerFlush = 60;

    std::FILE* file = nullptr;
    std::string path;
    FrameRecord pending[framesPerFlush];
    int pendingCount = 0;
    bool writeFailed = false;
    // The recording's ride log, when one is open: flushed right after the
    // records, so on disk it never runs ahead of them.
    RideLogWriter log;
};

// Creates a new recording at path, never replacing an existing file: when the
// name is taken, -2, -3, ... is put before ".rec". Returns false when no file
// could be created; recorder.path then names the path that was tried.
bool openRecorder(Recorder& recorder, const std::string& path);
void writeFrame(Recorder& recorder, const SimState& sim);
void flushRecorder(Recorder& recorder);
// Writes what is still pending and closes; false when any write failed.
bool closeRecorder(Recorder& recorder);

// Replay mode. A recording that is a regular file is read at the offsets of
// its records, so any record can be shown at once and nothing is loaded
// whole; its size is asked anew whenever the position moves, so a recording
// that grows or shrinks while it is replayed is followed. Anything else (a
// FIFO, a device) is read front to back.
struct Player {
    int fd = -1;
    bool seekable = false;        // a regular file: records are read at their offsets
    std::uint64_t nextByte = 0;   // where the next readFrame starts
    std::uint64_t shownRecord = 0;  // the record the last readFrame or showRecord read
    bool atEnd = false;           // a read or skip ran out of data before it had all its bytes
    bool readError = false;       // a read failed (a directory, a failing disk)
    bool stream = false;          // a FIFO or pipe: its writer may keep the next record back

    Player() = default;
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
};

bool openPlayer(Player& player, const std::string& path);
void closePlayer(Player& player);
// False, reading nothing, at end of file or after a read error. Otherwise
// reads the next record into pos[0..2] and centre; a short read keeps the
// bytes it got at the start of its field and leaves the rest unchanged, and
// the next call returns false. An unopened player reads nothing and never
// ends: it has no file in which to find an end. The game refuses a recording
// it cannot open before its first frame, so only a caller that never opened
// the player meets this.
bool readFrame(Player& player, SimState& sim);
// True while a FIFO's writer holds it open with less than a whole record in
// it: reading now would wait for the writer, and the frame loop must not.
// Never for a regular file or a device, nor once the writer has gone (the
// rest, and the end, can then be read at once).
bool recordWaiting(const Player& player);
// While f is held, passes over three records per frame (fewer when the
// next one is still waited for).
void fastForward(Player& player, const unsigned char* keys);

// The records of the recording as its file is now: whole ones, and whether a
// partial one follows them. A player that cannot seek reports none.
struct RecordCount {
    std::uint64_t whole = 0;
    bool partialLast = false;
    // Records that can be shown, the partial one included.
    std::uint64_t shown() const { return whole + (partialLast ? 1 : 0); }
};
RecordCount countRecords(const Player& player);

// Shows record index of a seekable recording: a whole record as it stands;
// the partial last record as a replay reaches it, its bytes over the record
// before it. An index past the end shows the last whole record. False on a
// read error (the replay ends there) or when there is no record to show.
bool showRecord(Player& player, SimState& sim, std::uint64_t index);
