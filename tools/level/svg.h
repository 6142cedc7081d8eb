#pragma once
// Reading solid ground from an SVG drawing (as Inkscape makes them).

#include <string>
#include <vector>

#include "tools/level/shapes.h"

namespace leveltool {

struct SvgShapes {
    std::vector<Shape> shapes;
    std::vector<SourceError> errors;  // empty when the drawing is usable
};

// Every closed shape of the drawing becomes solid ground, in world units
// (SVG user units after all transforms); a subpath lying inside another
// subpath of the same path becomes a hole of it. fileName is used in messages.
SvgShapes parseSvg(const std::string& svgText, const std::string& fileName);

}  // namespace leveltool
