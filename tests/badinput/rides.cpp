/*
 * Starts one game process per directory, watches the directories for recordings and gathers how
 * each process ends. rideAll takes all games through three phases: wait for a recording with bytes
 * in it, send SIGTERM, then collect exit status, output and recording size. Index k ties a
 * directory to its process and its outcome throughout, and the directories stay the caller's and
 * must outlive the call.
 */
#include "tests/badinput/rides.h"

#include <signal.h>

#include <chrono>
#include <thread>

namespace badinput {

namespace {

double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The recorder writes whole batches of records, the first after 60 frames.
constexpr double firstBatchDeadlineSeconds = 30;

}  // namespace

std::unique_ptr<e2e::TempDir> rideDirectory(const std::string& levelBytes) {
    auto dir = std::make_unique<e2e::TempDir>();
    dir->copyAsset("nums.bmp");
    e2e::writeFileBytes(dir->file("0.lev"), levelBytes);
    return dir;
}

std::string recordingIn(const e2e::TempDir& dir) {
    const std::vector<std::string> names = dir.filesEndingWith(".rec");
    // No recording and several recordings both give an empty path, which rideAll takes as nothing
    // recorded yet and, at the end, as 0 bytes.
    return names.size() == 1 ? dir.file(names[0]) : "";
}

std::vector<RideOutcome> rideAll(const std::vector<const e2e::TempDir*>& dirs, double endSeconds) {
    std::vector<std::unique_ptr<e2e::Child>> games;
    for (const e2e::TempDir* dir : dirs)
        games.push_back(std::make_unique<e2e::Child>(std::vector<std::string>{e2e::program("skorva")}, dir->path()));

    std::vector<RideOutcome> outcomes(dirs.size());
    // One deadline covers all games, so the waits do not add up: once it has passed, the games not
    // yet looked at keep recorded false.
    const double deadline = now() + firstBatchDeadlineSeconds;
    for (std::size_t k = 0; k < dirs.size(); ++k) {
        while (now() < deadline && games[k]->running()) {
            const std::string path = recordingIn(*dirs[k]);
            if (!path.empty() && !e2e::readFileBytes(path).empty()) {
                outcomes[k].recorded = true;
                break;
            }
            e2e::sleepSeconds(0.02);
        }
    }

    std::vector<double> signalled(dirs.size());
    for (std::size_t k = 0; k < dirs.size(); ++k) {
        signalled[k] = now();
        games[k]->signal(SIGTERM);
    }
    std::vector<bool> done(dirs.size(), false);
    std::size_t remaining = dirs.size();
    // Taken after the last signal, so a game signalled earlier gets slightly more than endSeconds.
    const double endDeadline = now() + endSeconds;
    while (remaining > 0 && now() < endDeadline) {
        for (std::size_t k = 0; k < dirs.size(); ++k)
            if (!done[k] && !games[k]->running()) {
                done[k] = true;
                --remaining;
                outcomes[k].endedInTime = true;
                outcomes[k].secondsToEnd = now() - signalled[k];
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (std::size_t k = 0; k < dirs.size(); ++k) {
        // A game seen to have ended needs no further wait; a late one gets a longer wait, but its
        // endedInTime stays false.
        const e2e::ExitResult exit = games[k]->wait(done[k] ? 0 : 10);
        outcomes[k].status = exit.exited ? exit.status : -1;
        outcomes[k].out = games[k]->stdoutText() + games[k]->stderrText();
        const std::string path = recordingIn(*dirs[k]);
        outcomes[k].recordingBytes = path.empty() ? 0 : e2e::readFileBytes(path).size();
    }
    return outcomes;
}

std::size_t ridesAtOnce() {
    // Each game busy-waits for its frame rhythm, so more rides than
    // processors would only slow them all down.
    const unsigned processors = std::thread::hardware_concurrency();
    return processors < 2 ? 2 : processors > 8 ? 8 : processors;
}

}  // namespace badinput
