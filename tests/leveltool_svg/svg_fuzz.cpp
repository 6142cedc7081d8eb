// libFuzzer entry: the SVG reader must return, without crashing or
// hanging, on any bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/level/svg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    leveltool::parseSvg(std::string(reinterpret_cast<const char*>(data), size), "fuzz.svg");
    return 0;
}
