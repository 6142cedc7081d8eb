#pragma once
// trimbo's steps, each callable on its own: read a recording whole, ask for
// the stretch to remove, plan which records stay, and write the shortened copy
// so that the target only ever holds a complete file.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace cutter {

// Records are opaque blocks of this size, counted from 0 in file order.
constexpr std::size_t recordSize = 64;

// The input's bytes, read into storage allocated once from the file's size.
struct RecordingBytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;  // bytes read, a trailing partial record included
};

// Whole records only: a trailing part shorter than a record does not count.
inline std::size_t recordCount(const RecordingBytes& recording) { return recording.size / recordSize; }

// Inputs of at least two parts of this size are read by several threads at
// once, each into its own part of the storage: most of the cost of reading is
// the kernel providing and filling fresh pages, and that work spreads over
// the cores.
constexpr std::size_t defaultMinReadPart = std::size_t{64} << 20;

// Reads the whole file. On failure returns false and sets error to one line
// naming the path and the reason.
bool readRecording(const std::string& path, RecordingBytes& recording, std::string& error,
                   std::size_t minPartSize = defaultMinReadPart);

// The records from and to (both included) are removed when from < to.
struct CutRange {
    std::int32_t from = -1;
    std::int32_t to = -1;
};

// A decimal integer with an optional sign that fits 32 bits, nothing else.
std::optional<std::int32_t> parseRecordNumber(const std::string& token);

// Writes the prompts to out and reads from and to from in, each as one
// whitespace-separated entry. On an entry that is not an integer, or an input
// that ends before both numbers, returns false and sets error to one line.
bool askCutRange(std::istream& in, std::ostream& out, CutRange& range, std::string& error);

// A run of consecutive records.
struct RecordSpan {
    std::size_t first = 0;
    std::size_t count = 0;
};

// What stays of a recording: the records before `from`, then those after `to`.
struct CutPlan {
    RecordSpan head;
    RecordSpan tail;
};

CutPlan planCut(std::size_t recordCount, CutRange range);
inline std::size_t keptRecordCount(const CutPlan& plan) { return plan.head.count + plan.tail.count; }

// The recording's path with ".cut" appended.
std::string cutPathFor(const std::string& recordingPath);

// Writes the planned records to a new file beside target and renames it over
// target only once it is complete, so target holds either its earlier
// contents or the whole copy. On failure the temporary file is removed,
// target is left as it was, and error is set to one line.
bool writeCut(const std::string& target, const RecordingBytes& recording, const CutPlan& plan, std::string& error);

}  // namespace cutter
