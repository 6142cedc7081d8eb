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
    std::vector<bool> closed;    // per subpath: ended by Z (matters for strokes only)
    // Per subpath, for markers: the indexes in it of the points where a
    // command ended, the moveto's point first and, for a subpath closed by
    // Z, that point again last; with each the world direction of the path
    // into and out of it (tangents of curves; zero where there is none).
    struct Vertex {
        size_t index;
        Point in, out;
    };
    std::vector<std::vector<Vertex>> vertices;
    std::string error;           // empty on success
    bool budgetExhausted = false;
};

// Whether the vertices (for markers) are wanted; without them every
// subpath's list of vertices stays empty.
enum class PathVertices { Marked, Unmarked };

// Subpaths that are a bare moveto draw nothing and are left out; the others
// are filled as if closed and stroked as drawn.
PathOutlines readPathData(const std::string& d, const Affine& toWorld, PointBudget& budget,
                          PathVertices vertices = PathVertices::Marked);

// Drops consecutive duplicate points and, from a closed ring, a closing point
// that repeats the first (an open line that comes back to its start keeps
// it: its last segment is stroked).
Ring withoutRepeats(const Ring& ring, bool closed = true);
size_t distinctPoints(const Ring& ring);

}  // namespace leveltool
