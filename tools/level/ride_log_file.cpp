/*
 * Finds the log belonging to a recording, reads it within a size limit, and words any trouble as
 * one line.
 */
#include "tools/level/ride_log_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "tools/level/level_file.h"

namespace leveltool {

RideLogFile readRideLogBeside(const std::string& recordingPath) {
    RideLogFile log;
    log.path = rideLogPathFor(recordingPath);
    struct stat info {};
    // Only a missing file returns here, without a reason; other stat failures go on to
    // readRegularFile, whose message is kept.
    if (::stat(log.path.c_str(), &info) != 0 && errno == ENOENT) return log;
    if (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > maxRideLogBytes) {
        log.unreadable = "is larger than " + std::to_string(maxRideLogBytes >> 20) + " MiB, more than any ride writes";
        return log;
    }
    std::string bytes;
    std::size_t size = 0;
    log.unreadable = readRegularFile(log.path, maxRideLogBytes, bytes, size);
    if (log.unreadable.empty()) log.read = readRideLog(bytes);
    return log;
}

std::string rideLogFault(const RideLogFile& log, bool missingIsAProblem) {
    // Must come before the opened test: an unreadable log was never parsed either, and would
    // otherwise pass for a missing one.
    if (!log.unreadable.empty()) return log.path + ": " + log.unreadable;
    if (!log.read.opened) return missingIsAProblem ? log.path + " is missing" : "";
    if (log.read.problem) return log.path + ": " + describeRideLogProblem(*log.read.problem);
    if (log.read.log.levels.empty()) return log.path + ": no level in the log";
    return "";
}

}  // namespace leveltool
