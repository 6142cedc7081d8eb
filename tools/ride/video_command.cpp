// skorva-ride video: a recording as a video file or one picture.

#include <unistd.h>

#include <chrono>
#include <iostream>

#include "tools/cutter/cutter.h"
#include "tools/ride/commands.h"
#include "tools/ride/progress.h"
#include "tools/ride/ride_video.h"

namespace ridetool {

namespace {

// On a terminal: frames done of all, frames per second and the time left,
// a few times a second once the work has taken a second.
class FrameProgressLine {
public:
    explicit FrameProgressLine(bool wanted)
        : shown_(wanted && isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()) {}
    ~FrameProgressLine() { clear(); }

    void update(std::uint64_t done, std::uint64_t total) {
        if (!shown_ || (done & 15) != 0) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(250)) return;
        last_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double fps = static_cast<double>(done) / seconds;
        const double left = fps > 0.0 ? static_cast<double>(total - done) / fps : 0.0;
        char line[160];
        std::snprintf(line, sizeof line, "\rskorva-ride: frame %llu of %llu, %.0f frames/s, %.0f s left\033[K",
                      static_cast<unsigned long long>(done), static_cast<unsigned long long>(total), fps, left);
        std::cerr << line << std::flush;
        written_ = true;
    }

    void clear() {
        if (written_) std::cerr << "\r\033[K" << std::flush;
        written_ = false;
    }

private:
    bool shown_;
    bool written_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_{};
};

// A record number: a decimal integer from 0 to 2^31 - 1.
bool recordOption(const CommandArgs& args, const char* name, std::optional<std::int64_t>& value) {
    const auto given = args.options.find(name);
    if (given == args.options.end()) return true;
    const std::string& text = given->second;
    const std::optional<std::int32_t> number = cutter::parseRecordNumber(text);
    if (!number || *number < 0 || text[0] == '+' || text[0] == '-') return false;
    value = *number;
    return true;
}

}  // namespace

int runVideo(const Command& command, const CommandArgs& args) {
    VideoJob job;
    job.recordingPath = args.positional[0];
    job.outputPath = args.options.at("-o");
    job.readout = args.flags.count("--readout") > 0;
    const std::pair<const char*, std::optional<std::int64_t>*> records[] = {
        {"--from", &job.from}, {"--to", &job.to}, {"--frame", &job.frame}};
    for (const auto& [name, value] : records) {
        if (!recordOption(args, name, *value))
            return usageError(command, std::string(name) + " needs a record number from 0 to 2147483647");
    }
    if (job.frame && (job.from || job.to || args.options.count("--speed")))
        return usageError(command, "--frame makes one picture: it takes no --from, --to or --speed");
    if (args.options.count("--speed")) {
        const std::optional<Speed> speed = parseSpeed(args.options.at("--speed"));
        if (!speed) return usageError(command, "--speed needs a speed from 1/8 to 8 whose fraction has a denominator of at most 8 (such as 2, 0.5, 1.25 or 1/3)");
        job.speed = *speed;
    }

    FrameProgressLine progressLine(args.flags.count("--quiet") == 0);
    VideoProgress progress;
    progress.update = [&](std::uint64_t done, std::uint64_t total) { progressLine.update(done, total); };
    progress.cancelled = stopRequested;
    progress.notice = [](const std::string& line) { std::cerr << "skorva-ride: " << line << "\n"; };
    catchStopSignals();
    const VideoResult result = exportRideVideo(job, progress);
    progressLine.clear();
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
