#pragma once
// The ground of a drawing is what a renderer paints: every fill under its
// fill-rule, every stroke as a band of its width with its joins and caps,
// each bounded by its clips, all of it unioned into one ground. The polygon
// work is done by Clipper in integer file units (world / 1.5), so crossings,
// touches, overlaps and floating-point noise resolve exactly; the result is
// filled with triangles by the level filler.

#include <string>
#include <vector>

#include "tools/level/compile.h"
#include "tools/level/shapes.h"
#include "tools/level/svg.h"

namespace leveltool {

struct SvgBuildOptions {
    double simplify = 0;  // largest deviation allowed to fit the triangle cap, world units; 0 = none
    double scale = 1;     // world units per CSS pixel of the document
};

// Outlines in file units (integers held in doubles): outer rings turn
// counter-clockwise in a y-up frame, holes the other way.
struct Ground {
    std::vector<Shape> shapes;
    std::vector<SourceError> errors;
    // Every shape's rings are shown to lie apart (see ringsLieApart), so
    // the filler need not show it again.
    bool ringsShownApart = false;
};
Ground groundOf(const SvgDrawing& drawing, const std::string& fileName);

// The triangles the filler makes of these outlines: n - 2 for an outline of
// n points, each hole two more.
std::size_t trianglesNeeded(const std::vector<Shape>& shapes);

// Douglas-Peucker on every outline until the ground needs at most `budget`
// triangles or the deviation would pass maxDeviation (file units). Returns
// the largest deviation made, in file units. The union of the simplified
// outlines is refused (an exception compileSvg turns into one line) when
// they cross too often.
double simplifyGround(std::vector<Shape>& shapes, std::size_t budget, double maxDeviation);

// Reads, unions, (simplifies) and fills a drawing. A note says how far a
// simplification moved the outlines.
CompiledLevel compileSvg(const std::string& svgText, const std::string& fileName, const SvgBuildOptions& options);

}  // namespace leveltool
