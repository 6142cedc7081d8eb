/*
 * Finds out what a ride has on disk and reads its records. openRide comes first: it measures the
 * recording and has its log read into a RideFiles, which logProblem and framesBeforeCut then only
 * look at. It keeps no descriptor, so RecordReader opens the recording for itself. Problems are
 * passed back as text, and an empty string means there was none.
 */
#include "tools/ride/ride_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/level/ride_log_file.h"
#include "tools/console/files.h"

namespace ridetool {

namespace {

// At 64 bytes a record, one batch is 256 KiB.
constexpr std::size_t recordsPerBatch = 4096;

int openRegular(const std::string& path, struct stat& info, std::string& error) {
    return console::openForReading(path, "a recording", info, error);
}

}  // namespace

std::string openRide(const std::string& recordingPath, RideFiles& ride) {
    // Starting afresh keeps anything of an earlier ride out of the result, even when this one
    // cannot be opened.
    ride = RideFiles{};
    ride.recordingPath = recordingPath;
    struct stat info {};
    std::string error;
    const int fd = openRegular(recordingPath, info, error);
    if (fd < 0) return error;
    ::close(fd);
    ride.recordingBytes = static_cast<std::uint64_t>(info.st_size);
    // The division drops a partial record: 200 bytes make 3 records, and the 8 bytes left over are
    // counted in partialBytes.
    const std::uint64_t records = ride.recordingBytes / sizeof(FrameRecord);
    // A frame number is 32 bits: no game writes more records than that.
    if (records > static_cast<std::uint64_t>(INT32_MAX))
        return console::quoted(recordingPath) + " holds more records than a ride can have frames";
    ride.recordCount = static_cast<std::int64_t>(records);
    ride.partialBytes = ride.recordingBytes % sizeof(FrameRecord);
    ride.log = leveltool::readRideLogBeside(recordingPath);
    return "";
}

std::string logProblem(const RideFiles& ride) {
    // Only a log that was neither opened nor found unreadable counts as missing; an unreadable one
    // goes on to rideLogFault.
    if (ride.log.unreadable.empty() && !ride.log.read.opened)
        return ride.recordingPath + " has no ride log (" + ride.log.path + " is missing)";
    const std::string fault = leveltool::rideLogFault(ride.log, true);
    if (!fault.empty()) return fault;
    if (const std::optional<RideLogProblem> problem = compareWithRecording(ride.log.read, ride.recordCount))
        return ride.log.path + ": " + describeRideLogProblem(*problem);
    if (ride.partialBytes > 0)
        return ride.recordingPath + ": the last " + std::to_string(ride.partialBytes) +
               " bytes are not a whole record; the game writes whole records only";
    return "";
}

// With 5000 records and a first cut at frame 1200 this gives 1200. Only the front cut is looked
// at, so the cuts must be in frame order. The result fits 32 bits because openRide refuses larger
// counts.
std::int32_t framesBeforeCut(const RideFiles& ride) {
    const std::vector<RideCut>& cuts = ride.log.read.log.cuts;
    std::int64_t frames = ride.recordCount;
    if (!cuts.empty()) frames = std::min<std::int64_t>(frames, cuts.front().frame);
    return static_cast<std::int32_t>(frames);
}

RecordReader::~RecordReader() {
    if (fd_ >= 0) ::close(fd_);
}

std::string RecordReader::open(const std::string& path) {
    struct stat info {};
    fd_ = openRegular(path, info, error_);
    if (fd_ < 0) return error_;
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    batch_.resize(recordsPerBatch);
    return "";
}

bool RecordReader::next(FrameRecord& record) {
    if (used_ == filled_) {
        if (fd_ < 0) return false;
        // Whole records only: a partial one at the end is left unread.
        std::size_t got = 0;
        char* into = reinterpret_cast<char*>(batch_.data());
        const std::size_t want = batch_.size() * sizeof(FrameRecord);
        // A read may return fewer bytes than asked for, so the loop goes on until the batch is
        // full or the file ends; otherwise a record could be split between two batches.
        while (got < want) {
            const ssize_t n = ::read(fd_, into + got, want - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error_ = std::string("cannot read the recording: ") + std::strerror(errno);
                return false;
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        used_ = 0;
        filled_ = got / sizeof(FrameRecord);
        if (filled_ == 0) return false;
    }
    record = batch_[used_++];
    return true;
}

}  // namespace ridetool
