#pragma once
// Ride logs byte by byte, for tests that damage them on purpose: every piece
// of the file as the writer lays it out, so a test can put any entry anywhere
// and knows each byte's offset.

#include <cstdint>
#include <string>

#include "level/level_format.h"
#include "recording/ride_log.h"

namespace ridelogbytes {

inline std::string int32(std::int32_t v) {
    std::string out;
    appendInt32LE(out, v);
    return out;
}

inline std::string entry(char type, const std::string& payload) {
    return type + int32(static_cast<std::int32_t>(payload.size())) + payload;
}

// 7 bytes: frame, key code, 1 down / 0 up.
inline std::string keyChange(std::int32_t frame, std::uint16_t code, std::uint8_t down) {
    return int32(frame) + static_cast<char>(code & 0xff) + static_cast<char>(code >> 8) + static_cast<char>(down);
}

// An end entry's payload: the frame count and how (2: Esc).
inline std::string endOf(std::int32_t frames, std::uint8_t how = 2) { return int32(frames) + static_cast<char>(how); }

// Magic, the version and a header of four empty texts: headBytes bytes.
inline std::string head(std::int32_t version = 1) {
    return std::string(rideLogMagic, sizeof rideLogMagic) + int32(version) + entry('H', std::string(16, '\0'));
}
constexpr std::uint64_t headBytes = 33;

// A level entry: 5 + 4 + levelFile.size() bytes.
inline std::string levelEntry(std::int32_t firstFrame, const std::string& levelFile) {
    return entry('L', int32(firstFrame) + levelFile);
}

}  // namespace ridelogbytes
