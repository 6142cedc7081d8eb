/*
 * Turns a range of a recording's records into a video, or one record into a picture.
 * exportRideVideo checks the job, opens the ride and plans the frames; then, for each frame,
 * FramePlan names the record, drawRideFrame draws it on the one in-memory canvas and the encoder
 * takes the pixels. The levels are loaded before the scene is started, and a ghost is opened after
 * both, because it is given the level then in use. The output gets its own name only at the
 * commit, once the encoder has finished.
 */
#include "tools/ride/ride_video.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "display/replay_readout.h"
#include "game/frame.h"
#include "game/scene.h"
#include "level/level.h"
#include "platform/frame_rhythm.h"
#include "tools/console/files.h"
#include "tools/ride/ride_files.h"

namespace ridetool {

namespace {

using console::quoted;

// Only digits pass, so signs and spaces are refused. The limit of 12 digits keeps parseSpeed
// within 64 bits: 12 whole digits with 6 of fraction stay below 10^18, and the range check
// multiplies that by 8 at most.
bool parseWhole(const std::string& digits, std::int64_t& value) {
    if (digits.empty() || digits.size() > 12) return false;
    value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

std::optional<Speed> parseSpeed(const std::string& text) {
    Speed speed;
    const std::size_t slash = text.find('/');
    const std::size_t dot = text.find('.');
    // The slash is looked for first, so "1.5/2" is read as a fraction and refused for its dot.
    if (slash != std::string::npos) {
        if (!parseWhole(text.substr(0, slash), speed.numerator) ||
            !parseWhole(text.substr(slash + 1), speed.denominator))
            return std::nullopt;
    } else if (dot != std::string::npos) {
        // "1.25" becomes 125/100 here and 5/4 once reduced. An empty whole part counts as 0, so
        // ".5" is accepted, but "2." is refused because the fraction needs a digit.
        const std::string whole = text.substr(0, dot), fraction = text.substr(dot + 1);
        std::int64_t wholeValue = 0, fractionValue = 0;
        if (fraction.size() > 6 || !parseWhole(whole.empty() ? "0" : whole, wholeValue) ||
            !parseWhole(fraction, fractionValue))
            return std::nullopt;
        speed.denominator = 1;
        for (std::size_t i = 0; i < fraction.size(); ++i) speed.denominator *= 10;
        speed.numerator = wholeValue * speed.denominator + fractionValue;
    } else if (!parseWhole(text, speed.numerator)) {
        return std::nullopt;
    }
    if (speed.numerator <= 0 || speed.denominator <= 0) return std::nullopt;
    // 1/8 <= n/d <= 8
    if (8 * speed.numerator < speed.denominator || speed.numerator > 8 * speed.denominator) return std::nullopt;
    // The reduction has to come before the denominator is judged: "0.125" arrives as 125/1000 and
    // passes as 1/8, while "0.3" stays 3/10 and is refused.
    const std::int64_t common = std::gcd(speed.numerator, speed.denominator);
    speed.numerator /= common;
    speed.denominator /= common;
    // The readout shows the speed as a fraction with one digit below.
    if (speed.denominator > 8) return std::nullopt;
    return speed;
}

// Needs last >= first, which checkRange sees to, since the subtraction is unsigned.
std::uint64_t FramePlan::frameCount() const {
    // The frames k with floor(k * n / d) <= last - first.
    const unsigned __int128 records = last - first + 1;
    // The product is taken in 128 bits so that it cannot overflow before the division.
    const unsigned __int128 scaled = records * static_cast<std::uint64_t>(speed.denominator);
    const auto n = static_cast<std::uint64_t>(speed.numerator);
    // Rounds up. Ten records at speed 3/2 give (20 + 2) / 3 = 7 frames, which show the records 0,
    // 1, 3, 4, 6, 7 and 9 after first; an eighth frame would show 10, past the end.
    return static_cast<std::uint64_t>((scaled + n - 1) / n);
}

std::uint64_t FramePlan::recordOfFrame(std::uint64_t frame) const {
    const unsigned __int128 moved =
        static_cast<unsigned __int128>(frame) * static_cast<std::uint64_t>(speed.numerator) /
        static_cast<std::uint64_t>(speed.denominator);
    // The division rounds down, so a slow speed repeats records: at 1/3 the frames 0, 1 and 2 all
    // show first, and frame 3 shows the next one.
    return first + static_cast<std::uint64_t>(moved);
}

void startRideScene(RideScene& scene) {
    Game& game = *scene.game;
    game.recordMode = false;
    game.sim = SimState{};
    startRideState(game.sim);
}

bool drawRideFrame(RideScene& scene, Canvas& canvas, std::uint64_t r) {
    Game& game = *scene.game;
    // The record has to be in game.sim before anything is drawn from it. When it cannot be read,
    // the canvas is left as it was.
    if (!showRecord(game.player, game.sim, r)) return false;
    drawReplayedRecord(game, canvas, true);
    // On top, as the replay draws it; nobody pauses or turns an export.
    if (scene.readout)
        drawReplayReadout(canvas, {r, scene.recordCount, static_cast<int>(scene.speed.numerator),
                                   static_cast<int>(scene.speed.denominator), false, false});
    return true;
}

std::vector<std::uint32_t> rideColours(const Canvas& canvas, bool withGhost) {
    // The scene's colours, and the vehicle's spokes at half the grey's value.
    std::vector<std::uint32_t> colours;
    for (auto [r, g, b] : {std::array<int, 3>{0, 0, 0}, {255, 0, 0}, {0, 0, 255}, {100, 100, 100}, {0, 255, 0}})
        colours.push_back(mapColour(canvas, r, g, b));
    // Halves the whole word, not each channel. The grey 0x646464 becomes 0x323232, but an odd
    // channel hands its lowest bit down to the next: 0x000100 becomes 0x000080.
    const auto halved = [](std::uint32_t colour) {
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(colour) / 2);
    };
    colours.push_back(halved(mapColour(canvas, 100, 100, 100)));
    if (withGhost) {
        for (const RgbColour& c : {ghostBodyPointRgb, ghostWheelRgb, ghostTriangleRgb, ghostMarkerRgb})
            colours.push_back(mapColour(canvas, c.r, c.g, c.b));
        colours.push_back(halved(mapColour(canvas, ghostTriangleRgb.r, ghostTriangleRgb.g, ghostTriangleRgb.b)));
    }
    return colours;
}

namespace {

// The ride log's levels, or without a usable log the one level drawn
// throughout; either way one line says what is drawn when it is not the log.
void loadRideLevels(const VideoJob& job, RideFiles& ride, RideScene& scene, const VideoProgress& progress) {
    auto tell = [&](const std::string& line) {
        if (progress.notice) progress.notice(line);
    };
    RideLogRead& read = ride.log.read;
    std::string fault = leveltool::rideLogFault(ride.log, false);
    // A log with a fault can still be usable: it is enough that it was opened and has a level, and
    // the fault is then told as a notice.
    bool usable = read.opened && !read.log.levels.empty();
    // A log of another recording would draw the wrong levels and drive wheel.
    if (const std::optional<RideLogProblem> other = usable ? compareWithRecording(read, ride.recordCount) : std::nullopt) {
        fault = ride.log.path + ": " + describeRideLogProblem(*other);
        usable = false;
    }
    if (usable) {
        if (!fault.empty()) tell(fault + "; drawing with what could be read");
        // The log is moved into the game, so ride.log.read.log must not be used after this; the
        // log's path stays as it was.
        replayOverRideLog(*scene.game, std::move(read.log));
        return;
    }
    // A level that fails to load does not end the export; the ride is then drawn without one, and
    // the notice says so. A clipped level counts as loaded.
    const LevelLoadResult loaded = loadLevel(scene.game->level, job.levelWithoutLog);
    const bool none = loaded.status != LevelLoadStatus::Loaded && loaded.status != LevelLoadStatus::Clipped;
    const std::string why = fault.empty() ? "no ride log " + quoted(ride.log.path) : fault;
    tell(why + (none ? "; no usable " + quoted(job.levelWithoutLog) + " either: drawing no level"
                     : "; drawing every frame over " + quoted(job.levelWithoutLog)));
}

// Count must be at least 1, or count - 1 would wrap round; the caller turns an empty recording
// away first. The casts to unsigned likewise need record numbers that are not negative.
std::string checkRange(const VideoJob& job, std::uint64_t count, FramePlan& plan) {
    const std::uint64_t lastRecord = count - 1;
    const std::string lastText = " (the last record is " + std::to_string(lastRecord) + ")";
    if (job.frame) {
        if (static_cast<std::uint64_t>(*job.frame) > lastRecord)
            return "--frame " + std::to_string(*job.frame) + " is past the end of " + quoted(job.recordingPath) + lastText;
        // The plan's speed stays at 1 here, so frameCount gives exactly one frame.
        plan.first = plan.last = static_cast<std::uint64_t>(*job.frame);
        return "";
    }
    plan.first = job.from ? static_cast<std::uint64_t>(*job.from) : 0;
    // A --to past the end is cut back instead of refused: with 100 records, --to 500 ends at
    // record 99, while --from 100 is an error.
    plan.last = job.to ? std::min<std::uint64_t>(static_cast<std::uint64_t>(*job.to), lastRecord) : lastRecord;
    // Compares the numbers as given, before the cut at the end, so --from 600 --to 500 is reported
    // as the wrong order however short the recording is.
    if (job.from && job.to && *job.from > *job.to)
        return "--from " + std::to_string(*job.from) + " is after --to " + std::to_string(*job.to);
    // Without --from, first is 0 and cannot be past the last record, so job.from holds a value in
    // this message.
    if (plan.first > lastRecord)
        return "--from " + std::to_string(*job.from) + " is past the end of " + quoted(job.recordingPath) + lastText;
    plan.speed = job.speed;
    return "";
}

VideoResult failed(const std::string& error) {
    VideoResult result;
    result.error = error;
    return result;
}

}  // namespace

// What needs no recording is checked first, so a wrong extension or a missing encoder is reported
// before any file is opened.
VideoResult exportRideVideo(const VideoJob& job, const VideoProgress& progress) {
    const video::OutputFormat* format = video::outputFormatFor(job.outputPath);
    if (!format)
        return failed("cannot tell the format of " + quoted(job.outputPath) + " from its extension (supported: " +
                      video::supportedExtensions() + ")");
    const bool picture = format->container == video::Container::Png;
    if (job.frame && !picture) return failed("--frame makes one picture: the output must end in .png");
    if (!job.frame && picture) return failed("a .png holds one picture: name its record with --frame N");
    if (!video::encoderInstalled(*format))
        return failed(std::string("the installed FFmpeg libraries have no ") + format->codecName + " encoder (" +
                      format->encoder + ") for " + format->extension);

    RideFiles ride;
    std::string error = openRide(job.recordingPath, ride);
    if (!error.empty()) return failed(error);
    // The commit at the end replaces the output, so an output that is the recording or its log
    // would cost the user the ride itself.
    for (const std::string* own : {&job.recordingPath, static_cast<const std::string*>(&ride.log.path)})
        if (console::sameFile(job.outputPath, *own))
            return failed("the output " + job.outputPath + " is " + *own + "; choose another output");
    RideScene scene;
    Player& player = scene.game->player;
    if (!openPlayer(player, job.recordingPath))
        return failed("cannot read " + quoted(job.recordingPath) + ": " + std::strerror(errno));
    // The range and the readout go by the player's count, while the log is compared with
    // ride.recordCount, which counts whole records only.
    const std::uint64_t records = countRecords(player).shown();
    if (records == 0) return failed(quoted(job.recordingPath) + " holds no records");
    FramePlan plan;
    error = checkRange(job, records, plan);
    if (!error.empty()) return failed(error);

    MemoryCanvas memory;
    if (!memory.ok()) return failed("not enough memory for a frame");
    // Without a digit strip at hand the readout is drawn with the project's own.
    if (job.readout && !memory.loadDigitStrip(job.digitStripPath.c_str())) memory.useOwnDigitStrip();
    Canvas& canvas = memory.canvas;

    scene.readout = job.readout;
    scene.recordCount = records;
    // Taken from the plan and not from the job, so a single picture's readout shows the plan's
    // speed of 1.
    scene.speed = plan.speed;
    loadRideLevels(job, ride, scene, progress);
    startRideScene(scene);
    // The course is the ride's level at its first record, wherever the video starts.
    if (!job.ghostPath.empty()) {
        error = openGhost(scene.game->ghost.ride, job.ghostPath, levelFileBytes(scene.game->level));
        if (!error.empty()) return failed("ghost " + quoted(job.ghostPath) + " " + error);
    }

    // An encoder seeks back into what it wrote, so a video goes to a file.
    console::Output output;
    error = output.open(job.outputPath, console::OutputStreams::Refused);
    if (!error.empty()) return failed(error);
    // The encoder opens the file itself by its writing path, so this descriptor is not needed any
    // more.
    output.closeDescriptor();

    video::EncoderSettings settings;
    settings.width = windowWidth;
    settings.height = windowHeight;
    // The palette is made after the ghost is opened, since a ghost that is shown adds five colours
    // to the scene's six.
    settings.palette = rideColours(canvas, ghostShown(scene.game->ghost.ride));
    // Twice the size, each pixel a 2 x 2 block, unless speed is all that counts.
    settings.pixelScale = job.fast ? 1 : 2;
    settings.fastest = job.fast;
    // Declared after output and so destroyed before it: on an early return the encoder joins its
    // thread and closes the file before output is destroyed.
    video::VideoEncoder encoder;
    if (!encoder.open(output.writingPath(), *format, settings, error)) return failed(error);

    VideoResult result;
    result.format = format;
    const std::uint64_t total = plan.frameCount();
    // One pointer serves every frame, as the canvas is drawn on in place. push converts the pixels
    // before it returns, so the next drawing does not touch a frame still waiting to be encoded.
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(canvas.pixels);
    // Marks the result as cancelled, which lets the caller tell a stop from a failure; ok is false
    // in both cases.
    const auto stopped = [&] {
        result.cancelled = progress.cancelled && progress.cancelled();
        if (result.cancelled) result.error = "interrupted";
        return result.cancelled;
    };
    for (std::uint64_t k = 0; k < total; ++k) {
        if (stopped()) return result;
        const std::uint64_t r = plan.recordOfFrame(k);
        if (!drawRideFrame(scene, canvas, r))
            return failed("cannot read record " + std::to_string(r) + " of " + quoted(job.recordingPath));
        if (!encoder.push(pixels, canvas.pitch, error)) return failed(error);
        if (progress.update) progress.update(k + 1, total);
    }
    // This has to come before the commit: it encodes the frames still waiting, completes the
    // container and closes the file.
    if (!encoder.finish(error)) return failed(error);
    // A stop that came while the encoder emptied itself still leaves OUT alone.
    if (stopped()) return result;
    error = output.commit();
    if (!error.empty()) return failed(error);

    struct stat written {};
    // The size is only for the report: if stat fails it stays 0 and the export still counts as
    // done.
    if (::stat(job.outputPath.c_str(), &written) == 0) result.bytes = static_cast<std::uint64_t>(written.st_size);
    result.ok = true;
    result.frames = total;
    // A GIF's frames are timed in whole hundredths of a second, so its length is worked out from
    // its own frame time and not from the game's.
    result.seconds = format->container == video::Container::Gif
                         ? static_cast<double>(total) * video::gifFrameHundredths / 100.0
                         : secondsOfFrames(static_cast<double>(total));
    return result;
}

// Meant for a result that is ok: a failed one may have no format, and the last line reads the
// codec's name through it.
std::string describeVideoResult(const VideoJob& job, const VideoResult& result) {
    char size[32];
    const double bytes = static_cast<double>(result.bytes);
    // Each unit starts at its own full size: 1023 stays in bytes, 1536 becomes "1.5 KiB" and
    // 1048576 becomes "1.0 MiB".
    if (result.bytes < 1024)
        std::snprintf(size, sizeof size, "%llu bytes", static_cast<unsigned long long>(result.bytes));
    else if (result.bytes < 1024 * 1024)
        std::snprintf(size, sizeof size, "%.1f KiB", bytes / 1024.0);
    else
        std::snprintf(size, sizeof size, "%.1f MiB", bytes / (1024.0 * 1024.0));
    if (job.frame)
        return "wrote " + job.outputPath + ": record " + std::to_string(*job.frame) + " as a " +
               std::to_string(windowWidth) + " x " + std::to_string(windowHeight) + " picture, " + size;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f s", result.seconds);
    return "wrote " + job.outputPath + ": " + std::to_string(result.frames) + " frames, " + seconds + ", " + size +
           " (" + result.format->codecName + ")";
}

}  // namespace ridetool
