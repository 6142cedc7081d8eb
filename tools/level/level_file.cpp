#include "tools/level/level_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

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

LevelBytes decodeLevel(const std::string& bytes) {
    LevelBytes level;
    level.opened = true;
    if (bytes.size() < 4) return level;
    level.hasCount = true;
    level.announced = int32At(bytes, 0);
    const std::size_t available = (bytes.size() - 4) / 24;
    const std::size_t wanted = level.announced > 0 ? static_cast<std::size_t>(level.announced) : 0;
    const std::size_t present = wanted < available ? wanted : available;
    level.triangles.resize(present);
    for (std::size_t i = 0; i < present; ++i)
        for (std::size_t k = 0; k < 6; ++k) level.triangles[i][k] = int32At(bytes, 4 + 24 * i + 4 * k);
    if (present == wanted) level.extraBytes = bytes.size() - 4 - 24 * present;
    return level;
}

bool readWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string replaceFileAtomically(const std::string& path, const std::string& bytes) {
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
