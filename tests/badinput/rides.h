#pragma once
// Rides of the real game started in their own directories, several at once,
// each ended by SIGTERM once it has shown that it runs frames and records them.

#include <memory>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace badinput {

// A directory holding the digit image and the given "0.lev" bytes.
std::unique_ptr<e2e::TempDir> rideDirectory(const std::string& levelBytes);

struct RideOutcome {
    bool recorded = false;      // a first batch of records reached the disk
    bool endedInTime = false;   // exited within the allowed time after SIGTERM
    int status = -1;            // exit status, when it exited
    double secondsToEnd = 0;    // from SIGTERM to exit
    std::size_t recordingBytes = 0;
    std::string out;            // what the game printed
};

// Starts the game in every directory at once, waits until each has written
// its first batch of records, sends each SIGTERM and gives it endSeconds to
// end. Outcomes are in the order of the directories.
std::vector<RideOutcome> rideAll(const std::vector<const e2e::TempDir*>& dirs, double endSeconds);

// How many rides to run at once: one per processor, two to eight.
std::size_t ridesAtOnce();

// The recording the game wrote in dir ("" when there is none or several).
std::string recordingIn(const e2e::TempDir& dir);

}  // namespace badinput
