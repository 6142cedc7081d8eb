#include "tools/cutter/cutter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <istream>
#include <limits>
#include <new>
#include <ostream>
#include <system_error>
#include <thread>
#include <vector>

namespace cutter {

namespace {

// Linux moves at most about 2 GiB in one read or write; stay well below it.
constexpr std::size_t maxTransfer = std::size_t{1} << 30;

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

std::string withReason(const std::string& what) { return what + ": " + std::strerror(errno); }

// A regular file is read into storage of exactly its size. Anything longer
// than stat said (a growing file, a pipe) makes the storage grow, which is the
// only case that ever copies the bytes read so far.
bool growStorage(RecordingBytes& recording, std::size_t& capacity) {
    const std::size_t wanted = std::max<std::size_t>(capacity * 2, 1 << 16);
    std::unique_ptr<char[]> bigger(new (std::nothrow) char[wanted]);
    if (!bigger) return false;
    if (recording.size) std::memcpy(bigger.get(), recording.data.get(), recording.size);
    recording.data = std::move(bigger);
    capacity = wanted;
    return true;
}

// Reads on until end of file. False with errno set on a read error, or with
// errno = ENOMEM when the storage cannot grow.
bool readOn(int fd, RecordingBytes& recording, std::size_t capacity) {
    for (;;) {
        if (recording.size == capacity) {
            // Full: only a read that still returns data says the file goes on.
            char probe;
            const ssize_t got = ::read(fd, &probe, 1);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return false;
            if (got == 0) return true;
            if (!growStorage(recording, capacity)) {
                errno = ENOMEM;
                return false;
            }
            recording.data[recording.size++] = probe;
            continue;
        }
        const std::size_t room = std::min(capacity - recording.size, maxTransfer);
        const ssize_t got = ::read(fd, recording.data.get() + recording.size, room);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        recording.size += static_cast<std::size_t>(got);
    }
}

constexpr unsigned maxReaders = 8;

struct PartRead {
    std::size_t first = 0;
    std::size_t end = 0;
    std::size_t got = 0;  // bytes read from first on
    int error = 0;        // errno of a failed read, 0 if none
};

void readPart(int fd, char* storage, PartRead& part) {
    while (part.first + part.got < part.end) {
        const std::size_t offset = part.first + part.got;
        const ssize_t got = ::pread(fd, storage + offset, std::min(part.end - offset, maxTransfer),
                                    static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) part.error = errno;
        if (got <= 0) return;
        part.got += static_cast<std::size_t>(got);
    }
}

std::vector<PartRead> splitIntoParts(std::size_t size, std::size_t minPartSize) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t count = std::max<std::size_t>(1, std::min<std::size_t>({size / minPartSize, cores, maxReaders}));
    const std::size_t step = (size / count + recordSize - 1) / recordSize * recordSize;
    std::vector<PartRead> parts(count);
    for (std::size_t i = 0; i < count; ++i) {
        parts[i].first = std::min(size, i * step);
        parts[i].end = i + 1 == count ? size : std::min(size, (i + 1) * step);
    }
    return parts;
}

// Fills the storage's capacity from offset 0. recording.size ends at the
// first part that came up short (a file that shrank meanwhile). False with
// errno set on a read error.
bool readInParts(int fd, RecordingBytes& recording, std::size_t capacity, std::size_t minPartSize) {
    std::vector<PartRead> parts = splitIntoParts(capacity, minPartSize);
    std::vector<std::thread> readers;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        try {
            readers.emplace_back(readPart, fd, recording.data.get(), std::ref(parts[i]));
        } catch (const std::system_error&) {
            readPart(fd, recording.data.get(), parts[i]);  // no thread to spare: read it here
        }
    }
    readPart(fd, recording.data.get(), parts[0]);
    for (std::thread& reader : readers) reader.join();

    recording.size = 0;
    for (const PartRead& part : parts) {
        if (part.error) {
            errno = part.error;
            return false;
        }
        recording.size += part.got;
        if (part.first + part.got < part.end) break;
    }
    return true;
}

bool allocate(RecordingBytes& recording, std::size_t capacity) {
    if (capacity == 0) return true;
    recording.data.reset(new (std::nothrow) char[capacity]);
    if (!recording.data) errno = ENOMEM;
    return recording.data != nullptr;
}

// The size stat saw is read in parts; whatever follows it is read on from there.
bool readWhole(int fd, RecordingBytes& recording, std::size_t capacity, std::size_t minPartSize) {
    if (capacity > 0) {
        if (!readInParts(fd, recording, capacity, minPartSize)) return false;
        if (recording.size < capacity) return true;  // the file shrank since: it ends here
        if (::lseek(fd, static_cast<off_t>(capacity), SEEK_SET) < 0) return false;
    }
    return readOn(fd, recording, capacity);
}

bool writeAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, bytes, std::min(size, maxTransfer));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return false;
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

bool writeSpan(int fd, const RecordingBytes& recording, RecordSpan span) {
    return writeAll(fd, recording.data.get() + span.first * recordSize, span.count * recordSize);
}

struct TempFile {
    int fd = -1;
    std::string path;
};

// Beside the target, so the final rename stays within one file system. The
// mode is the one a plain create would give (0666 less the umask).
bool createTempBeside(const std::string& target, TempFile& temp) {
    const std::string stem = target + ".tmp-" + std::to_string(::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp.path = attempt == 0 ? stem : stem + "-" + std::to_string(attempt);
        temp.fd = ::open(temp.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (temp.fd >= 0) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

void discard(TempFile& temp) {
    const int savedErrno = errno;
    if (temp.fd >= 0) ::close(temp.fd);
    temp.fd = -1;
    ::unlink(temp.path.c_str());
    errno = savedErrno;
}

bool readEntry(std::istream& in, const char* name, std::int32_t& value, std::string& error) {
    std::string token;
    if (!(in >> token)) {
        error = "the input ended before both numbers were entered";
        return false;
    }
    const std::optional<std::int32_t> number = parseRecordNumber(token);
    if (!number) {
        error = std::string(name) + " \"" + token + "\" is not an integer from -2147483648 to 2147483647";
        return false;
    }
    value = *number;
    return true;
}

}  // namespace

bool readRecording(const std::string& path, RecordingBytes& recording, std::string& error,
                   std::size_t minPartSize) {
    recording = RecordingBytes{};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = withReason("cannot open " + quoted(path));
        return false;
    }
    struct stat info;
    std::size_t capacity = 0;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) capacity = static_cast<std::size_t>(info.st_size);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    const bool ok = allocate(recording, capacity) && readWhole(fd, recording, capacity, minPartSize);
    if (!ok) error = withReason("cannot read " + quoted(path));
    ::close(fd);
    return ok;
}

std::optional<std::int32_t> parseRecordNumber(const std::string& token) {
    std::size_t i = 0;
    const bool negative = !token.empty() && token[0] == '-';
    if (!token.empty() && (token[0] == '+' || token[0] == '-')) i = 1;
    if (i == token.size()) return std::nullopt;

    // Accumulated as a magnitude in 64 bits; anything beyond 32 bits stops early.
    const std::int64_t limit = negative ? -std::int64_t{std::numeric_limits<std::int32_t>::min()}
                                        : std::int64_t{std::numeric_limits<std::int32_t>::max()};
    std::int64_t magnitude = 0;
    for (; i < token.size(); ++i) {
        const char c = token[i];
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit) return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

bool askCutRange(std::istream& in, std::ostream& out, CutRange& range, std::string& error) {
    out << "From where to where shall I cut (approx. 36 per sec)?\n" << "From: " << std::flush;
    if (!readEntry(in, "From", range.from, error)) return false;
    out << "TO: " << std::flush;
    return readEntry(in, "TO", range.to, error);
}

CutPlan planCut(std::size_t recordCount, CutRange range) {
    CutPlan plan;
    if (range.from >= range.to) {
        plan.head = {0, recordCount};
        return plan;
    }
    // Record i stays when i < from or i > to; in 64 bits, to + 1 cannot overflow.
    const auto clampToRecords = [recordCount](std::int64_t index) -> std::size_t {
        if (index <= 0) return 0;
        return std::min(static_cast<std::size_t>(index), recordCount);
    };
    const std::size_t headEnd = clampToRecords(range.from);
    const std::size_t tailBegin = clampToRecords(std::int64_t{range.to} + 1);
    plan.head = {0, headEnd};
    plan.tail = {tailBegin, recordCount - tailBegin};
    return plan;
}

std::string cutPathFor(const std::string& recordingPath) { return recordingPath + ".cut"; }

bool writeCut(const std::string& target, const RecordingBytes& recording, const CutPlan& plan, std::string& error) {
    TempFile temp;
    if (!createTempBeside(target, temp)) {
        error = withReason("cannot create a file beside " + quoted(target));
        return false;
    }
    if (!writeSpan(temp.fd, recording, plan.head) || !writeSpan(temp.fd, recording, plan.tail)) {
        discard(temp);
        error = withReason("cannot write " + quoted(target));
        return false;
    }
    // close reports delayed write errors on some file systems.
    const int fd = temp.fd;
    temp.fd = -1;
    if (::close(fd) != 0) {
        discard(temp);
        error = withReason("cannot write " + quoted(target));
        return false;
    }
    if (std::rename(temp.path.c_str(), target.c_str()) != 0) {
        discard(temp);
        error = withReason("cannot replace " + quoted(target));
        return false;
    }
    return true;
}

}  // namespace cutter
