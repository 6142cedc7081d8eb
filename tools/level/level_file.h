#pragma once
// Reading and writing the level tool's files: inputs read without blocking
// and within a bound, outputs replaced atomically. The level file's layout
// and its decoding are the level library's (level/level_format.h).

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "level/goal_format.h"
#include "level/level_format.h"

namespace leveltool {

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
