/*
 * Opens a path without waiting, asks the opened descriptor for its type, and hands it on only for
 * a regular file; readFully then gathers bytes across short reads, and fileKindName puts a file
 * type into words.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

RegularFile openRegularFile(const std::string& path) {
    RegularFile file;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        file.error = errno;
        return file;
    }
    // The type is asked of the descriptor, not the path, so it describes the very file that will
    // be read.
    if (::fstat(fd, &file.info) != 0) {
        // Saved before close, which may overwrite errno.
        file.error = errno;
        ::close(fd);
        return file;
    }
    if (!S_ISREG(file.info.st_mode)) {
        file.kind = file.info.st_mode;
        ::close(fd);
        return file;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.fd = fd;
    return file;
}

long readFully(int fd, void* into, unsigned long size) {
    unsigned long got = 0;
    auto* bytes = static_cast<char*>(into);
    while (got < size) {
        const ssize_t n = ::read(fd, bytes + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<unsigned long>(n);
    }
    return static_cast<long>(got);
}

const char* fileKindName(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

}  // namespace platform
