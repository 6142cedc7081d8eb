#pragma once
// Ear clipping of one outline, its holes already joined to it by bridges.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/level/fill_grid.h"

namespace leveltool::filler {

// Ear clipping of one counter-clockwise outline that may touch itself along
// bridges. Only corners that are not strictly convex, and the bridge ends,
// can lie inside a candidate ear, so only they are tested, and only those
// filed under the cells the ear covers. The triangles come with their
// neighbours across each edge: a cut ear's new edge is the edge of the
// triangle that later takes it.
std::string clipEars(const std::vector<Spot>& at, const std::vector<std::uint32_t>& ids, std::size_t distinct,
                     std::vector<IdTriangle>& out, std::vector<Neighbours>& neighbours);

}  // namespace leveltool::filler
