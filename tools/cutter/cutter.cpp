/*
 * Removes a stretch of records from a recording by copying what lies before and after it into a
 * new file. A path is opened into a Recording, whose size at opening fixes the record count;
 * planCut turns that count and the requested range into a head and a tail span, and writeCut
 * passes both to one SpanCopier before committing the output. Functions that can fail return false
 * and leave one line in error. The output is filled strictly in order, so the head must be copied
 * before the tail, and the target is replaced only by the commit at the end.
 */
#include "tools/cutter/cutter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <istream>
#include <limits>
#include <memory>
#include <ostream>
#include <utility>

#include "tools/console/files.h"

namespace cutter {

namespace {

// One piece of a copy: small enough for a progress line and a prompt answer
// to Ctrl-C, large enough that the calls cost nothing beside the copying.
constexpr std::uint64_t copyPiece = std::uint64_t{32} << 20;
// The buffer of the fallback copy, allocated only when it is needed.
constexpr std::size_t bufferSize = std::size_t{1} << 20;

using console::quoted;

// Reads errno when called, so no call that may change errno can come between the failure and this
// one.
std::string withReason(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string notARegularFile(const std::string& path, mode_t mode, const char* noun) {
    return quoted(path) + " is " + console::fileKindName(mode) + ", not " + noun;
}

// Skips leading whitespace, newlines included, so both numbers may be entered on one line. value
// is set only when the whole token parses.
bool readEntry(std::istream& in, const char* name, std::int32_t& value, std::string& error) {
    std::string token;
    if (!(in >> token)) {
        error = "the input ended before both numbers were entered";
        return false;
    }
    const std::optional<std::int32_t> number = parseRecordNumber(token);
    if (!number) {
        error = notARecordNumber(name, token);
        return false;
    }
    value = *number;
    return true;
}

// Why a copy stopped.
enum class CopyEnd { done, failed, shrank, cancelled };

// Copies one span of the input to the output's current position, piece by
// piece, with copy_file_range while the file systems allow it and through
// the buffer after that.
class SpanCopier {
public:
    SpanCopier(int in, int out, std::uint64_t total, const CopyOptions& options)
        : in_(in), out_(out), total_(total), options_(options), kernelCopy_(options.kernelCopy) {}

    // Cancellation is asked before each piece, the first included, and progress is told after it.
    // A span of 70 MiB goes as 32, 32 and 6 MiB; a span of length 0 returns done at once without
    // calling either.
    CopyEnd copy(std::uint64_t offset, std::uint64_t length) {
        while (length > 0) {
            if (options_.cancelled && options_.cancelled()) return CopyEnd::cancelled;
            const std::uint64_t piece = std::min(length, copyPiece);
            std::uint64_t moved = 0;
            // kernelCopy_ is looked at anew for each piece: once the kernel has refused, the
            // remaining pieces and the later tail span go straight to the buffer.
            const CopyEnd end = kernelCopy_ ? copyInKernel(offset, piece, moved) : copyThroughBuffer(offset, piece, moved);
            if (end != CopyEnd::done) return end;
            offset += moved;
            length -= moved;
            done_ += moved;
            if (options_.progress) options_.progress(done_, total_);
        }
        return CopyEnd::done;
    }

private:
    // The errors with which copy_file_range says it cannot copy between these
    // two files at all (another file system, one that does not support it, an
    // old kernel); any other error is a real one.
    static bool refusedByFileSystem(int error) {
        return error == EXDEV || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL || error == EPERM;
    }

    CopyEnd copyInKernel(std::uint64_t offset, std::uint64_t length, std::uint64_t& moved) {
        // The input offset is passed explicitly and the output offset as null, so reads follow the
        // plan while writes continue where the last one ended.
        loff_t from = static_cast<loff_t>(offset);
        while (moved < length) {
            const ssize_t got = ::copy_file_range(in_, &from, out_, nullptr, length - moved, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && refusedByFileSystem(errno)) {
                kernelCopy_ = false;
                // Bytes already moved stay counted: the buffer copy resumes reading at offset +
                // moved, which matches the output's current position.
                return copyThroughBuffer(offset, length, moved);
            }
            if (got < 0) return CopyEnd::failed;
            // Zero bytes means the input ended before the planned length, which was taken from the
            // size at opening.
            if (got == 0) return CopyEnd::shrank;
            moved += static_cast<std::uint64_t>(got);
        }
        return CopyEnd::done;
    }

    CopyEnd copyThroughBuffer(std::uint64_t offset, std::uint64_t length, std::uint64_t& moved) {
        // Allocated once and kept for later pieces and spans.
        if (!buffer_) buffer_.reset(new char[bufferSize]);
        while (moved < length) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length - moved, bufferSize));
            const ssize_t got = ::pread(in_, buffer_.get(), want, static_cast<off_t>(offset + moved));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return CopyEnd::failed;
            if (got == 0) return CopyEnd::shrank;
            // A read may return less than asked, so exactly the bytes received are written, and
            // moved grows only after they are all out.
            if (!writeAll(buffer_.get(), static_cast<std::size_t>(got))) return CopyEnd::failed;
            moved += static_cast<std::uint64_t>(got);
        }
        return CopyEnd::done;
    }

    // write may accept only part of the bytes; the loop advances past that part until nothing is
    // left.
    bool writeAll(const char* bytes, std::size_t size) {
        while (size > 0) {
            const ssize_t put = ::write(out_, bytes, size);
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) return false;
            bytes += put;
            size -= static_cast<std::size_t>(put);
        }
        return true;
    }

    int in_;
    int out_;
    std::uint64_t total_;
    // Runs on across copy calls, so progress does not start again from zero at the tail.
    std::uint64_t done_ = 0;
    // Held by reference: the options must outlive the copier.
    const CopyOptions& options_;
    bool kernelCopy_;
    std::unique_ptr<char[]> buffer_;
};

std::string records(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " record" : " records"); }

}  // namespace

Recording::~Recording() {
    if (fd_ >= 0) ::close(fd_);
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
Recording::Recording(Recording&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), size_(other.size_) {}

Recording& Recording::operator=(Recording&& other) noexcept {
    // Without this check, assigning an object to itself would close its own descriptor.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        size_ = other.size_;
    }
    return *this;
}

bool openRecording(const std::string& path, Recording& recording, std::string& error) {
    return openRegularFile(path, "a recording file", recording, error);
}

bool openRegularFile(const std::string& path, const char* noun, Recording& recording, std::string& error) {
    // Closes whatever the caller's object held, so after a failure it is empty and not still the
    // earlier file.
    recording = Recording{};
    // Looked at before opening, so no device is ever opened; checked again
    // on the open file, in case the path changed in between.
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        error = withReason("cannot open " + quoted(path));
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = notARegularFile(path, info.st_mode, noun);
        return false;
    }
    const int fd = console::openForReading(path, noun, info, error);
    if (fd < 0) return false;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    recording.fd_ = fd;
    recording.path_ = path;
    recording.size_ = static_cast<std::uint64_t>(info.st_size);
    return true;
}

std::optional<std::int32_t> parseRecordNumber(const std::string& token) {
    std::size_t i = 0;
    const bool negative = !token.empty() && token[0] == '-';
    if (!token.empty() && (token[0] == '+' || token[0] == '-')) i = 1;
    // Refuses an empty token and a lone sign.
    if (i == token.size()) return std::nullopt;

    // Accumulated as a magnitude in 64 bits; anything beyond 32 bits stops early.
    const std::int64_t limit = negative ? -std::int64_t{std::numeric_limits<std::int32_t>::min()}
                                        : std::int64_t{std::numeric_limits<std::int32_t>::max()};
    std::int64_t magnitude = 0;
    for (; i < token.size(); ++i) {
        const char c = token[i];
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        // Checked after every digit, so the multiplication never starts from more than 2147483648
        // and cannot overflow 64 bits. "-2147483648" passes, while "2147483648" is refused.
        if (magnitude > limit) return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::string notARecordNumber(const char* name, const std::string& token) {
    // A pasted screenful is not repeated whole.
    constexpr std::size_t shown = 40;
    const std::string echoed = token.size() > shown ? token.substr(0, shown) + "..." : token;
    return std::string(name) + " \"" + echoed + "\" is not an integer from -2147483648 to 2147483647";
}

bool askCutRange(std::istream& in, std::ostream& out, CutRange& range, std::string& error) {
    out << "From where to where shall I cut (approx. 36 per sec)?\n" << "From: " << std::flush;
    if (!readEntry(in, "From", range.from, error)) return false;
    out << "TO: " << std::flush;
    return readEntry(in, "TO", range.to, error);
}

// With 100 records and the range 10 to 19, the head is records 0 to 9 and the tail starts at 20
// with 80 records. A range of -5 to 9 leaves an empty head and a tail from 10; a range of 90 to
// 500 leaves 90 records and an empty tail.
CutPlan planCut(std::uint64_t recordCount, CutRange range) {
    CutPlan plan;
    // Equal ends remove nothing either: 5 to 5 keeps record 5 and leaves the tail empty.
    if (range.from >= range.to) {
        plan.head = {0, recordCount};
        return plan;
    }
    // Record i stays when i < from or i > to; in 64 bits, to + 1 cannot overflow.
    const auto clampToRecords = [recordCount](std::int64_t index) -> std::uint64_t {
        // Must come before the cast: a negative index made unsigned would be huge and clamp to the
        // end instead of the start.
        if (index <= 0) return 0;
        return std::min(static_cast<std::uint64_t>(index), recordCount);
    };
    const std::uint64_t headEnd = clampToRecords(range.from);
    const std::uint64_t tailBegin = clampToRecords(std::int64_t{range.to} + 1);
    plan.head = {0, headEnd};
    // tailBegin is at most recordCount, so the subtraction cannot wrap below zero.
    plan.tail = {tailBegin, recordCount - tailBegin};
    return plan;
}

std::string cutPathFor(const std::string& recordingPath) { return recordingPath + ".cut"; }

bool writeCut(const std::string& target, const Recording& recording, const CutPlan& plan, std::string& error,
              const CopyOptions& options) {
    console::Output output;
    error = output.open(target, console::OutputStreams::Refused);
    if (!error.empty()) return false;
    SpanCopier copier(recording.fd(), output.fd(), keptRecordCount(plan) * recordSize, options);
    CopyEnd end = copier.copy(plan.head.first * recordSize, plan.head.count * recordSize);
    // Skipped unless the head was fully copied, since the tail would otherwise land at the wrong
    // place in the output.
    if (end == CopyEnd::done) end = copier.copy(plan.tail.first * recordSize, plan.tail.count * recordSize);
    if (end != CopyEnd::done) {
        if (end == CopyEnd::failed) error = withReason("cannot copy " + quoted(recording.path()) + " to " + quoted(target));
        if (end == CopyEnd::shrank) error = quoted(recording.path()) + " got shorter while it was being cut";
        if (end == CopyEnd::cancelled) error = "interrupted; " + quoted(target) + " is left as it was";
        return false;
    }
    // The close in commit reports delayed write errors on some file systems.
    error = output.commit();
    return error.empty();
}

bool writeFileBeside(const std::string& target, const std::string& bytes, std::string& error) {
    error = console::replaceFile(target, bytes, console::OutputStreams::Refused);
    return error.empty();
}

std::string cutSummary(const std::string& target, const Recording& recording, const CutPlan& plan) {
    const std::uint64_t total = recordCount(recording);
    const std::uint64_t kept = keptRecordCount(plan);
    std::string line = "wrote " + quoted(target) + ": ";
    // Tested before kept, which is also 0 here, so a recording without whole records is not
    // reported as having had them all removed.
    if (total == 0)
        line += "empty, the recording holds no whole record";
    else if (kept == 0)
        line += "empty, all " + records(total) + " removed";
    else
        line += records(kept) + " kept, " + std::to_string(total - kept) + " removed";
    // These bytes lie past the last whole record, so no plan includes them, even one that removes
    // nothing.
    if (partialRecordBytes(recording) > 0)
        line += "; the last " + std::to_string(partialRecordBytes(recording)) + " bytes, short of a record, left out";
    return line;
}

}  // namespace cutter
