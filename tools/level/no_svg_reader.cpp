// Builds without the SVG reader (svg.cpp) still link and say so plainly.
#ifndef LEVELTOOL_HAVE_SVG
#include "tools/level/svg.h"

namespace leveltool {

SvgShapes parseSvg(const std::string&, const std::string& fileName) {
    return {{}, {{fileName, "SVG drawings are not supported by this build of skorva-level"}}};
}

}  // namespace leveltool
#endif
