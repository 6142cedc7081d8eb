/*
 * Begins and ends what a ride or a replay reads and writes, and settles its ghost, best time and
 * key state in between. The functions share the one Game passed to them: opening fills its
 * recorder, closing chooses between player and recorder by recordMode, and the best ride goes
 * through raceGhost into the ghost. tellTiming has to run before closeRecordingStream, since a
 * finish is kept as a best only while the recorder's file is open. A failure to open, read or
 * write is told on standard error, and the game goes on without that piece.
 */
#include "game/session.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <optional>

#include "game/best_times.h"
#include "game/frame.h"
#include "platform/clock.h"

namespace {

// Counts whole records: the integer division drops a partial one at the end, so a file of three
// records and one byte counts as 3. A path that stat cannot look up counts as 0.
std::int64_t recordsIn(const char* path) {
    struct stat info {};
    if (stat(path, &info) != 0) return 0;
    return static_cast<std::int64_t>(info.st_size) / static_cast<std::int64_t>(sizeof(FrameRecord));
}

}  // namespace

void openRecording(Game& g, const std::string& dir, const std::string& programVersion) {
    RideLogHeader header;
    header.programVersion = programVersion;
    header.levelPath = g.liveLevelPath;
    header.startDate = platform::localDateText();
    header.startTime = platform::localTimeText();
    // The header takes the ghost as it stands now, so a ghost set up after this call is not named
    // in the log.
    if (ghostShown(g.ghost.ride)) {
        header.ghostRide = g.ghost.ride.path;
        header.ghostLevelHash = courseKey(g.ghost.ride.course);
    }
    // The recording comes first because the log's path is derived from its path, and the early
    // return below leaves no log without a recording.
    if (!openRecorder(g.recorder, makeRecordingPath(dir, header.startDate, header.startTime))) {
        std::cerr << "skorva: cannot create recording \"" << g.recorder.path << "\" (" << std::strerror(errno)
                  << "); this ride is not recorded.\n";
        return;
    }
    const std::string logPath = rideLogPathFor(g.recorder.path);
    if (!openRideLog(g.recorder.log, logPath, header))
        std::cerr << "skorva: cannot create ride log \"" << logPath << "\" (" << std::strerror(errno)
                  << "); the ride is recorded without it.\n";
}

void closeRecordingStream(Game& g, RideEnd how) {
    if (!g.recordMode) {
        closePlayer(g.player);
        return;
    }
    if (!g.recorder.file) return;
    // The last entries must reach the log before closeRecorder. Its writeFailed flag is read
    // afterwards, and only when the recording itself closed well, so at most one of the two lines
    // appears.
    logUnloggedTiming(g);
    logEnd(g.recorder.log, g.sim.frameCount, how);
    if (!closeRecorder(g.recorder))
        std::cerr << "skorva: writing recording \"" << g.recorder.path
                  << "\" failed; the ride is not complete on disk.\n";
    else if (g.recorder.log.writeFailed)
        std::cerr << "skorva: writing ride log \"" << g.recorder.log.path
                  << "\" failed; the log is not complete on disk.\n";
}

bool useRideLog(Game& g, const char* recordingPath) {
    const std::string logPath = rideLogPathFor(recordingPath);
    RideLogRead read = readRideLogFile(logPath);
    if (!read.opened) {
        std::cerr << "skorva: no ride log \"" << logPath << "\"; replaying over 0.lev as it is now.\n";
        return false;
    }
    std::optional<RideLogProblem> problem = read.problem;
    // A problem met while reading takes precedence; the record count is compared only when the log
    // was read without one.
    if (!problem) problem = compareWithRecording(read, recordsIn(recordingPath));
    const bool usable = !read.log.levels.empty();
    if (problem)
        std::cerr << "skorva: ride log \"" << logPath << "\" is damaged at " << describeRideLogProblem(*problem)
                  << (usable ? "; replaying with what could be read.\n" : "; replaying over 0.lev as it is now.\n");
    else if (!usable)
        std::cerr << "skorva: ride log \"" << logPath << "\" holds no level; replaying over 0.lev as it is now.\n";
    // Damage alone does not rule the log out: a single level read from it is enough to try. The
    // log is moved from here, so read.log must not be used afterwards.
    return usable && replayOverRideLog(g, std::move(read.log));
}

void raceGhost(Game& g, const char* path) {
    const std::string problem = openGhost(g.ghost.ride, path, levelFileBytes(g.level));
    // Splits are timed only for a ride with an opened ghost; otherwise g.ghostSplits keeps what it
    // held.
    if (problem.empty() && g.recordMode) g.ghostSplits = timeGhost(g.ghost.ride, g.level);
    if (!problem.empty())
        std::cerr << "skorva: ghost \"" << path << "\" " << problem
                  << (g.recordMode ? "; racing without a ghost.\n" : "; replaying without a ghost.\n");
}

void resetRide(Game& g) {
    // This has to precede startRideState: assigning the default state afterwards would wipe out
    // the start values.
    g.sim = SimState();
    startRideState(g.sim);
    g.controls = ControlState();
    g.timerOnScreen = false;  // the window is cleared for the new ride
}

void tellBestNotUsed(const BestRide& best) {
    std::cerr << "skorva: best ride \"" << best.recordingPath << "\" " << best.problem << "; it is not used.\n";
}

std::optional<std::int32_t> raceBestRide(Game& g) {
    if (!g.recordMode || !g.level.goal) return std::nullopt;
    const std::optional<BestRide> best = findBestRide(levelFileBytes(g.level));
    if (!best) return std::nullopt;
    if (!best->problem.empty()) {
        tellBestNotUsed(*best);
        return std::nullopt;
    }
    raceGhost(g, best->recordingPath.c_str());
    // raceGhost returns nothing, so its success is read back from the ghost. A best whose ghost is
    // not shown gives no time to beat either.
    if (!ghostShown(g.ghost.ride)) return std::nullopt;
    return best->frames;
}

namespace {

// An unassisted finish against the best on the course: kept as the new best
// when it beats it (or there is none that proves itself), never otherwise.
void keepWhenBest(Game& g) {
    const std::int32_t frames = g.timing.framesTimed(g.timing.finishFrame);
    const std::optional<BestRide> best = findBestRide(levelFileBytes(g.level));
    if (best && !best->problem.empty()) tellBestNotUsed(*best);
    // A best with a problem counts as none: the finish is written whatever its time, and announced
    // as the first.
    const bool standing = best && best->problem.empty();
    // A tie keeps the old best: against 500 frames, a ride of 500 stops here and one of 499 is
    // written.
    if (standing && best->frames <= frames) {
        std::cout << "the best on this course stays " << timeText(best->frames) << std::endl;
        return;
    }
    const std::string failure = writeBestRide(g);
    if (!failure.empty()) {
        std::cerr << "skorva: this best time is not kept: " << failure << ".\n";
        return;
    }
    std::cout << "a new best on this course"
              << (standing ? " (the old best was " + timeText(best->frames) + ")" : std::string(" (the first)"))
              << std::endl;
}

}  // namespace

void tellTiming(Game& g, TimingEvent event) {
    if (event == TimingEvent::Finished) {
        const CourseTiming& timing = g.timing;
        std::cout << finishText(timing.framesTimed(timing.finishFrame), timing.assisted) << std::endl;
        if (!timing.assisted && g.recorder.file) keepWhenBest(g);
    } else if (event == TimingEvent::Ended) {
        std::cout << "The level changed: this ride is no longer timed." << std::endl;
    }
}

RideEnd rideEndOf(QuitCause cause) {
    switch (cause) {
        case QuitCause::Escape: return RideEnd::Escape;
        case QuitCause::Signal: return RideEnd::Signal;
        case QuitCause::WindowClosed:
        case QuitCause::None: break;
    }
    // QuitCause::None ends here as well, so an end without a quit cause is logged as a closed
    // window.
    return RideEnd::WindowClosed;
}

// In a ride, a held key that the controls cleared is 1 in window and 0 in keysLeft, so it goes
// back as 0. A tap is 0 in window, and the AND keeps it 0 even when keysLeft still has it down.
Keys keysForWindow(const Game& g, const LoopKeys& keys, const FrameEnd& end) {
    Keys handBack = keys.window;
    if (g.recordMode)
        for (int k = 0; k < key::stateArraySize; ++k) handBack[k] &= end.keysLeft[k];
    return handBack;
}

void takeWindowKeys(const Game&, LoopKeys& keys, const WindowEvents& events) {
    keys.frame = keys.window = events.keys;
    // Only the frame's copy takes the taps. A key tapped between frames has 0 in events.keys and 1
    // in wentDown, giving frame 1 and window 0; the next call overwrites frame, so the tap lasts
    // one frame.
    for (int k = 0; k < key::stateArraySize; ++k) keys.frame[k] |= events.wentDown[k];
}
