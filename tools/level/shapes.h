#pragma once
// Closed outlines read from a level source, in world units (the game's pixels,
// x to the right, y downwards), before they are filled with triangles.

#include <string>
#include <vector>

namespace leveltool {

struct Point {
    double x;
    double y;
};

// A closed outline: the last point joins the first (no repeated end point).
using Ring = std::vector<Point>;

// Solid ground with optional holes (tunnels) lying inside it.
struct Shape {
    Ring outer;
    std::vector<Ring> holes;
    std::string origin;  // where it came from, for messages, e.g. "course.svg: path 'ridge'"
};

// A problem in a level source, located for the level maker.
struct SourceError {
    std::string where;  // "file:line" or "file: element id 'x'"
    std::string what;
};

}  // namespace leveltool
