#pragma once
// Levels as the game stores them: a little-endian int32 count, then six int32
// file units per triangle (x0 y0 x1 y1 x2 y2). World units are file units * 1.5.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "level/goal_format.h"
#include "level/level_format.h"

namespace leveltool {

using FileTriangle = ::FileTriangle;

constexpr std::int32_t triangleCapacity = maxTriangles;  // the game reads no more than this
constexpr double worldPerFileUnit = levelScale;

std::string encodeLevel(const std::vector<FileTriangle>& triangles);
// The triangles followed by the goal block, when there is a goal.
std::string encodeLevel(const std::vector<FileTriangle>& triangles, const std::optional<Goal>& goal);

// The game reads no more of a level than its count and this many triangles.
constexpr std::size_t levelBytesRead = 4 + 24 * static_cast<std::size_t>(triangleCapacity);

// Everything a file holds, read without the game's leniency, so that check can
// say what is wrong with it.
struct LevelBytes {
    bool opened = false;
    bool hasCount = false;
    std::int32_t announced = 0;
    std::size_t present = 0;              // whole triangles in the file, at most the announced count
    std::vector<FileTriangle> triangles;  // the first of them, at most triangleCapacity
    GoalBlockRead goal;                   // what follows the announced triangles
    std::size_t extraBytes = 0;           // after the announced triangles (and a goal block read)
};
// The game takes a level only when it holds every triangle of its count that
// the game reads; otherwise it keeps the level it had.
inline bool gameTakesLevel(const LevelBytes& level) {
    const std::size_t wanted = level.announced > 0 ? static_cast<std::size_t>(level.announced) : 0;
    return level.hasCount && level.present >= std::min(wanted, static_cast<std::size_t>(triangleCapacity));
}

// bytes is the start of a file of fileSize bytes (at least levelBytesRead +
// maxGoalBlockBytes of it, or all of it); what lies beyond is counted, never read.
LevelBytes decodeLevel(const std::string& bytes, std::size_t fileSize);
inline LevelBytes decodeLevel(const std::string& bytes) { return decodeLevel(bytes, bytes.size()); }

// Sources and rides are refused above this size, so no input can make the
// tool read without end.
constexpr std::size_t maxInputBytes = 64u << 20;

// Reads a regular file, at most limit bytes of it; fileSize gets its whole
// size. Directories, FIFOs and devices are refused without waiting on them.
// Returns "" on success, else what is wrong, to follow the path.
std::string readRegularFile(const std::string& path, std::size_t limit, std::string& bytes, std::size_t& fileSize);
// The same for a whole file of at most maxInputBytes.
std::string readInputFile(const std::string& path, std::string& bytes);

// True when both paths name one existing file, through links too.
bool sameFile(const std::string& a, const std::string& b);
// True when the descriptor is open on the file at path.
bool descriptorIsFile(int fd, const std::string& path);

// Writes a temporary file beside path and renames it over path, so a reader
// sees either the old file or the new one, never a half-written one.
// Returns "" on success, else what went wrong.
std::string replaceFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace leveltool
