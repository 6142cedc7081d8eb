#pragma once
// Recordings: a headerless sequence of 64-byte frame records, each the three
// body positions and the centre point as little-endian doubles (x then y).

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "physics/sim_state.h"
#include "recording/ride_log.h"

struct FrameRecord {
    Vec2 pos[3];
    Vec2 centre;
};
static_assert(sizeof(FrameRecord) == 64, "a frame record is 64 bytes on disk");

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

// Replay mode: a binary input stream read one record per frame.
struct Player {
    std::ifstream stream;
    // Bytes taken from the stream so far, read or passed over: the record a
    // frame shows is the one this pointed into before its read.
    std::int64_t bytesRead = 0;
};

bool openPlayer(Player& player, const std::string& path);
// False, reading nothing, at end of file or after a read error. Otherwise
// reads the next record into pos[0..2] and centre; a short read keeps the
// bytes it got at the start of its field and leaves the rest unchanged, and
// the next call returns false.
bool readFrame(Player& player, SimState& sim);
// While f is held, passes over three records per frame.
void fastForward(Player& player, const unsigned char* keys);
