#pragma once
// trimbo's steps, each callable on its own: open a recording and note its
// size, ask for the stretch to remove, plan which records stay, and write the
// shortened copy so that the target only ever holds a complete file.
//
// The records are never held in memory: the kept head and tail are copied
// from file to file by the kernel, so a recording of any size is cut in a few
// MiB of memory.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "recording/frame_record.h"

namespace cutter {

// Records are opaque blocks of this size, counted from 0 in file order.
constexpr std::size_t recordSize = frameRecordBytes;

// A recording opened for reading, with its size when it was opened: the
// records cut are those it held then, whatever is appended afterwards.
class Recording {
public:
    Recording() = default;
    ~Recording();
    Recording(Recording&& other) noexcept;
    Recording& operator=(Recording&& other) noexcept;
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    std::uint64_t size() const { return size_; }

    // Only regular files: a directory, FIFO, socket or device is refused
    // without being read, and opening never waits for a FIFO's writer.
    friend bool openRegularFile(const std::string& path, const char* noun, Recording& recording, std::string& error);

private:
    int fd_ = -1;
    std::string path_;
    std::uint64_t size_ = 0;
};

bool openRecording(const std::string& path, Recording& recording, std::string& error);
// The same for any regular file; noun names what it should be ("a ride log").
bool openRegularFile(const std::string& path, const char* noun, Recording& recording, std::string& error);

// Whole records only: a trailing part shorter than a record does not count.
inline std::uint64_t recordCount(const Recording& recording) { return recording.size() / recordSize; }
inline std::uint64_t partialRecordBytes(const Recording& recording) { return recording.size() % recordSize; }

// The records from and to (both included) are removed when from < to.
struct CutRange {
    std::int32_t from = -1;
    std::int32_t to = -1;
};

// A decimal integer with an optional sign that fits 32 bits, nothing else.
std::optional<std::int32_t> parseRecordNumber(const std::string& token);

// The message for a FROM or TO that parseRecordNumber refuses.
std::string notARecordNumber(const char* name, const std::string& token);

// Writes the prompts to out and reads from and to from in, each as one
// whitespace-separated entry. On an entry that is not an integer, or an input
// that ends before both numbers, returns false and sets error to one line.
bool askCutRange(std::istream& in, std::ostream& out, CutRange& range, std::string& error);

// A run of consecutive records.
struct RecordSpan {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
};

// What stays of a recording: the records before `from`, then those after `to`.
struct CutPlan {
    RecordSpan head;
    RecordSpan tail;
};

CutPlan planCut(std::uint64_t recordCount, CutRange range);
inline std::uint64_t keptRecordCount(const CutPlan& plan) { return plan.head.count + plan.tail.count; }

// The recording's path with ".cut" appended.
std::string cutPathFor(const std::string& recordingPath);

struct CopyOptions {
    // false: copy through a fixed buffer, as is done anyway wherever the file
    // system refuses copy_file_range.
    bool kernelCopy = true;
    // Called after every piece with the bytes copied so far and in all.
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
    // Asked between pieces; true abandons the copy.
    std::function<bool()> cancelled;
};

// Writes the planned records to a new file beside target and renames it over
// target only once it is complete, so target holds either its earlier
// contents or the whole copy. On failure (or when cancelled) the temporary
// file is removed, target is left as it was, and error is set to one line.
bool writeCut(const std::string& target, const Recording& recording, const CutPlan& plan, std::string& error,
              const CopyOptions& options = {});

// Writes bytes to a new file beside target and renames it over target, as
// writeCut does with the records. On failure target is left as it was.
bool writeFileBeside(const std::string& target, const std::string& bytes, std::string& error);

// The line trimbo prints once the copy is in place: what it wrote and how
// many records it kept and removed.
std::string cutSummary(const std::string& target, const Recording& recording, const CutPlan& plan);

}  // namespace cutter
