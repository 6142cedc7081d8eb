#include "tools/level/level_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/console/file_kind.h"

namespace leveltool {

namespace {

std::int32_t int32At(const std::string& bytes, std::size_t offset) {
    return decodeInt32LE(reinterpret_cast<const unsigned char*>(bytes.data()) + offset);
}

std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

}  // namespace

std::string encodeLevel(const std::vector<FileTriangle>& triangles) { return encodeLevelFile(triangles); }

std::string encodeLevel(const std::vector<FileTriangle>& triangles, const std::optional<Goal>& goal) {
    return goal ? encodeLevelFile(triangles) + encodeGoalBlock(*goal) : encodeLevelFile(triangles);
}

LevelBytes decodeLevel(const std::string& bytes, std::size_t fileSize) {
    LevelBytes level;
    level.opened = true;
    if (bytes.size() < 4) return level;
    level.hasCount = true;
    level.announced = int32At(bytes, 0);
    const std::size_t available = (fileSize - 4) / 24;
    const std::size_t wanted = level.announced > 0 ? static_cast<std::size_t>(level.announced) : 0;
    level.present = std::min(wanted, available);
    const std::size_t decoded = std::min({level.present, (bytes.size() - 4) / 24, std::size_t{triangleCapacity}});
    level.triangles.resize(decoded);
    for (std::size_t i = 0; i < decoded; ++i)
        for (std::size_t k = 0; k < 6; ++k) level.triangles[i][k] = int32At(bytes, 4 + 24 * i + 4 * k);
    if (level.present == wanted) {
        const std::size_t tailAt = 4 + 24 * level.present;
        level.extraBytes = fileSize - tailAt;
        if (tailAt < bytes.size()) {
            const auto* tail = reinterpret_cast<const unsigned char*>(bytes.data()) + tailAt;
            level.goal = decodeGoalBlock(tail, std::min(bytes.size() - tailAt, maxGoalBlockBytes));
            if (level.goal.status == GoalBlockStatus::Read) level.extraBytes -= level.goal.bytes;
        }
    }
    return level;
}

std::string readRegularFile(const std::string& path, std::size_t limit, std::string& bytes, std::size_t& fileSize) {
    // O_NONBLOCK: opening a FIFO without a writer must not wait; the type is
    // checked before anything is read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::string("cannot be read: ") + std::strerror(errno);
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        const std::string why = std::strerror(errno);
        close(fd);
        return "cannot be read: " + why;
    }
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        return "cannot be read: it is " + std::string(console::fileKindName(info.st_mode)) + ", not a file";
    }
    fileSize = static_cast<std::size_t>(info.st_size);
    bytes.assign(std::min(fileSize, limit), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const std::string why = std::strerror(errno);
            close(fd);
            return "cannot be read: " + why;
        }
        if (n == 0) break;  // shrank while being read
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    bytes.resize(got);
    if (got < std::min(fileSize, limit)) fileSize = got;
    return "";
}

std::string readInputFile(const std::string& path, std::string& bytes) {
    std::size_t size = 0;
    const std::string failure = readRegularFile(path, maxInputBytes, bytes, size);
    if (!failure.empty()) return failure;
    if (size > maxInputBytes)
        return "is larger than " + std::to_string(maxInputBytes >> 20) + " MiB, more than the tool reads";
    return "";
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool descriptorIsFile(int fd, const std::string& path) {
    struct stat sf {}, sp {};
    return fstat(fd, &sf) == 0 && stat(path.c_str(), &sp) == 0 && sf.st_dev == sp.st_dev && sf.st_ino == sp.st_ino;
}

std::string replaceFileAtomically(const std::string& path, const std::string& bytes) {
    // Renaming over a device, FIFO or directory would replace it with a file
    // (as root even /dev/null); only files are replaced.
    struct stat existing {};
    if (stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
        return "cannot replace " + path + ": it is " + console::fileKindName(existing.st_mode) + ", not a file";
    std::string temp = directoryOf(path) + ".skorva-level-XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return "cannot create a temporary file beside " + path + ": " + std::strerror(errno);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string why = std::strerror(errno);
            close(fd);
            unlink(temp.c_str());
            return "cannot write " + temp + ": " + why;
        }
        written += static_cast<std::size_t>(n);
    }
    // mkstemp makes the file private; a level is an ordinary file.
    fchmod(fd, 0644);
    if (close(fd) != 0 || std::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        unlink(temp.c_str());
        return "cannot replace " + path + ": " + why;
    }
    return "";
}

}  // namespace leveltool
