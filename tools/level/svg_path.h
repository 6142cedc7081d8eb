#pragma once
// Path data ("d" attributes) turned into closed outlines in world units,
// with curves and arcs flattened to straight segments.

#include <string>
#include <vector>

#include "tools/level/shapes.h"
#include "tools/level/svg_syntax.h"

namespace leveltool {

// Largest distance between a flattened segment and the true curve.
const double kFlatTolerance = 0.5;

// Caps the points a drawing may produce, so that a huge curve or a flood of
// elements cannot exhaust memory or time. Far above what fits a level.
struct PointBudget {
    long remaining;
};

struct PathOutlines {
    std::vector<Ring> subpaths;  // world points, as drawn, duplicates not yet dropped
    std::string error;           // empty on success
    bool budgetExhausted = false;
};

// Every subpath is taken as closed, as SVG fills it; subpaths that are a
// bare moveto draw nothing and are left out.
PathOutlines readPathData(const std::string& d, const Affine& toWorld, PointBudget& budget);

// Drops consecutive duplicate points and a closing point that repeats the first.
Ring withoutRepeats(const Ring& ring);
size_t distinctPoints(const Ring& ring);

}  // namespace leveltool
