#pragma once
// Recordings whose every record is told apart by its bytes, so a copy shows
// exactly which records it kept and in what order; and the files a test
// directory holds, so a test sees anything left behind.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/e2e.h"

namespace cutter_test {

constexpr std::size_t recordBytes = 64;

// Record i starts with i as a little-endian 64-bit number; the rest varies
// with i and the offset, so no two records and no two bytes in a row repeat.
inline std::string numberedRecord(std::size_t index) {
    std::string record(recordBytes, '\0');
    for (std::size_t b = 0; b < 8; ++b) record[b] = static_cast<char>(static_cast<std::uint64_t>(index) >> (8 * b));
    for (std::size_t b = 8; b < recordBytes; ++b) record[b] = static_cast<char>((index * 37 + b * 3 + 1) & 0xff);
    return record;
}

// n whole records followed by a partial one of extraBytes (< 64) bytes.
inline std::string numberedRecording(std::size_t n, std::size_t extraBytes = 0) {
    std::string bytes;
    bytes.reserve(n * recordBytes + extraBytes);
    for (std::size_t i = 0; i < n; ++i) bytes += numberedRecord(i);
    bytes += numberedRecord(n).substr(0, extraBytes);
    return bytes;
}

// The records of the half-open index ranges, in order.
inline std::string recordsIn(const std::vector<std::pair<std::size_t, std::size_t>>& ranges) {
    std::string bytes;
    for (const auto& [first, end] : ranges)
        for (std::size_t i = first; i < end; ++i) bytes += numberedRecord(i);
    return bytes;
}

// Sorted names in dir, without "." and "..", and without the files in which
// e2e::Child collects a child's output.
inline std::vector<std::string> filesIn(const e2e::TempDir& dir) {
    std::vector<std::string> names;
    for (const std::string& name : dir.filesEndingWith(""))
        if (name != "." && name != ".." && name.rfind(".child-", 0) != 0) names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace cutter_test
