#pragma once
// Turning a level source into the game's triangles.

#include <string>
#include <vector>

#include "tools/level/level_file.h"
#include "tools/level/shapes.h"

namespace leveltool {

struct CompiledLevel {
    std::vector<FileTriangle> triangles;
    std::vector<SourceError> errors;  // the level is usable only when empty
    std::vector<std::string> notes;   // what the build did beyond the obvious (a simplification)
};

struct BuildOptions {
    double simplify = 0;  // --simplify: largest outline deviation, in world units, to fit the cap
};

// The text format, in file units, one command a line, '#' starts a comment:
//   tri x0 y0 x1 y1 x2 y2      one triangle, vertices kept in the order written
//   poly x0 y0 x1 y1 ... xn yn a simple polygon, filled with triangles
CompiledLevel compileLevelText(const std::string& text, const std::string& fileName);

// Shapes in world units (as read from a drawing), filled and rounded to file
// units. Triangles that rounding flattens to nothing are left out.
CompiledLevel compileShapes(const std::vector<Shape>& shapes, const std::string& fileName);

enum class SourceKind { Text, Svg, Level, Unknown };
SourceKind sourceKindOf(const std::string& path);

// Reads and compiles SOURCE by its extension: .level, .svg, or .lev (taken as
// it is, for pictures of built levels).
CompiledLevel compileSourceFile(const std::string& path, const BuildOptions& options = {});

std::string formatError(const SourceError& error);

}  // namespace leveltool
