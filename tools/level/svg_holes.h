#pragma once
// Sorting the subpaths of one SVG path into ground and holes.

#include <vector>

#include "tools/level/shapes.h"

namespace leveltool {

// A subpath lying inside another becomes its hole; one inside a hole is
// ground again (even/odd nesting). Containment is decided by the first
// point of the inner ring that is not on the outer ring's boundary.
// Returns the shapes without origin; holes keep the order of the input.
std::vector<Shape> groundAndHoles(const std::vector<Ring>& rings);

}  // namespace leveltool
