/*
 * Keeps one recording and ride log per course, named by a hash of the level bytes, and vouches for
 * a stored ride only after simulating it again. Finding and listing share one proof, which checks
 * the log's claims before it replays and compares the frames. Writing goes the other way: it reads
 * the current ride back from disk, cuts it at the finish and puts both files in place. Failures
 * travel as text, with an empty string meaning success.
 */
#include "game/best_times.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "game/ride_again.h"
#include "platform/sha256.h"

namespace {

constexpr const char* recordingSuffix = ".rec";

// Follows symbolic links, so a link to a regular file counts. Folders and pipes are turned away
// before anything opens them; opening a pipe could block.
bool isRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Reads in 64 KiB pieces and may run past limit by up to one piece, which is how an oversized file
// is noticed. Unless ok is true, the returned bytes may be empty or incomplete.
std::string readWholeFile(const std::string& path, std::size_t limit, bool& ok) {
    ok = false;
    if (!isRegularFile(path)) return "";
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    char buffer[1 << 16];
    while (in && bytes.size() <= limit) {
        in.read(buffer, sizeof buffer);
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    // The last read normally sets the fail and end-of-file bits, so only bad() counts as a read
    // error.
    ok = !in.bad() && bytes.size() <= limit;
    return bytes;
}

// Every folder on the way to dir, as mkdir -p makes them.
bool makeFolders(const std::string& dir) {
    // The search starts at 1 to skip a leading slash. For "/a/b" it makes "/a", then finds no
    // further slash, so substr takes the whole path and the loop ends after "/a/b".
    for (std::size_t slash = dir.find('/', 1); ; slash = dir.find('/', slash + 1)) {
        const std::string part = dir.substr(0, slash);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

// A temporary file beside path, renamed over it once whole.
std::string writeAtomically(const std::string& path, const std::string& bytes) {
    // Staying in the same folder keeps the rename within one file system, where it replaces the
    // old file in one step.
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return "cannot create a file beside " + path + ": " + std::strerror(errno);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    // mkstemp creates the file readable by its owner alone.
    fchmod(fd, 0644);
    // The data is forced to disk before the rename, so that a crash should not leave the final
    // name on unwritten contents.
    const bool whole = written == bytes.size() && fsync(fd) == 0;
    // close stands first so that the descriptor is released even when writing failed; the rename
    // is reached only when all else succeeded.
    if (close(fd) != 0 || !whole || std::rename(temp.c_str(), path.c_str()) != 0) {
        // Taken before unlink, which may change errno.
        const std::string why = std::strerror(errno);
        unlink(temp.c_str());
        return "cannot write " + path + ": " + why;
    }
    return "";
}

std::string dirOrDefault(const std::string& dir) { return dir.empty() ? bestTimesDir() : dir; }

// A best's recording may be long, but not longer than a day's ride.
constexpr std::size_t maxBestBytes = std::size_t{64} << 20;

}  // namespace

std::string bestTimesDir() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored and HOME is tried instead.
    if (data && data[0] == '/') return std::string(data) + "/skorva/best";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::string(home) + "/.local/share/skorva/best";
    return "";
}

std::string courseKey(const std::string& levelBytes) {
    const std::array<std::uint8_t, 32> digest =
        platform::sha256(reinterpret_cast<const unsigned char*>(levelBytes.data()), levelBytes.size());
    static const char hex[] = "0123456789abcdef";
    std::string key;
    // Eight bytes give 16 digits, high half first: a byte of 0x3f becomes "3f".
    for (int i = 0; i < 8; ++i) {
        key.push_back(hex[digest[i] >> 4]);
        key.push_back(hex[digest[i] & 15]);
    }
    return key;
}

BestRide proveBestRide(const std::string& recordingPath, const std::string& key) {
    BestRide best;
    best.recordingPath = recordingPath;
    bool ok = false;
    const std::string records = readWholeFile(recordingPath, maxBestBytes, ok);
    if (!ok) {
        best.problem = "cannot be read";
        return best;
    }
    if (records.size() % sizeof(FrameRecord) != 0) {
        best.problem = "is not a whole number of records";
        return best;
    }
    const std::int64_t count = static_cast<std::int64_t>(records.size() / sizeof(FrameRecord));
    const RideLogRead read = readRideLogFile(rideLogPathFor(recordingPath));
    std::optional<RideLogProblem> problem = read.problem;
    if (!problem && read.opened) problem = compareWithRecording(read, count);
    const RideLog& log = read.log;
    // The first matching problem is reported, and the order matters: later tests use
    // levels.front() and log.finish, which the earlier ones have shown to exist.
    if (!read.opened)
        best.problem = "has no ride log";
    else if (problem)
        best.problem = "has a damaged ride log (" + describeRideLogProblem(*problem) + ")";
    else if (log.levels.empty())
        best.problem = "has a ride log without a level";
    else if (!key.empty() && courseKey(log.levels.front().levelFile) != key)
        best.problem = "was ridden on another course";
    else if (!log.finish || !log.finish->finished())
        best.problem = "does not finish";
    else if (log.finish->assisted)
        best.problem = "is assisted";
    if (!best.problem.empty()) return best;
    // Filled in before the replay, so a ride that fails the frame comparison still shows when and
    // where it was ridden. frames stays 0 until the whole proof succeeds.
    best.date = log.header.startDate;
    best.time = log.header.startTime;
    best.levelPath = log.header.levelPath;

    RideAgain again = startRideAgain(log);
    for (std::int64_t frame = 0; frame < count; ++frame) {
        const FrameRecord ridden = rideNextFrame(again);
        // The comparison is by bytes with no tolerance, so one differing bit in a record rejects
        // the ride.
        if (std::memcmp(&ridden, records.data() + frame * static_cast<std::int64_t>(sizeof(FrameRecord)),
                        sizeof ridden) != 0) {
            best.problem = "differs from its ride ridden again at frame " + std::to_string(frame);
            return best;
        }
    }
    best.problem = finishProblem(*log.finish, again.game->timing);
    // Frames count from 0, so a finish in frame 299 is a time of 300 frames.
    if (best.problem.empty()) best.frames = log.finish->frame + 1;
    return best;
}

std::optional<BestRide> findBestRide(const std::string& levelBytes, const std::string& dir) {
    const std::string folder = dirOrDefault(dir);
    if (folder.empty()) return std::nullopt;
    const std::string key = courseKey(levelBytes);
    const std::string path = folder + "/" + key + recordingSuffix;
    struct stat info {};
    // lstat does not follow links, so a dangling link still counts as a best and comes back with
    // the problem "cannot be read" instead of as no best.
    if (lstat(path.c_str(), &info) != 0) return std::nullopt;
    return proveBestRide(path, key);
}

std::vector<BestRide> listBestRides(const std::string& dir) {
    const std::string folder = dirOrDefault(dir);
    std::vector<std::string> names;
    if (DIR* d = folder.empty() ? nullptr : opendir(folder.c_str())) {
        while (const dirent* entry = readdir(d)) {
            const std::string name = entry->d_name;
            const std::size_t suffix = std::strlen(recordingSuffix);
            // The strict size test skips a file named just ".rec" and keeps the subtraction from
            // wrapping. Ride logs and temporary files end differently and are passed over.
            if (name.size() > suffix && name.compare(name.size() - suffix, suffix, recordingSuffix) == 0)
                names.push_back(name);
        }
        closedir(d);
    }
    // readdir promises no order.
    std::sort(names.begin(), names.end());
    std::vector<BestRide> bests;
    // The name without its suffix serves as the key, so a recording renamed to another course's
    // key is reported as ridden on another course.
    for (const std::string& name : names)
        bests.push_back(proveBestRide(folder + "/" + name, name.substr(0, name.size() - std::strlen(recordingSuffix))));
    return bests;
}

// Replaces an existing best without comparing times; that decision rests with the caller.
std::string writeBestRide(Game& game, const std::string& dir) {
    const std::string folder = dirOrDefault(dir);
    if (folder.empty()) return "no folder for best times (neither XDG_DATA_HOME nor HOME is set)";
    const CourseTiming& timing = game.timing;
    if (!timing.finished() || timing.assisted) return "the ride has no unassisted finish";
    if (!game.recorder.file) return "the ride is not recorded";
    // The recording is read back from disk below, so buffered records have to be there first.
    flushRecorder(game.recorder);
    const std::int32_t frames = timing.finishFrame + 1;
    bool ok = false;
    std::string records = readWholeFile(game.recorder.path, maxBestBytes, ok);
    const std::size_t recordBytes = static_cast<std::size_t>(frames) * sizeof(FrameRecord);
    if (!ok || records.size() < recordBytes) return "cannot read the ride's recording " + game.recorder.path;
    // Drops the records after the finish: with finishFrame 299, the first 300 remain.
    records.resize(recordBytes);
    RideLogRead read = readRideLogFile(game.recorder.log.path);
    if (!read.opened || read.problem || read.log.levels.empty())
        return "cannot read the ride's log " + game.recorder.log.path;
    // The ride up to its finish: what came after it is no part of the time.
    RideLog log = read.log;
    // With frames at 300, a level starting in frame 299 stays and one starting in frame 300 goes;
    // key changes follow the same rule.
    log.levels.erase(std::remove_if(log.levels.begin(), log.levels.end(),
                                    [&](const RideLevel& l) { return l.firstFrame >= frames; }),
                     log.levels.end());
    log.keyChanges.erase(std::remove_if(log.keyChanges.begin(), log.keyChanges.end(),
                                        [&](const RideKeyChange& k) { return k.frame >= frames; }),
                         log.keyChanges.end());
    log.cuts.clear();
    log.finish = rideFinishOf(timing);
    log.end = RideLogEnd{frames, RideEnd::Finished};
    indexRideLog(log);
    if (!makeFolders(folder)) return "cannot make the folder " + folder + ": " + std::strerror(errno);
    // Hashes the log's first level, the same bytes proveBestRide checks against the name.
    const std::string path = folder + "/" + courseKey(log.levels.front().levelFile) + recordingSuffix;
    // The log goes first and the recording only if that worked. Lookups search for the recording,
    // so a course's first best stays invisible until both files are in place.
    std::string failure = writeAtomically(rideLogPathFor(path), encodeRideLog(log));
    if (failure.empty()) failure = writeAtomically(path, records);
    return failure;
}
