// Any bytes as an SVG drawing: the reader must come back with shapes or
// messages, and every point it hands on must be a number.

#include <cmath>
#include <string>

#include "tests/fuzz/fuzz_support.h"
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
    return 0;
}
