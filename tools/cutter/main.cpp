// trimbo RECORDING: asks for the first and last record to remove and writes
// the shortened copy to RECORDING.cut; the recording itself is never changed.

#include <signal.h>

#include <iostream>
#include <string>

#include "tools/cutter/cutter.h"

namespace {

int fail(const std::string& message) {
    std::cerr << "trimbo: " << message << "\n";
    return 1;
}

// Ctrl-C, a hang-up or a termination while the copy is written would leave
// the temporary file behind; held back, they take effect once the copy is in
// place or removed.
sigset_t blockTerminatingSignals() {
    sigset_t block, previous;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGHUP);
    sigprocmask(SIG_BLOCK, &block, &previous);
    return previous;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: trimbo RECORDING\n";
        return 2;
    }
    const std::string recordingPath = argv[1];
    std::string error;

    cutter::RecordingBytes recording;
    if (!cutter::readRecording(recordingPath, recording, error)) return fail(error);

    cutter::CutRange range;
    if (!cutter::askCutRange(std::cin, std::cout, range, error)) return fail(error);

    const cutter::CutPlan plan = cutter::planCut(cutter::recordCount(recording), range);
    const sigset_t previousMask = blockTerminatingSignals();
    const bool written = cutter::writeCut(cutter::cutPathFor(recordingPath), recording, plan, error);
    sigprocmask(SIG_SETMASK, &previousMask, nullptr);
    return written ? 0 : fail(error);
}
