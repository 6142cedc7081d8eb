#pragma once
// A recording's ride log, read as the tools read one: only a regular file,
// refused unread when it is larger than any ride writes.

#include <cstddef>
#include <string>

#include "recording/ride_log.h"

namespace leveltool {


struct RideLogFile {
    std::string path;
    RideLogRead read;         // read.opened false: there is no log, or it cannot be read
    std::string unreadable;   // why it cannot be read, when it exists
};

// The log beside the recording at recordingPath.
RideLogFile readRideLogBeside(const std::string& recordingPath);

// One line, starting with the log's path, for a log that is unreadable or
// damaged (or missing, when missingIsAProblem); "" otherwise.
std::string rideLogFault(const RideLogFile& log, bool missingIsAProblem);

}  // namespace leveltool
