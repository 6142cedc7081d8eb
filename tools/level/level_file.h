#pragma once
// Levels as the game stores them: a little-endian int32 count, then six int32
// file units per triangle (x0 y0 x1 y1 x2 y2). World units are file units * 1.5.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "level/level_format.h"

namespace leveltool {

using FileTriangle = ::FileTriangle;

constexpr std::int32_t triangleCapacity = maxTriangles;  // the game reads no more than this
constexpr double worldPerFileUnit = levelScale;

std::string encodeLevel(const std::vector<FileTriangle>& triangles);

// Everything a file holds, read without the game's leniency, so that check can
// say what is wrong with it.
struct LevelBytes {
    bool opened = false;
    bool hasCount = false;
    std::int32_t announced = 0;
    std::vector<FileTriangle> triangles;  // whole triangles present, at most the announced count
    std::size_t extraBytes = 0;           // after the announced triangles
};
LevelBytes decodeLevel(const std::string& bytes);

bool readWholeFile(const std::string& path, std::string& bytes);

// Writes a temporary file beside path and renames it over path, so a reader
// sees either the old file or the new one, never a half-written one.
// Returns "" on success, else what went wrong.
std::string replaceFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace leveltool
