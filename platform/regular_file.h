#pragma once
// Opening a file for reading only when it is a regular file. A FIFO without
// a writer would make a plain open wait for ever, and a device such as
// /dev/zero never ends; the game and the tools look at the file they opened
// and read it only when it is an ordinary file.

#include <sys/stat.h>

#include <string>

namespace platform {

struct RegularFile {
    int fd = -1;          // open for reading (blocking, close-on-exec) when it is a regular file
    int error = 0;        // errno of a failed open or fstat
    mode_t kind = 0;      // the file's type when it is not a regular file
    struct stat info {};  // of the opened file
    bool ok() const { return fd >= 0; }
};

// Never waits: the open itself does not block on a FIFO, and a file that is
// not regular is closed again at once without a byte read.
RegularFile openRegularFile(const std::string& path);

// Reads up to size bytes at the file's current position, retrying after
// signals; the number read (fewer at the end of the file), or -1.
long readFully(int fd, void* into, unsigned long size);

// "a directory", "a FIFO", "a socket", "a device" or "not a regular file".
const char* fileKindName(mode_t mode);

}  // namespace platform
