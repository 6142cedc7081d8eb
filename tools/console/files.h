#pragma once
// Files as the console tools read and write them: inputs opened only when
// they are regular files (never waiting on a FIFO), outputs replaced in one
// step through a temporary file beside them, and paths quoted in messages.
//
// Where an output goes:
// - a regular file or a new name: written to a temporary file beside it and
//   renamed over it, so a reader sees the old file or the new one, never a
//   half-written one; temporary files that a killed run of the same output
//   left behind are removed first;
// - "-", standard output under another name (/dev/stdout, /proc/self/fd/1),
//   a FIFO, a character device or a socket, also through a link: written
//   into directly, where the command allows a stream (otherwise refused);
// - a directory, a block device, or a name to create or replace under /dev
//   or /proc: refused. A rename never replaces a link to something that is
//   not a regular file, nor anything in those folders.

#include <sys/stat.h>

#include <ostream>
#include <string>

#include "platform/regular_file.h"

namespace console {

using platform::fileKindName;

// "\"PATH\"", how every message shows a path.
std::string quoted(const std::string& path);

// "-", or a name of the file that standard output is (/dev/stdout).
bool isStandardOutput(const std::string& path);
// Where a command's summary line goes: standard error when the output itself
// goes to standard output, else standard output.
std::ostream& summaryStream(const std::string& outputPath);

// Opens a regular file for reading; the descriptor, or -1 and one line in
// error: "cannot read "P": why" or ""P" is a FIFO, not NOUN".
int openForReading(const std::string& path, const std::string& noun, struct stat& info, std::string& error);

enum class OutputStreams { Refused, Allowed };

// One output being written. open() picks its way (see above); the bytes go
// to fd(), or to the file at writingPath() for a writer that opens files by
// name; commit() puts them in place. An output never committed leaves the
// old file as it was and no temporary file.
class Output {
public:
    Output() = default;
    ~Output() { abandon(); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // "" when the output can be written, else one line saying why not.
    std::string open(const std::string& path, OutputStreams streams = OutputStreams::Allowed);
    int fd() const { return fd_; }
    // Closes the descriptor, for a writer that opens writingPath() itself.
    void closeDescriptor();
    const std::string& writingPath() const { return writing_; }
    bool direct() const { return direct_; }
    // Closes and renames into place; "" or one line saying what failed.
    std::string commit();
    // Removes the temporary file; the output stays as it was.
    void abandon();

private:
    std::string path_;
    std::string writing_;
    int fd_ = -1;
    bool direct_ = false;
    bool temporary_ = false;
};

// Writes all of bytes to fd; false on a write error (errno tells it).
bool writeAll(int fd, const std::string& bytes);

// Writes bytes as the output at path, in one step; "" or one line.
std::string replaceFile(const std::string& path, const std::string& bytes,
                        OutputStreams streams = OutputStreams::Allowed);

// True when both paths name one existing file (device and inode), through links too.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace console
