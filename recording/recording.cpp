#include "recording/recording.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "physics/keys.h"
#include "platform/clock.h"

std::string makeRecordingPath(const std::string& baseDir, const std::string& date,
                              const std::string& time) {
    std::string path = baseDir + "m" + date + "-" + time + ".rec";
    for (char& c : path)
        if (c == '/') c = '-';
    for (std::size_t i = 2; i < path.size(); ++i)
        if (path[i] == ':') path[i] = '-';
    return path;
}

std::string makeRecordingPath(const std::string& baseDir) {
    return makeRecordingPath(baseDir, platform::localDateText(), platform::localTimeText());
}

std::string baseDirOf(const std::string& programPath) {
    const std::size_t lastBackslash = programPath.rfind('\\');
    if (lastBackslash == std::string::npos) return "";
    return programPath.substr(0, lastBackslash + 1);
}

namespace {

std::string withNumberSuffix(const std::string& path, int number) {
    const std::string extension = ".rec";
    const bool hasExtension = path.size() >= extension.size() &&
                              path.compare(path.size() - extension.size(), extension.size(), extension) == 0;
    const std::string stem = hasExtension ? path.substr(0, path.size() - extension.size()) : path;
    return stem + "-" + std::to_string(number) + (hasExtension ? extension : "");
}

}  // namespace

bool openRecorder(Recorder& recorder, const std::string& path) {
    recorder.pendingCount = 0;
    recorder.writeFailed = false;
    recorder.path = path;
    // "x": exclusive create, so a ride started in the same second as another
    // never empties the other's recording.
    for (int number = 1; number < 10000; ++number) {
        const std::string candidate = number == 1 ? path : withNumberSuffix(path, number);
        recorder.file = std::fopen(candidate.c_str(), "wbx");
        if (recorder.file) {
            recorder.path = candidate;
            // Unbuffered: the recorder collects whole records itself and hands
            // each batch to one write.
            std::setvbuf(recorder.file, nullptr, _IONBF, 0);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

void flushRecorder(Recorder& recorder) {
    if (recorder.pendingCount > 0 && recorder.file) {
        const std::size_t written =
            std::fwrite(recorder.pending, sizeof(FrameRecord), recorder.pendingCount, recorder.file);
        if (written != static_cast<std::size_t>(recorder.pendingCount)) recorder.writeFailed = true;
    }
    recorder.pendingCount = 0;
    flushRideLog(recorder.log);
}

void writeFrame(Recorder& recorder, const SimState& sim) {
    FrameRecord& record = recorder.pending[recorder.pendingCount++];
    for (int k = 0; k < 3; ++k) record.pos[k] = sim.pos[k];
    record.centre = sim.centre;
    if (recorder.pendingCount == Recorder::framesPerFlush) flushRecorder(recorder);
}

bool closeRecorder(Recorder& recorder) {
    flushRecorder(recorder);
    if (recorder.file) {
        if (std::fclose(recorder.file) != 0) recorder.writeFailed = true;
        recorder.file = nullptr;
    }
    closeRideLog(recorder.log);
    return !recorder.writeFailed;
}

Player::~Player() { closePlayer(*this); }

bool openPlayer(Player& player, const std::string& path) {
    closePlayer(player);
    player.nextByte = 0;
    player.shownRecord = 0;
    player.atEnd = false;
    player.readError = false;
    player.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (player.fd < 0) return false;
    struct stat info {};
    const bool known = fstat(player.fd, &info) == 0;
    player.seekable = known && S_ISREG(info.st_mode);
    player.stream = known && S_ISFIFO(info.st_mode);
    return true;
}

void closePlayer(Player& player) {
    if (player.fd >= 0) ::close(player.fd);
    player.fd = -1;
}

namespace {

// Up to length bytes at offset (or, on a player that cannot seek, the next
// ones); fewer only at the end of the data. -1 on a read error.
long readBytes(Player& player, std::uint64_t offset, char* into, std::size_t length) {
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n = player.seekable
                              ? ::pread(player.fd, into + got, length - got, static_cast<off_t>(offset + got))
                              : ::read(player.fd, into + got, length - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<long>(got);
}

// The first length bytes of a record over the fields: the whole record, or
// as far as a partial one goes, each field keeping what it lacks.
void applyRecordBytes(SimState& sim, const char* bytes, std::size_t length) {
    FrameRecord record;
    for (int k = 0; k < 3; ++k) record.pos[k] = sim.pos[k];
    record.centre = sim.centre;
    decodeFrameRecord(bytes, length, record);
    for (int k = 0; k < 3; ++k) sim.pos[k] = record.pos[k];
    sim.centre = record.centre;
}

}  // namespace

bool readFrame(Player& player, SimState& sim) {
    if (player.atEnd || player.readError) return false;
    // A player that failed to open reads nothing and never ends.
    if (player.fd < 0) return true;
    char bytes[sizeof(FrameRecord)];
    const long got = readBytes(player, player.nextByte, bytes, sizeof bytes);
    // A read error (a directory, a failing disk) ends the replay on the next
    // call, as the end of the file does.
    if (got < 0) {
        player.readError = true;
        return true;
    }
    applyRecordBytes(sim, bytes, static_cast<std::size_t>(got));
    if (got > 0) player.shownRecord = player.nextByte / sizeof(FrameRecord);
    player.nextByte += static_cast<std::uint64_t>(got);
    if (got < static_cast<long>(sizeof bytes)) player.atEnd = true;
    return true;
}

bool recordWaiting(const Player& player) {
    if (!player.stream || player.fd < 0 || player.atEnd || player.readError) return false;
    pollfd ready{player.fd, POLLIN, 0};
    if (::poll(&ready, 1, 0) < 0) return false;
    // The writer is gone (or the FIFO broke): the read cannot wait.
    if (ready.revents & (POLLHUP | POLLERR | POLLNVAL)) return false;
    int buffered = 0;
    if (::ioctl(player.fd, FIONREAD, &buffered) < 0) return false;
    return buffered < static_cast<int>(sizeof(FrameRecord));
}

void fastForward(Player& player, const unsigned char* keys) {
    if (!keys[key::f] || player.fd < 0) return;
    for (int skip = 0; skip < 3 && !player.atEnd && !player.readError && !recordWaiting(player); ++skip) {
        char bytes[sizeof(FrameRecord)];
        const long got = readBytes(player, player.nextByte, bytes, sizeof bytes);
        if (got < 0) {
            player.readError = true;
            return;
        }
        player.nextByte += static_cast<std::uint64_t>(got);
        if (got < static_cast<long>(sizeof bytes)) player.atEnd = true;
    }
}

RecordCount countRecords(const Player& player) {
    struct stat info {};
    if (!player.seekable || fstat(player.fd, &info) != 0 || info.st_size <= 0) return {};
    const auto size = static_cast<std::uint64_t>(info.st_size);
    return {size / sizeof(FrameRecord), size % sizeof(FrameRecord) != 0};
}

bool showRecord(Player& player, SimState& sim, std::uint64_t index) {
    const RecordCount count = countRecords(player);
    if (count.shown() == 0) return false;
    if (index >= count.shown()) index = count.whole > 0 ? count.whole - 1 : 0;
    // The partial last record lies over the one before it, as playing on
    // into it shows it.
    const std::uint64_t first = index == count.whole && index > 0 ? index - 1 : index;
    for (std::uint64_t k = first; k <= index; ++k) {
        char bytes[sizeof(FrameRecord)];
        const long got = readBytes(player, k * sizeof(FrameRecord), bytes, sizeof bytes);
        if (got < 0) {
            player.readError = true;
            return false;
        }
        applyRecordBytes(sim, bytes, static_cast<std::size_t>(got));
    }
    player.shownRecord = index;
    return true;
}
