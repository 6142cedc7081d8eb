/*
 * Carries out the subcommands that inspect a ride, ride it again, extract its level or list best
 * times. Most start by opening the recording together with its log and go on only if the two
 * agree; info prints what it can first and reports the problem afterwards. check and rerun both
 * step a fresh game through the logged keys one frame at a time and compare records by their
 * bytes, and they stop before the first cut. Commands that write files first make sure the output
 * is not one of the ride's own files. Failures return a message that the handler turns into one
 * line and an exit status.
 */
#include "tools/ride/commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>

#include "game/best_times.h"
#include "level/level.h"
#include "platform/clock.h"
#include "platform/frame_rhythm.h"
#include "tools/console/files.h"
#include "tools/cutter/cutter.h"
#include "tools/level/compile.h"
#include "tools/level/level_file.h"
#include "tools/level/render.h"
#include "tools/ride/progress.h"
#include "game/ride_again.h"
#include "tools/ride/ride_files.h"

#ifndef SKORVA_VERSION
// Used when the build defines no version; the text ends up in the header of each log that rerun
// writes.
#define SKORVA_VERSION "unknown"
#endif

namespace ridetool {

namespace {


using console::quoted;

std::string plural(std::int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The seconds are padded to four characters with one decimal, so 75.5 seconds gives minutes 1 and
// a rest of 15.5, "1:15.5", and 65 seconds gives "1:05.0".
std::string durationText(std::int64_t frames) {
    const double seconds = secondsOfFrames(static_cast<double>(frames));
    const auto minutes = static_cast<std::int64_t>(seconds / 60);
    char text[64];
    std::snprintf(text, sizeof text, "%" PRId64 ":%04.1f", minutes, seconds - 60.0 * static_cast<double>(minutes));
    return text;
}

// A code outside the table still gets a readable name, such as "key 999", so a log with other keys
// can be reported in full.
std::string keyName(std::uint16_t code) {
    static const std::map<int, const char*> names = {
        {key::up, "Up"},       {key::down, "Down"}, {key::left, "Left"}, {key::right, "Right"},
        {key::q, "q"},         {key::e, "e"},       {key::returnKey, "Return"}, {key::leftShift, "Left Shift"},
        {key::a, "a"},         {key::d, "d"},       {key::w, "w"},       {key::s, "s"},
        {key::space, "Space"}, {key::f, "f"},
    };
    const auto known = names.find(code);
    return known != names.end() ? known->second : "key " + std::to_string(code);
}

// A frame number: a decimal integer from 0 to 2^31 - 1, nothing else.
std::optional<std::int32_t> frameNumber(const std::string& text) {
    const std::optional<std::int32_t> number = cutter::parseRecordNumber(text);
    // The sign is tested on the text as well as on the number, because "-0" and "+7" have
    // acceptable values but are not plain digits.
    if (!number || *number < 0 || text[0] == '+' || text[0] == '-') return std::nullopt;
    return number;
}

// Seventeen significant digits are enough to tell any two different doubles apart, so values that
// differ only in the last bit do not print alike.
std::string valueText(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// Every value of two records that differs, both ways round.
std::string differences(const FrameRecord& recorded, const FrameRecord& ridden) {
    static const char* const names[8] = {"pos[0].x", "pos[0].y", "pos[1].x", "pos[1].y",
                                         "pos[2].x", "pos[2].y", "centre.x", "centre.y"};
    // Copies the first eight doubles of each record, so the names above must keep the order in
    // which FrameRecord stores them.
    double a[8], b[8];
    std::memcpy(a, &recorded, sizeof a);
    std::memcpy(b, &ridden, sizeof b);
    std::string text;
    for (int i = 0; i < 8; ++i) {
        // Compares bits, not numbers: 0.0 and -0.0 count as different, and two NaNs with the same
        // bits count as equal, in line with sameRecord.
        if (std::memcmp(&a[i], &b[i], sizeof(double)) == 0) continue;
        text += (text.empty() ? "" : "; ") + std::string(names[i]) + " recorded " + valueText(a[i]) +
                ", ridden again " + valueText(b[i]);
    }
    return text;
}

bool sameRecord(const FrameRecord& a, const FrameRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Builds the tail of a summary line from the first cut alone, since riding again stops there. With
// 500 records, a cut of 20 at frame 500 took the end of the ride and gives "; 20 frames after them
// were cut". The same cut at frame 200 leaves records behind it, which the note says cannot be
// ridden again.
std::string cutNote(const RideFiles& ride) {
    const std::vector<RideCut>& cuts = ride.log.read.log.cuts;
    if (cuts.empty()) return "";
    const RideCut& cut = cuts.front();
    if (cut.frame >= ride.recordCount) return "; " + plural(cut.removed, "frame", "frames") + " after them were cut";
    return "; frames from " + std::to_string(cut.frame) + " on follow a cut of " +
           plural(cut.removed, "frame", "frames") + " and cannot be ridden again";
}

// Opens the ride and insists on a whole log that agrees with the recording.
bool openWholeRide(const std::string& path, RideFiles& ride, std::string& error) {
    // The log is judged only once the ride has opened. A log without an end entry can still pass,
    // which is why runLevel tests for that itself.
    error = openRide(path, ride);
    if (error.empty()) error = logProblem(ride);
    return error.empty();
}

// One output file that is neither of the ride's own files.
std::string clashWithRide(const std::string& out, const RideFiles& ride) {
    // The log is checked along with the recording, since overwriting either would destroy part of
    // the ride being read.
    for (const std::string* own : {&ride.recordingPath, &ride.log.path})
        if (console::sameFile(out, *own)) return "the output " + out + " is " + *own + "; choose another output";
    return "";
}

// ---- info ----

void printLevels(std::ostream& out, const RideLog& log) {
    out << "levels: " << log.levels.size() << "\n";
    for (const RideLevel& level : log.levels)
        out << "  from frame " << level.firstFrame << ": " << plural(level.triangleCount(), "triangle", "triangles")
            << "\n";
}

void printKeyPresses(std::ostream& out, const RideLog& log) {
    // Only changes to the down state are counted, so a press and its release make one. The map
    // sorts by key code, which keeps the output order the same from run to run.
    std::map<std::uint16_t, std::int64_t> presses;
    for (const RideKeyChange& change : log.keyChanges)
        if (change.down) ++presses[change.code];
    out << "key presses:";
    if (presses.empty()) out << " none";
    bool first = true;
    for (const auto& [code, count] : presses) {
        out << (first ? " " : ", ") << keyName(code) << " " << count;
        first = false;
    }
    out << "\n";
}

// The log keeps the date as the recording's name has it (MM/DD/YY); the
// tool writes it year first, as 2027-01-04. Anything else is shown as it is.
std::string dateText(const std::string& logged) {
    if (logged.empty()) return "(no date)";
    if (logged.size() != 8) return logged;
    for (std::size_t i = 0; i < logged.size(); ++i) {
        const bool slash = i == 2 || i == 5;
        // Positions 2 and 5 must hold slashes and the others digits. The cast matters because
        // isdigit is undefined for negative values, which a plain char can have.
        if (slash ? logged[i] != '/' : !std::isdigit(static_cast<unsigned char>(logged[i]))) return logged;
    }
    return "20" + logged.substr(6, 2) + "-" + logged.substr(0, 2) + "-" + logged.substr(3, 2);
}

// Prints from the parsed log alone and does not judge it; runInfo calls it before asking
// logProblem, so a log that opened but is damaged still shows what was read.
void printLogReport(std::ostream& out, const RideFiles& ride) {
    const RideLog& log = ride.log.read.log;
    const RideLogHeader& h = log.header;
    out << "ridden " << dateText(h.startDate) << " " << h.startTime << " with skorva "
        << (h.programVersion.empty() ? "(no version)" : h.programVersion) << " on level file "
        << quoted(h.levelPath) << "\n";
    if (!h.ghostRide.empty())
        out << "raced against the ghost " << quoted(h.ghostRide) << " (course " << h.ghostLevelHash << ")\n";
    printLevels(out, log);
    printKeyPresses(out, log);
    for (const RideCut& cut : log.cuts)
        out << "cut: " << plural(cut.removed, "frame", "frames") << " removed before frame " << cut.frame << "\n";
    out << "course: " << timingSummary(log) << "\n";
    // The end entry is optional and has to be tested before it is read, since a ride that stopped
    // abruptly leaves none.
    if (log.end)
        out << "ended: " << describeRideEnd(log.end->how) << ", after " << plural(log.end->frameCount, "frame", "frames")
            << "\n";
    else
        out << "ended: not logged (the game was killed, or is still riding)\n";
}

}  // namespace

int runInfo(const Command&, const CommandArgs& args) {
    RideFiles ride;
    const std::string error = openRide(args.positional[0], ride);
    if (!error.empty()) return failWith(error);
    std::cout << ride.recordingPath << ": " << plural(ride.recordCount, "frame", "frames") << ", "
              << durationText(ride.recordCount) << " of riding at " << framesPerSecond << " frames a second\n";
    if (ride.log.read.opened) printLogReport(std::cout, ride);
    const std::string problem = logProblem(ride);
    if (!problem.empty()) {
        // Pushes the report out before the error goes to stderr, so that the two appear in order
        // when both streams share a terminal or file.
        std::cout << std::flush;
        return failWith(problem);
    }
    // A log with no end entry is reported but still exits 0, because what it does hold agrees with
    // the recording.
    if (!ride.log.read.log.end)
        std::cout << "the log is cut short (it has no end entry): it holds the ride up to frame "
                  << ride.log.read.lastFrame << " of " << ride.recordCount << "\n";
    else
        std::cout << "log and recording agree\n";
    return exitOk;
}

// ---- check ----

int runCheck(const Command&, const CommandArgs& args) {
    // Opens the recording a second time as a stream of records and walks it in step with a new
    // game. Both sides must advance exactly once per turn, or every later comparison would be off
    // by a frame.
    RideFiles ride;
    std::string error;
    if (!openWholeRide(args.positional[0], ride, error)) return failWith(error);
    RecordReader recording;
    error = recording.open(ride.recordingPath);
    if (!error.empty()) return failWith(error);

    // Records after a cut follow from frames that are no longer there, so the keys in the log
    // cannot lead to them and the loop ends before the first cut.
    const std::int32_t frames = framesBeforeCut(ride);
    RideAgain again = startRideAgain(ride.log.read.log);
    ProgressLine progress("skorva-ride", "checking " + ride.recordingPath);
    for (std::int32_t frame = 0; frame < frames; ++frame) {
        const FrameRecord ridden = rideNextFrame(again);
        FrameRecord recorded;
        // The count was taken when the ride was opened, so the file can run out early if it
        // changes meanwhile; a read error is given its own text.
        if (!recording.next(recorded))
            return failWith(ride.recordingPath + ": " +
                            (recording.error().empty() ? "got shorter while it was checked" : recording.error()));
        if (!sameRecord(recorded, ridden)) {
            progress.clear();
            return failWith(ride.recordingPath + ": frame " + std::to_string(frame) +
                            " differs from the ride ridden again: " + differences(recorded, ridden));
        }
        progress.update(static_cast<std::uint64_t>(frame), static_cast<std::uint64_t>(frames));
    }
    progress.clear();
    std::cout << ride.recordingPath << ": " << plural(frames, "frame", "frames") << " reproduced bit for bit"
              << cutNote(ride) << "\n";
    const std::optional<RideFinish>& finish = ride.log.read.log.finish;
    // The finish is compared with the timing state the game was left in by the loop, so this has
    // to come after the last frame. Frames count from 0, so a finish at frame 624 took 625 frames,
    // hence the + 1.
    if (finish && finish->finished()) {
        const std::string problem = finishProblem(*finish, again.game->timing);
        if (!problem.empty()) return failWith(ride.recordingPath + ": " + problem);
        std::cout << ride.recordingPath << ": finish at frame " << finish->frame << " reproduced: "
                  << timeText(finish->frame + 1) << (finish->assisted ? " assisted" : "") << "\n";
    }
    return exitOk;
}

// ---- rerun ----

namespace {

// The level a rerun rides: read as the game reads a level file, only a
// regular one, and no further than the game reads.
std::string readRerunLevel(const std::string& path, std::string& levelFile, std::string& note) {
    // Told apart as skorva-level check tells kinds: only a built level is ridden.
    const leveltool::SourceFile read = leveltool::readSourceFile(path);
    if (!read.error.empty()) return path + ": " + read.error;
    if (read.kind == leveltool::SourceKind::Svg)
        return path + ": is an SVG drawing, not a built level; build it with 'skorva-level build' first";
    if (read.kind == leveltool::SourceKind::Text)
        return path + ": is a text source, not a built level; build it with 'skorva-level build' first";
    if (leveltool::looksLikeRecording(read.bytes, read.size)) return path + ": is a recording, not a built level";
    const std::string& bytes = read.bytes;
    auto level = std::make_unique<Level>();
    const LevelLoadResult result = loadLevelBytes(*level, bytes);
    if (result.status == LevelLoadStatus::NoCount) return path + ": too short to hold a triangle count";
    if (result.status == LevelLoadStatus::Truncated)
        return path + ": shorter than its " + plural(result.announced, "triangle", "triangles") +
               "; the game would not use it";
    if (result.status == LevelLoadStatus::Clipped)
        note = path + " has " + std::to_string(result.announced) + " triangles; the game rides the first " +
               std::to_string(maxTriangles) + ", and so does the rerun";
    // The bytes are made from the loaded Level and not copied from the file, so a clipped level is
    // passed on as the game holds it.
    levelFile = levelFileBytes(*level);
    return "";
}

// The new recording and its log, each written beside its name and renamed
// into place; a recording cannot go to a stream, since its log goes beside it.
struct RerunOutputs {
    console::Output recording;
    console::Output log;
};

// Claims both temporary files before any riding, so an output that cannot be written fails early.
// The descriptors are closed even after an error, since the recorder and the log open the files
// again by path.
std::string reserveRerunOutputs(RerunOutputs& outputs, const std::string& target) {
    std::string error = outputs.recording.open(target, console::OutputStreams::Refused);
    if (error.empty()) error = outputs.log.open(rideLogPathFor(target), console::OutputStreams::Refused);
    outputs.recording.closeDescriptor();
    outputs.log.closeDescriptor();
    return error;
}

// Opens the recorder and its log on the temporary files.
bool openRerunOutputs(Game& game, RerunOutputs& outputs, const std::string& levelPath, std::string& error) {
    Recorder& recorder = game.recorder;
    const std::string& recordingPath = outputs.recording.writingPath();
    recorder.file = std::fopen(recordingPath.c_str(), "wb");
    if (!recorder.file) {
        error = "cannot write " + quoted(recordingPath) + ": " + std::strerror(errno);
        return false;
    }
    // Must come before the first write to the file. Without buffering, a failed write shows at the
    // record that caused it and not at some later flush.
    std::setvbuf(recorder.file, nullptr, _IONBF, 0);
    recorder.path = recordingPath;
    // The header describes the new ride: date and time are those of the rerun, and the level path
    // is the one given on the command line.
    RideLogHeader header;
    header.programVersion = SKORVA_VERSION;
    header.levelPath = levelPath;
    header.startDate = platform::localDateText();
    header.startTime = platform::localTimeText();
    if (!openRideLog(recorder.log, outputs.log.writingPath(), header)) {
        error = "cannot write " + quoted(outputs.log.writingPath()) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// The recording first, then its log: a reader never finds the new log beside
// an old recording. A stale log is removed when the new one cannot be put in place.
std::string putRerunInPlace(RerunOutputs& outputs, const std::string& target) {
    // If this first rename fails, the log is not touched, so an earlier pair under the same name
    // stays together.
    std::string error = outputs.recording.commit();
    if (!error.empty()) return error;
    error = outputs.log.commit();
    if (!error.empty()) {
        ::unlink(rideLogPathFor(target).c_str());
        return error + "; " + target + " has no ride log";
    }
    return "";
}

// Where the rerun first parts from the ride it came from, for its summary.
class Comparison {
public:
    explicit Comparison(const std::string& path) { comparing_ = reader_.open(path).empty(); }
    // Has to be called once per frame, in order from 0, because the reader only moves forward.
    // After the first difference it stops reading, and a recording that runs out counts as a
    // difference at that frame.
    void add(std::int32_t frame, const FrameRecord& ridden) {
        FrameRecord recorded;
        if (!comparing_ || firstDifference_) return;
        if (!reader_.next(recorded) || !sameRecord(recorded, ridden)) firstDifference_ = frame;
    }
    std::optional<std::int32_t> firstDifference() const { return firstDifference_; }

private:
    RecordReader reader_;
    bool comparing_ = false;
    std::optional<std::int32_t> firstDifference_;
};

}  // namespace

int runRerun(const Command&, const CommandArgs& args) {
    const std::string& target = args.options.at("-o");
    const std::string& levelPath = args.options.at("--level");
    RideFiles ride;
    std::string error;
    if (!openWholeRide(args.positional[0], ride, error)) return failWith(error);
    // Two files are written, so both names are checked: for "-o new.rec" neither new.rec nor its
    // log may be the old recording, the old log or the level being read.
    for (const std::string& out : {target, rideLogPathFor(target)}) {
        if (error.empty()) error = clashWithRide(out, ride);
        if (error.empty() && console::sameFile(out, levelPath))
            error = "the output " + out + " is the level " + levelPath + "; choose another output";
    }
    if (!error.empty()) return failWith(error);
    std::string levelFile, note;
    error = readRerunLevel(levelPath, levelFile, note);
    if (!error.empty()) return failWith(error);
    if (!note.empty()) std::cerr << "skorva-ride: " << note << "\n";

    RerunOutputs outputs;
    // Signals are caught before the temporary files exist, so that an interruption from here on
    // reaches the cleanup below instead of ending the program at once.
    catchStopSignals();
    error = reserveRerunOutputs(outputs, target);
    if (!error.empty()) return failWith(error);
    RideAgain again = startRideAgainOn(ride.log.read.log, levelFile);
    // The recorder has to be open before the first frame is ridden, because the game writes its
    // records through it.
    if (!openRerunOutputs(*again.game, outputs, levelPath, error)) {
        closeRecorder(again.game->recorder);
        return failWith(error);
    }

    const std::int32_t frames = framesBeforeCut(ride);
    Comparison comparison(ride.recordingPath);
    {
        ProgressLine progress("skorva-ride", "riding again on " + levelPath);
        for (std::int32_t frame = 0; frame < frames && !stopRequested(); ++frame) {
            comparison.add(frame, rideNextFrame(again));
            progress.update(static_cast<std::uint64_t>(frame), static_cast<std::uint64_t>(frames));
        }
    }
    // Close first, then drop both temporary files; nothing has been renamed yet, so the target
    // keeps its old contents. The return value counts only if acting on the signal comes back.
    if (stopRequested()) {
        closeRecorder(again.game->recorder);
        outputs.recording.abandon();
        outputs.log.abandon();
        std::cerr << "skorva-ride: interrupted; " << target << " is left as it was\n";
        actOnStopSignal();
        return exitFailed;
    }
    // The end entry goes in while the log is still open. Closing then reports whether the writes
    // succeeded, and only after that are the files renamed, so a full disk does not replace a good
    // recording.
    logEnd(again.game->recorder.log, frames, RideEnd::KeysRanOut);
    if (!closeRecorder(again.game->recorder)) return failWith("cannot write " + quoted(target) + ": the disk refused the records");
    error = putRerunInPlace(outputs, target);
    if (!error.empty()) return failWith(error);

    std::cout << target << ": " << plural(frames, "frame", "frames") << " ridden again on " << levelPath
              << ", with its ride log; ";
    if (comparison.firstDifference())
        std::cout << "parts from " << ride.recordingPath << " at frame " << *comparison.firstDifference();
    else
        std::cout << "the same records as " << ride.recordingPath;
    std::cout << cutNote(ride) << "\n";
    return exitOk;
}

// ---- level ----

int runLevel(const Command& command, const CommandArgs& args) {
    std::int32_t frame = 0;
    // The frame is checked before the ride is opened, so a malformed number is a usage error with
    // status 2 and not a failure with status 1.
    if (args.options.count("--frame")) {
        const std::optional<std::int32_t> number = frameNumber(args.options.at("--frame"));
        if (!number) return usageError(command, "--frame needs a frame number from 0 to 2147483647");
        frame = *number;
    }
    const std::string& target = args.options.at("-o");
    RideFiles ride;
    std::string error;
    if (!openWholeRide(args.positional[0], ride, error)) return failWith(error);
    error = clashWithRide(target, ride);
    if (!error.empty()) return failWith(error);
    // Frames count from 0, so a ride of 500 frames has 499 as its last.
    if (frame >= ride.recordCount)
        return failWith("frame " + std::to_string(frame) + " is past the end of " + ride.recordingPath + " (" +
                        plural(ride.recordCount, "frame", "frames") + ")");
    // Past what a log cut short holds, a reload may have brought another level.
    if (!ride.log.read.log.end && frame > ride.log.read.lastFrame)
        return failWith(ride.log.path + " is cut short (it has no end entry): it holds the ride up to frame " +
                        std::to_string(ride.log.read.lastFrame) + ", not frame " + std::to_string(frame));
    // Points into the log held by ride, so ride must outlive its use. The range checks above have
    // to come first, since a level is only known for frames the log covers.
    const RideLevel* level = levelAt(ride.log.read.log, frame);
    error = console::replaceFile(target, level->levelFile);
    if (!error.empty()) return failWith(error);
    console::summaryStream(target) << target << ": the level in use at frame " << frame << " (from frame " << level->firstFrame << ", "
              << plural(level->triangleCount(), "triangle", "triangles") << ")\n";
    return exitOk;
}

// ---- best ----

namespace {

// Shared by the listing only; the date goes through dateText, so bests and info show dates alike.
std::string bestLine(const BestRide& best) {
    return quoted(best.levelPath) + "  " + timeText(best.frames) + "  " + dateText(best.date) + " " + best.time + "  " +
           best.recordingPath;
}

}  // namespace

int runBest(const Command&, const CommandArgs& args) {
    if (args.positional.empty()) {
        const std::vector<BestRide> bests = listBestRides();
        if (bests.empty()) std::cout << "no best times yet in " << bestTimesDir() << "\n";
        // A best with a problem goes to stderr and the listing carries on with status 0, whereas
        // asking for one course below makes the same problem a failure.
        for (const BestRide& best : bests) {
            if (best.problem.empty())
                std::cout << bestLine(best) << "\n";
            else
                std::cerr << "skorva-ride: best ride " << quoted(best.recordingPath) << " " << best.problem
                          << "; it is not used\n";
        }
        return exitOk;
    }
    const std::string& coursePath = args.positional[0];
    std::string levelFile, note;
    // Uses the same reading as rerun, so a course file is refused for the same reasons. The search
    // then goes by the level's bytes, so the file's name or place does not matter here.
    const std::string failure = readRerunLevel(coursePath, levelFile, note);
    if (!failure.empty()) return failWith(failure);
    const std::optional<BestRide> best = findBestRide(levelFile);
    if (!best) {
        // The level is loaded again only to see whether it has a goal, which explains why a course
        // without a finish has no best time.
        auto level = std::make_unique<Level>();
        loadLevelBytes(*level, levelFile);
        std::cout << coursePath << ": no best time yet" << (level->goal ? "" : " (the level has no finish)") << "\n";
        return exitOk;
    }
    if (!best->problem.empty())
        return failWith("best ride " + quoted(best->recordingPath) + " " + best->problem + "; it is not used");
    std::cout << coursePath << ": best " << timeText(best->frames) << " (" << best->frames << " frames), ridden "
              << dateText(best->date) << " " << best->time << ", " << best->recordingPath << "\n";
    return exitOk;
}

}  // namespace ridetool
