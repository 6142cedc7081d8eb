#include "tools/cutter/cut_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/console/files.h"

namespace cutter {

namespace {

using console::quoted;

// Where the kept frames of the original ride lie in the cut one.
struct Renumbering {
    std::int64_t headEnd;    // frames below stay where they are
    std::int64_t tailBegin;  // the original frame that becomes frame headEnd
    bool tailKept;           // any frame from tailBegin on is kept
    std::int64_t removed() const { return tailBegin - headEnd; }
};

Renumbering renumberingOf(const CutPlan& plan, std::uint64_t recordCount) {
    const auto headEnd = static_cast<std::int64_t>(plan.head.count);
    // A cut to the end keeps no tail: the frames removed run to the end.
    const std::uint64_t tailBegin = plan.tail.count > 0 ? plan.tail.first : recordCount;
    return {headEnd, static_cast<std::int64_t>(tailBegin), plan.tail.count > 0};
}

std::int32_t frame32(std::int64_t frame) { return static_cast<std::int32_t>(frame); }

void cutLevels(const RideLog& log, const Renumbering& r, RideLog& cut) {
    for (const RideLevel& level : log.levels)
        if (level.firstFrame < r.headEnd) cut.levels.push_back(level);
    if (!r.tailKept) {
        // Even a ride cut down to nothing keeps the level it began on.
        if (cut.levels.empty() && !log.levels.empty()) cut.levels.push_back(log.levels.front());
        return;
    }
    const RideLevel* atTail = levelAt(log, frame32(r.tailBegin));
    if (atTail && (cut.levels.empty() || cut.levels.back().levelFile != atTail->levelFile))
        cut.levels.push_back({frame32(r.headEnd), atTail->levelFile});
    for (const RideLevel& level : log.levels)
        if (level.firstFrame > r.tailBegin) cut.levels.push_back({frame32(level.firstFrame - r.removed()), level.levelFile});
}

void cutKeys(const RideLog& log, const Renumbering& r, RideLog& cut) {
    for (const RideKeyChange& change : log.keyChanges)
        if (change.frame < r.headEnd) cut.keyChanges.push_back(change);
    if (!r.tailKept) return;
    // The first kept frame of the tail sees the keys its frame saw; the cut
    // ride's frame before it saw those of the last kept frame of the head.
    RideKeyCursor before, after;
    const Keys seenBefore = r.headEnd > 0 ? keysAtFrame(log, before, frame32(r.headEnd - 1)) : Keys{};
    const Keys& seenAfter = keysAtFrame(log, after, frame32(r.tailBegin));
    for (std::size_t code = 0; code < seenAfter.size(); ++code)
        if ((seenBefore[code] != 0) != (seenAfter[code] != 0))
            cut.keyChanges.push_back({frame32(r.headEnd), static_cast<std::uint16_t>(code), seenAfter[code] != 0});
    for (const RideKeyChange& change : log.keyChanges)
        if (change.frame > r.tailBegin)
            cut.keyChanges.push_back({frame32(change.frame - r.removed()), change.code, change.down});
}

void cutCuts(const RideLog& log, const Renumbering& r, RideLog& cut) {
    std::int64_t removed = r.removed();
    for (const RideCut& earlier : log.cuts) {
        if (earlier.frame < r.headEnd) cut.cuts.push_back(earlier);
        // A cut among the frames removed, or at either end of them, is part of this one.
        else if (earlier.frame <= r.tailBegin) removed += earlier.removed;
    }
    if (r.removed() > 0) cut.cuts.push_back({frame32(r.headEnd), frame32(std::min<std::int64_t>(removed, INT32_MAX))});
    for (const RideCut& later : log.cuts)
        if (later.frame > r.tailBegin) cut.cuts.push_back({frame32(later.frame - r.removed()), later.removed});
}

// The whole log file, at most maxCarriedLogBytes of it.
bool readLogFile(const std::string& path, std::string& bytes, std::string& why) {
    Recording file;
    if (!openRegularFile(path, "a ride log", file, why)) return false;
    if (file.size() > maxCarriedLogBytes) {
        why = quoted(path) + " is larger than trimbo carries (" + std::to_string(file.size()) + " bytes, more than " +
              std::to_string(maxCarriedLogBytes >> 20) + " MiB)";
        return false;
    }
    bytes.assign(static_cast<std::size_t>(file.size()), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(file.fd(), bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return true;
}

LogCarry notCarried(const std::string& target, const std::string& why) {
    // Only a file is removed: whatever else has that name is not a log.
    const std::string stale = rideLogPathFor(target);
    struct stat info {};
    if (::lstat(stale.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(stale.c_str());
    return {false, "the ride log was not carried (" + why + "); " + quoted(target) + " has none"};
}

}  // namespace

RideLog cutRideLog(const RideLog& log, const CutPlan& plan, std::uint64_t recordCount) {
    const Renumbering r = renumberingOf(plan, recordCount);
    RideLog cut;
    cut.header = log.header;
    if (keptRecordCount(plan) == recordCount) {
        cut = log;
    } else {
        cutLevels(log, r, cut);
        cutKeys(log, r, cut);
        cutCuts(log, r, cut);
        if (log.end) cut.end = RideLogEnd{frame32(static_cast<std::int64_t>(keptRecordCount(plan))), log.end->how};
        // A time is the frames ridden to the finish: with frames cut out of
        // the ride, it is no time of the ride any more.
        if (log.finish) {
            RideFinish untimed;
            untimed.gateCount = log.finish->gateCount;
            untimed.cut = true;
            cut.finish = untimed;
        }
    }
    indexRideLog(cut);
    return cut;
}

LogCarry carryRideLog(const Recording& recording, const CutPlan& plan, const std::string& target) {
    const std::string source = rideLogPathFor(recording.path());
    std::string bytes, why;
    if (::access(source.c_str(), F_OK) != 0 && errno == ENOENT) return notCarried(target, quoted(source) + " is missing");
    if (!readLogFile(source, bytes, why)) return notCarried(target, why);
    const RideLogRead read = readRideLog(bytes);
    std::optional<RideLogProblem> problem = read.problem;
    if (!problem) problem = compareWithRecording(read, static_cast<std::int64_t>(recordCount(recording)));
    if (problem) return notCarried(target, quoted(source) + ": " + describeRideLogProblem(*problem));
    if (read.log.levels.empty()) return notCarried(target, quoted(source) + " holds no level");

    const RideLog cut = cutRideLog(read.log, plan, recordCount(recording));
    const std::string logTarget = rideLogPathFor(target);
    if (!writeFileBeside(logTarget, encodeRideLog(cut), why)) return notCarried(target, why);
    std::string line = "wrote " + quoted(logTarget) + ", its ride log";
    if (keptRecordCount(plan) < recordCount(recording))
        line += ", with the cut marked at frame " + std::to_string(plan.head.count);
    return {true, line};
}

}  // namespace cutter
