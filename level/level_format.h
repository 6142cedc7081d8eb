#pragma once
// The level file "0.lev", as the game reads it and the level tool and the
// tests write it: a little-endian int32 triangle count, then per triangle six
// int32 file units (x0 y0 x1 y1 x2 y2). World units are file units times
// levelScale. The game uses at most maxTriangles of them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::int32_t maxTriangles = 5000;
constexpr double levelScale = 1.5;
constexpr std::size_t levelCountBytes = 4;
constexpr std::size_t levelTriangleBytes = 24;

// A triangle as the file holds it, in file units.
using FileTriangle = std::array<std::int32_t, 6>;

inline std::int32_t decodeInt32LE(const unsigned char* bytes) {
    const std::uint32_t bits = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                               static_cast<std::uint32_t>(bytes[2]) << 16 |
                               static_cast<std::uint32_t>(bytes[3]) << 24;
    return static_cast<std::int32_t>(bits);
}

inline void storeInt32LE(char* at, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int k = 0; k < 4; ++k) at[k] = static_cast<char>((bits >> (8 * k)) & 0xff);
}

inline void appendInt32LE(std::string& out, std::int32_t value) {
    char bytes[4];
    storeInt32LE(bytes, value);
    out.append(bytes, 4);
}

// The whole file for these triangles, the count first.
inline std::string encodeLevelFile(const std::vector<FileTriangle>& triangles) {
    std::string out(levelCountBytes + levelTriangleBytes * triangles.size(), '\0');
    storeInt32LE(out.data(), static_cast<std::int32_t>(triangles.size()));
    char* at = out.data() + levelCountBytes;
    for (const FileTriangle& t : triangles)
        for (std::int32_t v : t) {
            storeInt32LE(at, v);
            at += 4;
        }
    return out;
}
