#pragma once
// The ride log of a cut recording: the log beside the recording, renumbered
// for the frames the cut keeps, with the cut marked where the kept tail
// begins, so the cut ride's log tells the levels and keys of its own frames.

#include <string>

#include "recording/ride_log.h"
#include "tools/cutter/cutter.h"

namespace cutter {

// Far more than a ride writes (an hour of riding logs a few kilobytes of keys
// and a copy of each distinct level, at most 120 kB each); a larger log is
// not read, so carrying one keeps trimbo within a few tens of MiB.
constexpr std::uint64_t maxCarriedLogBytes = std::uint64_t{8} << 20;

// The log for the recording that plan leaves of one of recordCount records:
// the levels, key changes and cuts of the kept frames, renumbered; at the
// first frame of the kept tail the level and keys of the frame it was, and a
// cut of the frames removed (with any earlier cut among them). The end counts
// the kept frames.
RideLog cutRideLog(const RideLog& log, const CutPlan& plan, std::uint64_t recordCount);

// Reads the recording's log, cuts it as plan cuts the recording and writes it
// beside target as target's log, a temporary file renamed into place. When
// the log cannot be carried (missing, unreadable, damaged, or at odds with
// the recording), any log left beside target by an earlier cut is removed,
// since it would not be target's. Returns the line trimbo prints either way.
struct LogCarry {
    bool carried = false;
    std::string line;
};
LogCarry carryRideLog(const Recording& recording, const CutPlan& plan, const std::string& target);

}  // namespace cutter
