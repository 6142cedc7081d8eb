#pragma once
// Shapes with holes filled by a sweep from left to right, with no bridges.

#include <vector>

#include "tools/level/fill.h"
#include "tools/level/fill_grid.h"

namespace leveltool::filler {

// The sweep's filling, flipped as the ear clipping's is; false (and nothing
// filled) when the sweep gave up.
bool fillBySweep(const std::vector<GridRing>& rings, FillOutcome& outcome);

}  // namespace leveltool::filler
