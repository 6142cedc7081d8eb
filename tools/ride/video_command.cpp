// skorva-ride video: a recording as a video file or one picture.

#include <iostream>

#include "tools/cutter/cutter.h"
#include "tools/ride/commands.h"
#include "tools/ride/progress.h"
#include "tools/ride/ride_video.h"

namespace ridetool {

namespace {

// A record number: a decimal integer from 0 to 2^31 - 1.
bool recordOption(const CommandArgs& args, const char* name, std::optional<std::int64_t>& value) {
    const auto given = args.options.find(name);
    // An option that was not given is no error: value stays empty and the job's default applies.
    if (given == args.options.end()) return true;
    const std::string& text = given->second;
    const std::optional<std::int32_t> number = cutter::parseRecordNumber(text);
    // Any sign is refused, so "+5" and "-0" fail although the numbers they spell are in range.
    if (!number || *number < 0 || text[0] == '+' || text[0] == '-') return false;
    value = *number;
    return true;
}

}  // namespace

// The recording and -o are taken without a check here, so the arguments must already be known to
// hold both.
int runVideo(const Command& command, const CommandArgs& args) {
    VideoJob job;
    job.recordingPath = args.positional[0];
    job.outputPath = args.options.at("-o");
    job.readout = args.flags.count("--readout") > 0;
    job.fast = args.flags.count("--fast") > 0;
    if (args.options.count("--ghost")) job.ghostPath = args.options.at("--ghost");
    const std::pair<const char*, std::optional<std::int64_t>*> records[] = {
        {"--from", &job.from}, {"--to", &job.to}, {"--frame", &job.frame}};
    for (const auto& [name, value] : records) {
        if (!recordOption(args, name, *value))
            return usageError(command, std::string(name) + " needs a record number from 0 to 2147483647");
    }
    // Refused here because checkRange looks at --frame first and would pass over the others
    // without a word.
    if (job.frame && (job.from || job.to || args.options.count("--speed")))
        return usageError(command, "--frame makes one picture: it takes no --from, --to or --speed");
    if (args.options.count("--speed")) {
        const std::optional<Speed> speed = parseSpeed(args.options.at("--speed"));
        if (!speed) return usageError(command, "--speed needs a speed from 1/8 to 8 whose fraction has a denominator of at most 8 (such as 2, 0.5, 1.25 or 1/3)");
        job.speed = *speed;
    }

    ProgressLine progressLine("skorva-ride", "", console::ProgressStyle::Frames, args.flags.count("--quiet") == 0);
    VideoProgress progress;
    progress.update = [&](std::uint64_t done, std::uint64_t total) { progressLine.update(done, total); };
    progress.cancelled = stopRequested;
    progress.notice = [](const std::string& line) { std::cerr << "skorva-ride: " << line << "\n"; };
    // From here on a stop signal is a request that the export asks about between frames, which
    // gives it the chance to end in order.
    catchStopSignals();
    const VideoResult result = exportRideVideo(job, progress);
    // The progress line has to go before any message is printed, or the two would share a line.
    progressLine.clear();
    // Tested before ok, because a cancelled result is not ok either and would be reported as an
    // ordinary failure. The status below counts only if actOnStopSignal returns.
    if (result.cancelled) {
        std::cerr << "skorva-ride: interrupted; \"" << job.outputPath << "\" is as it was\n";
        actOnStopSignal();
        return exitFailed;
    }
    if (!result.ok) return failWith(result.error);
    std::cout << describeVideoResult(job, result) << "\n";
    return exitOk;
}

}  // namespace ridetool
