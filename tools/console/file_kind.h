#pragma once
// How the console tools name a file that is not a regular one when they
// refuse it: "... is a directory, not a recording".

#include <sys/stat.h>

namespace console {

inline const char* fileKindName(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

}  // namespace console
