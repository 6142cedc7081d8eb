#pragma once
// What the fuzz targets share: the loaders read files, so each input is put
// in a scratch file of this process first; and a broken promise of the code
// under test is reported to libFuzzer as a crash.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Writes the input to this process's scratch file (same path every call) and
// returns its path.
const std::string& writeScratch(const std::uint8_t* data, std::size_t size, const char* suffix = ".bin");

// Aborts with the message, so libFuzzer keeps the input as a crash.
[[noreturn]] void fail(const char* what);
inline void require(bool holds, const char* what) {
    if (!holds) fail(what);
}

}  // namespace fuzz
