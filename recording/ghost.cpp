/*
 * Keeps another ride's recording open and reads one 64-byte record at a time into a pose.
 * openGhost fills in the ghost only after the file's type, its size and its ride log have passed;
 * ghostPoseAt later uses that log to find the drive wheel. For a frame, ghostFrameAt pairs the
 * pose last drawn with the one to draw, and keepDrawnGhost must come after the drawing, since it
 * overwrites the pose to erase.
 */
#include "recording/ghost.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "recording/recording.h"

Ghost::~Ghost() { closeGhost(*this); }

namespace {

// Why the ghost's ride log cannot tell its course, or "" when it can.
std::string courseProblem(const RideLogRead& read, const std::string& logPath, const std::string& courseLevel) {
    const std::string quoted = "\"" + logPath + "\"";
    if (!read.opened) return "has no ride log " + quoted + " to tell its course by";
    if (read.problem) return "has a ride log " + quoted + " that is damaged at " + describeRideLogProblem(*read.problem);
    if (read.log.levels.empty()) return "has a ride log " + quoted + " that holds no level";
    if (read.log.levels.front().levelFile != courseLevel)
        return "was ridden on another course (the first level of its ride log " + quoted + " is not the one in use)";
    return "";
}

bool readRecord(int fd, std::uint64_t index, FrameRecord& record) {
    char* into = reinterpret_cast<char*>(&record);
    std::size_t got = 0;
    while (got < sizeof record) {
        // Record 3 starts at byte 192; if a first read brings 40 bytes, the next asks for 24 at
        // byte 232.
        const ssize_t n =
            ::pread(fd, into + got, sizeof record - got, static_cast<off_t>(index * sizeof record + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string openGhost(Ghost& ghost, const std::string& path, const std::string& courseLevel) {
    closeGhost(ghost);
    // Without blocking: a FIFO would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::string("cannot be opened (") + std::strerror(errno) + ")";
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return S_ISDIR(info.st_mode) ? "is a directory, not a recording" : "is not a recording file";
    }
    // Whole records only: a file of 200 bytes counts as 3, its last 8 bytes ignored.
    const std::uint64_t records = static_cast<std::uint64_t>(info.st_size) / sizeof(FrameRecord);
    // Zero has to be refused here: ghostPoseAt clamps to records - 1, which would wrap round in
    // unsigned arithmetic.
    if (records == 0) {
        ::close(fd);
        return "holds no records";
    }
    const std::string logPath = rideLogPathFor(path);
    RideLogRead read = readRideLogFile(logPath);
    const std::string problem = courseProblem(read, logPath, courseLevel);
    if (!problem.empty()) {
        ::close(fd);
        return problem;
    }
    ghost.fd = fd;
    ghost.path = path;
    ghost.records = records;
    ghost.log = std::move(read.log);
    ghost.course = courseLevel;
    ghost.pose = GhostPose{};
    ghostPoseAt(ghost, 0);
    return "";
}

void closeGhost(Ghost& ghost) {
    if (ghost.fd >= 0) ::close(ghost.fd);
    ghost.fd = -1;
}

const GhostPose& ghostPoseAt(Ghost& ghost, std::uint64_t index) {
    if (ghost.fd < 0) return ghost.pose;
    if (index >= ghost.records) index = ghost.records - 1;
    // Read into a local first, so a read that fails halfway cannot leave the pose mixed from two
    // records.
    FrameRecord record;
    if (!readRecord(ghost.fd, index, record)) return ghost.pose;
    for (int k = 0; k < 3; ++k) ghost.pose.pos[k] = record.pos[k];
    ghost.pose.centre = record.centre;
    // Clamped before narrowing, since a larger index would not fit in 32 bits.
    const auto frame = static_cast<std::int32_t>(index > INT32_MAX ? INT32_MAX : index);
    ghost.pose.driveWheel = driveWheelAt(ghost.log, frame);
    return ghost.pose;
}

GhostFrame ghostFrameAt(SceneGhost& ghost, std::uint64_t record) {
    GhostFrame frame;
    // Points at the separate copy, because ghostPoseAt on the next line may overwrite ride.pose,
    // which the frame before drew from.
    if (ghost.onScreen) frame.erased = &ghost.drawn;
    if (ghostShown(ghost.ride)) frame.drawn = &ghostPoseAt(ghost.ride, record);
    return frame;
}

void keepDrawnGhost(SceneGhost& ghost, const GhostFrame& frame) {
    ghost.onScreen = frame.drawn != nullptr;
    if (frame.drawn) ghost.drawn = *frame.drawn;
}
