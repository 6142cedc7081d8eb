/*
 * Reads the tool's inputs up to a bound and tells whether two names, or a name and an open
 * descriptor, mean one file. readInputFile rests on readRegularFile, which reports the file's size
 * beside the capped bytes; comparing two paths and replacing a file are passed on to the console
 * helpers. The reading and replacing functions return an empty string for success.
 */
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

std::string readRegularFile(const std::string& path, std::size_t limit, std::string& bytes, std::size_t& fileSize) {
    const platform::RegularFile file = platform::openRegularFile(path);
    if (file.error != 0) return std::string("cannot be read: ") + std::strerror(file.error);
    if (!file.ok()) return "cannot be read: it is " + std::string(platform::fileKindName(file.kind)) + ", not a file";
    fileSize = static_cast<std::size_t>(file.info.st_size);
    bytes.assign(std::min(fileSize, limit), '\0');
    const long got = platform::readFully(file.fd, bytes.data(), bytes.size());
    // The error text is taken before close, which may overwrite errno.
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
    // At most 64 MiB were read, but size is the file's own, so a 65 MiB file is refused here
    // rather than cut short.
    if (size > maxInputBytes)
        return "is larger than " + std::to_string(maxInputBytes >> 20) + " MiB, more than the tool reads";
    return "";
}

bool sameFile(const std::string& a, const std::string& b) { return console::sameFile(a, b); }

bool descriptorIsFile(int fd, const std::string& path) {
    struct stat sf {}, sp {};
    // Device and inode together identify a file whatever name leads to it; a failed call counts as
    // no match.
    return fstat(fd, &sf) == 0 && stat(path.c_str(), &sp) == 0 && sf.st_dev == sp.st_dev && sf.st_ino == sp.st_ino;
}

std::string replaceFileAtomically(const std::string& path, const std::string& bytes) {
    return console::replaceFile(path, bytes);
}

}  // namespace leveltool
