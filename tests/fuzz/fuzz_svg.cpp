// Any bytes as an SVG drawing: the reader must come back with shapes or
// messages, every point it hands on must be a number, and filling and
// rounding its shapes to file units must stay defined.

#include <cmath>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "tools/level/compile.h"
#include "tools/level/svg.h"

namespace {

bool finiteRing(const leveltool::Ring& ring) {
    for (const leveltool::Point& p : ring)
        if (std::isnan(p.x) || std::isnan(p.y)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const leveltool::SvgShapes read =
        leveltool::parseSvg(std::string(reinterpret_cast<const char*>(data), size), "fuzz.svg");
    for (const leveltool::Shape& shape : read.shapes) {
        fuzz::require(finiteRing(shape.outer), "a NaN point in an outline");
        for (const leveltool::Ring& hole : shape.holes) fuzz::require(finiteRing(hole), "a NaN point in a hole");
    }
    // Only small drawings are filled: ear clipping is quadratic, and a
    // drawing of thousands of points would only slow the search down.
    std::size_t points = 0;
    for (const leveltool::Shape& shape : read.shapes) {
        points += shape.outer.size();
        for (const leveltool::Ring& hole : shape.holes) points += hole.size();
    }
    if (points <= 2000) (void)leveltool::compileShapes(read.shapes, "fuzz.svg");
    return 0;
}
