#include "tools/level/level_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/regular_file.h"
#include "tools/console/files.h"

namespace leveltool {

namespace {

std::int32_t int32At(const std::string& bytes, std::size_t offset) {
    return decodeInt32LE(reinterpret_cast<const unsigned char*>(bytes.data()) + offset);
}

}  // namespace

std::string encodeLevel(const std::vector<FileTriangle>& triangles) { return encodeLevelFile(triangles); }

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
    if (level.present == wanted) level.extraBytes = fileSize - 4 - 24 * level.present;
    return level;
}

std::string readRegularFile(const std::string& path, std::size_t limit, std::string& bytes, std::size_t& fileSize) {
    const platform::RegularFile file = platform::openRegularFile(path);
    if (file.error != 0) return std::string("cannot be read: ") + std::strerror(file.error);
    if (!file.ok()) return "cannot be read: it is " + std::string(platform::fileKindName(file.kind)) + ", not a file";
    fileSize = static_cast<std::size_t>(file.info.st_size);
    bytes.assign(std::min(fileSize, limit), '\0');
    const long got = platform::readFully(file.fd, bytes.data(), bytes.size());
    const std::string why = got < 0 ? std::strerror(errno) : "";
    close(file.fd);
    if (got < 0) return "cannot be read: " + why;
    // A file that shrank while it was read is what was read.
    bytes.resize(static_cast<std::size_t>(got));
    if (bytes.size() < std::min(fileSize, limit)) fileSize = bytes.size();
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

bool sameFile(const std::string& a, const std::string& b) { return console::sameFile(a, b); }

bool descriptorIsFile(int fd, const std::string& path) {
    struct stat sf {}, sp {};
    return fstat(fd, &sf) == 0 && stat(path.c_str(), &sp) == 0 && sf.st_dev == sp.st_dev && sf.st_ino == sp.st_ino;
}

std::string replaceFileAtomically(const std::string& path, const std::string& bytes) {
    return console::replaceFile(path, bytes);
}

}  // namespace leveltool
