#pragma once
// Filling solid ground with triangles: ear clipping of outlines, and a sweep
// for outlines with holes (or, where it cannot be sure, ear clipping with
// every hole first joined to the outline by a bridge), then edge flips.

#include <string>
#include <vector>

#include "tools/level/shapes.h"

namespace leveltool {

struct Triangle {
    Point a, b, c;
};

struct FillOutcome {
    std::vector<Triangle> triangles;
    std::string error;  // "" when the shape was filled
};

// Twice the signed area; positive when the points turn counter-clockwise in a
// y-up frame (clockwise on screen).
double twiceSignedArea(const Ring& ring);

// What makes a closed outline unusable as ground ("" when it is usable):
// too few points, no area, or edges that cross or touch. Consecutive
// repeated points are allowed (they are dropped before filling).
std::string ringFault(const Ring& ring);

// True when every ring is simple, with area, and no two rings touch or
// cross, decided exactly; false as well when that cannot be shown quickly
// (a point shared by two rings, say).
bool ringsLieApart(const std::vector<Ring>& rings);

// The number of triangles fillShape makes of the shape when it fills it:
// n + 2h - 2 for n points (repeats in a row not counted) and h holes. Cheap,
// so that a source too large for the game is refused before any filling.
std::size_t trianglesNeeded(const Shape& shape);

// What a caller already knows of a shape's rings. The filler shows by
// itself that no two edges touch or cross, unless ringsLieApart has
// already shown it of these very rings (or of rings among which they are);
// that is taken on trust for rings in whole numbers.
enum class KnownRings { Unchecked, LieApart };

// How a shape with holes is filled: by a sweep that cuts it into pieces
// without bridges, falling back on bridges where the sweep cannot be sure
// of what it meets (the usual way), or by either alone, for tests that must
// see what each makes. A shape without holes is always ear clipped.
enum class HoleFilling { SweepOrBridges, SweepOnly, BridgesOnly };

// Fills the outline minus its holes. The holes must lie inside the outline
// and apart from it and from each other. A simple outline of n points gives
// n - 2 triangles, each hole two more; no triangle has zero area, and the
// triangles' corners are the shape's own points. Every decision is exact:
// whole coordinates are used as they are, fractions are first rounded to a
// binary grid about 2^-39 of the largest coordinate; coordinates beyond 2^39
// in size are refused.
FillOutcome fillShape(const Shape& shape, KnownRings known = KnownRings::Unchecked,
                      HoleFilling holeFilling = HoleFilling::SweepOrBridges);

}  // namespace leveltool
