/*
 * Opens inputs that must be regular files and puts outputs in place through a temporary file,
 * renamed over the target once it is complete. Output carries one write from open() through the
 * caller's bytes to commit(); abandon(), which the destructor also runs, drops what was not
 * committed. Standard output bypasses the temporary file and is neither renamed nor closed. Many
 * messages are built from errno, so their text is made before cleanup can change it.
 */
#include "tools/console/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace console {

namespace {

std::string withReason(const std::string& what) { return what + ": " + std::strerror(errno); }

// The folder part without its last slash: "a.rec" gives ".", "/a.rec" gives "/" and "out/a.rec"
// gives "out".
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The temporary name's stem: ".NAME." with NAME cut so that the stem, a
// process id and mkstemp's six letters fit a file name of 255 bytes.
std::string temporaryStem(const std::string& path) {
    // Two dots, up to ten digits of process id, the dash and six letters leave 236 bytes for NAME.
    constexpr std::size_t longestName = 255 - 2 - 10 - 1 - 6;
    return "." + nameOf(path).substr(0, longestName) + ".";
}

bool underSystemFolder(const std::string& folder) {
    char real[PATH_MAX];
    // Resolving the folder first catches links and ".." that lead into a system folder. One that
    // cannot be resolved counts as outside and is left for mkstemp to fail on.
    if (!::realpath(folder.c_str(), real)) return false;
    for (const char* system : {"/dev", "/proc", "/sys"}) {
        const std::size_t n = std::strlen(system);
        // The next character must end the path or be a slash, so "/dev/shm" matches "/dev" but
        // "/devices" does not.
        if (std::strncmp(real, system, n) == 0 && (real[n] == '\0' || real[n] == '/')) return true;
    }
    return false;
}

// A run killed by SIGKILL leaves its temporary file: ".NAME.PID-XXXXXX". A
// later run for the same output removes those whose process is gone.
void removeStaleTemporaries(const std::string& folder, const std::string& stem) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, stem.size(), stem) != 0) continue;
        const std::string rest = name.substr(stem.size());
        const std::size_t dash = rest.find('-');
        // What follows the stem must be one to ten characters, a dash and six more: "4321-aB3xYz"
        // has its dash at 4 and 11 characters, 4 + 7.
        if (dash == 0 || dash == std::string::npos || dash > 10 || rest.size() != dash + 7) continue;
        if (rest.find_first_not_of("0123456789") != dash) continue;
        const long pid = std::strtol(rest.c_str(), nullptr, 10);
        // Signal 0 sends nothing and only tests whether the process exists. Only ESRCH proves it
        // gone; EPERM means it lives under another user, so its file stays.
        if (pid <= 0 || pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        const std::string stale = folder + "/" + name;
        struct stat info {};
        if (::lstat(stale.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
            ::unlink(stale.c_str());
    }
    ::closedir(dir);
}

}  // namespace

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

bool isStandardOutput(const std::string& path) {
    if (path == "-") return true;
    struct stat out {}, named {};
    return ::fstat(STDOUT_FILENO, &out) == 0 && ::stat(path.c_str(), &named) == 0 && out.st_dev == named.st_dev &&
           out.st_ino == named.st_ino;
}

std::ostream& summaryStream(const std::string& outputPath) {
    return isStandardOutput(outputPath) ? std::cerr : std::cout;
}

int openForReading(const std::string& path, const std::string& noun, struct stat& info, std::string& error) {
    const platform::RegularFile file = platform::openRegularFile(path);
    if (file.ok()) {
        info = file.info;
        return file.fd;
    }
    if (file.error != 0)
        error = "cannot read " + quoted(path) + ": " + std::strerror(file.error);
    else
        error = quoted(path) + " is " + fileKindName(file.kind) + ", not " + noun;
    return -1;
}

std::string Output::open(const std::string& path, OutputStreams streams) {
    abandon();
    path_ = path;
    if (isStandardOutput(path)) {
        if (streams == OutputStreams::Refused) return "cannot write " + quoted(path) + ": it is standard output";
        fd_ = STDOUT_FILENO;
        direct_ = true;
        return "";
    }
    // Renaming over a device, FIFO or directory would replace it with a file
    // (as root even /dev/null); nothing in the system's folders is replaced.
    struct stat existing {};
    // stat follows links, so a link to a device is refused too; a name that does not exist yet
    // passes.
    if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
        return "cannot replace " + quoted(path) + ": it is " + fileKindName(existing.st_mode) + ", not a file";
    const std::string folder = folderOf(path);
    if (underSystemFolder(folder)) return "cannot write " + quoted(path) + ": it is in a folder of the system";
    const std::string stem = temporaryStem(path);
    removeStaleTemporaries(folder, stem);
    // The temporary file shares the target's folder because rename cannot cross file systems.
    std::string temp = (folder == "." && path.find('/') == std::string::npos ? "" : folder + "/") + stem +
                       std::to_string(::getpid()) + "-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return withReason("cannot create " + quoted(path));
    // mkstemp makes the file private; the outputs are ordinary files.
    ::fchmod(fd, 0644);
    // Set only once the file exists, so a failed open() leaves abandon() nothing to unlink.
    fd_ = fd;
    writing_ = temp;
    temporary_ = true;
    return "";
}

void Output::closeDescriptor() {
    if (fd_ >= 0 && !direct_) ::close(fd_);
    fd_ = -1;
}

std::string Output::commit() {
    if (direct_) {
        fd_ = -1;
        return "";
    }
    // close can report a write error that came late, so its result decides whether the rename
    // happens. A descriptor already released by closeDescriptor() counts as closed.
    const bool closed = fd_ < 0 || ::close(fd_) == 0;
    fd_ = -1;
    if (!closed) {
        const std::string error = withReason("cannot write " + quoted(path_));
        abandon();
        return error;
    }
    if (std::rename(writing_.c_str(), path_.c_str()) != 0) {
        const std::string error = withReason("cannot replace " + quoted(path_));
        abandon();
        return error;
    }
    temporary_ = false;
    return "";
}

void Output::abandon() {
    // close and unlink may change errno, which a caller may still want to report.
    const int savedErrno = errno;
    closeDescriptor();
    if (temporary_) ::unlink(writing_.c_str());
    temporary_ = false;
    direct_ = false;
    errno = savedErrno;
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        // write may take only part of the bytes, so the loop resumes after them; a result of 0
        // counts as failure, not as a retry.
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

std::string replaceFile(const std::string& path, const std::string& bytes, OutputStreams streams) {
    Output output;
    const std::string error = output.open(path, streams);
    if (!error.empty()) return error;
    if (!writeAll(output.fd(), bytes)) return withReason("cannot write " + quoted(path));
    return output.commit();
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace console
