// trimbo RECORDING [FROM TO]: removes records FROM to TO from a recording and
// writes the shortened copy to RECORDING.cut; the recording itself is never
// changed. Without FROM and TO it asks for them.

#include <cstring>
#include <iostream>
#include <string>

#include "tools/console/long_work.h"
#include "tools/cutter/cut_log.h"
#include "tools/cutter/cutter.h"

namespace {

const char usageLine[] = "usage: trimbo RECORDING [FROM TO]";

void printHelp() {
    std::cout << usageLine << "\n"
              << "\n"
                 "Removes records FROM to TO (both included; records are counted from 0) from\n"
                 "RECORDING and writes the rest to RECORDING.cut. The recording itself is never\n"
                 "changed. Without FROM and TO, trimbo asks for them. Nothing is removed unless\n"
                 "FROM is below TO; a negative FROM cuts from the start, a TO past the end cuts\n"
                 "to the end. The game writes about 60 records per second of riding.\n"
                 "\n"
                 "The ride log RECORDING.ride, when there is one, is carried over to\n"
                 "RECORDING.cut.ride with the cut marked; a missing or damaged log is named in\n"
                 "one line and the copy is written all the same.\n"
                 "\n"
                 "A recording whose name starts with '-' is given as ./-name.\n"
                 "\n"
                 "Exit status: 0 when the copy is written, 1 on an error, 2 on bad usage.\n";
}

int usage() {
    std::cerr << usageLine << "\n";
    return 2;
}

int fail(const std::string& message, int status = 1) {
    std::cerr << "trimbo: " << message << "\n";
    return status;
}

bool rangeFromArguments(const char* from, const char* to, cutter::CutRange& range, std::string& error) {
    const std::optional<std::int32_t> first = cutter::parseRecordNumber(from);
    const std::optional<std::int32_t> last = cutter::parseRecordNumber(to);
    if (!first) error = cutter::notARecordNumber("FROM", from);
    if (first && !last) error = cutter::notARecordNumber("TO", to);
    if (!first || !last) return false;
    range = {*first, *last};
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        printHelp();
        return 0;
    }
    if (argc != 2 && argc != 4) return usage();
    const std::string recordingPath = argv[1];
    // FROM may be negative, but the recording is never an option.
    if (recordingPath.size() > 1 && recordingPath[0] == '-')
        return fail("unknown option " + recordingPath + " (a recording named " + recordingPath + " is given as ./" +
                        recordingPath + ")",
                    2);
    std::string error;

    cutter::CutRange range;
    const bool rangeGiven = argc == 4;
    if (rangeGiven && !rangeFromArguments(argv[2], argv[3], range, error)) return fail(error, 2);

    cutter::Recording recording;
    if (!cutter::openRecording(recordingPath, recording, error)) return fail(error);
    if (!rangeGiven && !cutter::askCutRange(std::cin, std::cout, range, error)) return fail(error);

    const cutter::CutPlan plan = cutter::planCut(cutter::recordCount(recording), range);
    const std::string target = cutter::cutPathFor(recordingPath);
    // Ctrl-C, a hang-up or a termination while the copy is written would leave
    // the temporary file behind: they stop the copy between two pieces, and
    // take effect once the temporary file is removed (or the copy is in place).
    console::ProgressLine progress("trimbo", "copying");
    cutter::CopyOptions options;
    options.progress = [&progress](std::uint64_t done, std::uint64_t total) { progress.update(done, total); };
    options.cancelled = [] { return console::stopRequested(); };
    console::catchStopSignals();
    const bool written = cutter::writeCut(target, recording, plan, error, options);
    progress.clear();
    if (!written) {
        fail(error);
        console::actOnStopSignal();
        return 1;
    }
    std::cerr << "trimbo: " << cutter::cutSummary(target, recording, plan) << "\n";
    // The cut is in place whatever becomes of its log.
    std::cerr << "trimbo: " << cutter::carryRideLog(recording, plan, target).line << "\n";
    console::actOnStopSignal();
    return 0;
}
