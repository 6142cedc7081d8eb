#pragma once
// Turning a level source into the game's triangles.

#include <optional>
#include <string>
#include <vector>

#include "level/goal_format.h"

#include "tools/level/level_file.h"
#include "tools/level/shapes.h"

namespace leveltool {

struct CompiledLevel {
    std::vector<FileTriangle> triangles;
    std::optional<Goal> goal;         // the finish and the gates, when the source has a finish
    std::vector<SourceError> errors;  // the level is usable only when empty
    std::size_t errorsNotListed = 0;  // found beyond the first maxErrorsListed
    std::vector<std::string> notes;   // what the build did beyond the obvious (a simplification)
};

struct BuildOptions {
    double simplify = 0;  // --simplify: largest outline deviation, in world units, to fit the cap
};
constexpr std::size_t maxErrorsListed = 100;
inline std::size_t errorCount(const CompiledLevel& level) { return level.errors.size() + level.errorsNotListed; }

// The text format, in file units, one command a line, '#' starts a comment:
//   tri x0 y0 x1 y1 x2 y2      one triangle, vertices kept in the order written
//   poly x0 y0 x1 y1 ... xn yn a simple polygon, filled with triangles
//   finish x0 y0 x1 y1         the finish box (at most one)
//   gate x0 y0 x1 y1           a gate box; gates are passed in the order written
CompiledLevel compileLevelText(const std::string& text, const std::string& fileName);

// Shapes in world units (as read from a drawing), filled and rounded to file
// units. Triangles that rounding flattens to nothing are left out.
CompiledLevel compileShapes(const std::vector<Shape>& shapes, const std::string& fileName);

enum class SourceKind { Text, Svg, Level };

// A .lev is a built level, as the game reads it. Anything else is told by its
// content: a drawing starts with '<', a text source is printable text, and
// other bytes are a built level.
SourceKind sourceKindOf(const std::string& path, const std::string& content);

struct SourceFile {
    SourceKind kind = SourceKind::Text;
    bool kindFromExtension = false;  // named .level, .svg or .lev
    std::string bytes;               // a built level: the part the game reads
    std::size_t size = 0;            // the whole file's
    std::string error;               // "" when read
};
// Reads a source or a built level, bounded: sources and drawings up to
// maxInputBytes, levels up to what the game reads of them.
SourceFile readSourceFile(const std::string& path);

// Compiles what was read: text, drawing, or a built level taken as it is
// (for pictures of built levels).
CompiledLevel compileSource(const SourceFile& source, const std::string& path, const BuildOptions& options = {});
CompiledLevel compileSourceFile(const std::string& path, const BuildOptions& options = {});

// A token of the input as an error message shows it: long ones are cut.
std::string quotedToken(const std::string& token);

std::string formatError(const SourceError& error);

}  // namespace leveltool
