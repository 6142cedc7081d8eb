#pragma once
// A ride on disk, as the ride tool reads it: the recording (headerless
// 64-byte records) and the ride log beside it. Nothing is trusted: only
// regular files are read, and the log no further than a size no game writes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "recording/recording.h"
#include "recording/ride_log.h"
#include "tools/level/ride_log_file.h"

namespace ridetool {

struct RideFiles {
    std::string recordingPath;
    std::uint64_t recordingBytes = 0;
    std::int64_t recordCount = 0;    // whole records
    std::uint64_t partialBytes = 0;  // after the last whole record
    leveltool::RideLogFile log;
};

// Looks at the recording and reads its log. Returns "" or, when the
// recording cannot be read, one line saying why (the log is then not read).
std::string openRide(const std::string& recordingPath, RideFiles& ride);

// "" when the log is there, whole and agrees with the recording; otherwise one
// line naming the file, the byte offset and what is wrong.
std::string logProblem(const RideFiles& ride);

// The frames of the ride that can be ridden again from the start: all of
// them, or those before its first cut.
std::int32_t framesBeforeCut(const RideFiles& ride);

// Reads a recording's records in order, a batch at a time.
class RecordReader {
public:
    RecordReader() = default;
    ~RecordReader();
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    // "" on success, else what is wrong.
    std::string open(const std::string& path);
    // False at the end of the whole records, or on a read error (error() says which).
    bool next(FrameRecord& record);
    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    std::vector<FrameRecord> batch_;
    std::size_t used_ = 0;
    std::size_t filled_ = 0;
    std::string error_;
};

}  // namespace ridetool
