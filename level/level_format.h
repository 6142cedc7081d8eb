#pragma once
// The level file "0.lev", as the game reads it and the level tool and the
// tests write it: a little-endian int32 triangle count, then per triangle six
// int32 file units (x0 y0 x1 y1 x2 y2). World units are file units times
// levelScale. The game uses at most maxTriangles of them. A goal block
// (goal_format.h) may follow the triangles. Everything that reads or writes
// level files takes the layout from here.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "level/goal_format.h"

constexpr std::int32_t maxTriangles = 5000;
constexpr double levelScale = 1.5;
constexpr std::size_t levelCountBytes = 4;
constexpr std::size_t levelTriangleBytes = 24;
// The game reads no more of a level than its count and maxTriangles triangles.
constexpr std::size_t levelBytesRead = levelCountBytes + levelTriangleBytes * static_cast<std::size_t>(maxTriangles);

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

// The same followed by the goal block, when there is a goal.
inline std::string encodeLevelFile(const std::vector<FileTriangle>& triangles, const std::optional<Goal>& goal) {
    return goal ? encodeLevelFile(triangles) + encodeGoalBlock(*goal) : encodeLevelFile(triangles);
}

// The triangle at `at`, the start of its 24 bytes.
inline FileTriangle fileTriangleAt(const unsigned char* at) {
    FileTriangle t;
    for (std::size_t k = 0; k < 6; ++k) t[k] = decodeInt32LE(at + 4 * k);
    return t;
}

// Everything a file holds, read without the game's leniency, so that a tool
// can say what is wrong with it.
struct LevelBytes {
    bool opened = false;
    bool hasCount = false;
    std::int32_t announced = 0;
    std::size_t present = 0;              // whole triangles in the file, at most the announced count
    std::vector<FileTriangle> triangles;  // the first of them, at most maxTriangles
    GoalBlockRead goal;                   // what follows the announced triangles
    std::size_t extraBytes = 0;           // after the announced triangles (and a goal block read)
};
// The game takes a level only when it holds every triangle of its count that
// the game reads; otherwise it keeps the level it had.
inline bool gameTakesLevel(const LevelBytes& level) {
    const std::size_t wanted = level.announced > 0 ? static_cast<std::size_t>(level.announced) : 0;
    return level.hasCount && level.present >= std::min(wanted, static_cast<std::size_t>(maxTriangles));
}

// bytes is the start of a file of fileSize bytes (at least levelBytesRead +
// maxGoalBlockBytes of it, or all of it); what lies beyond is counted, never read.
LevelBytes decodeLevel(const std::string& bytes, std::size_t fileSize);
inline LevelBytes decodeLevel(const std::string& bytes) { return decodeLevel(bytes, bytes.size()); }
