// Any bytes as an SVG drawing: the reader must come back with paints or
// messages, every point it hands on must be a number, and building the
// ground (union, strokes, clips, filling) must stay defined.

#include <cmath>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "tools/level/svg.h"
#include "tools/level/svg_ground.h"

namespace {

bool finiteRing(const leveltool::Ring& ring) {
    for (const leveltool::Point& p : ring)
        if (std::isnan(p.x) || std::isnan(p.y)) return false;
    return true;
}

std::size_t pointsOf(const leveltool::Paint& paint) {
    std::size_t points = 0;
    for (const leveltool::Ring& ring : paint.fill) points += ring.size();
    for (const leveltool::Ring& line : paint.lines) points += line.size();
    return points;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const leveltool::SvgDrawing read = leveltool::readSvg(text, "fuzz.svg");
    std::size_t points = 0;
    for (const leveltool::Paint& paint : read.paints) {
        for (const leveltool::Ring& ring : paint.fill) fuzz::require(finiteRing(ring), "a NaN point in a fill");
        for (const leveltool::Ring& line : paint.lines) fuzz::require(finiteRing(line), "a NaN point in a stroke");
        fuzz::require(paint.lines.size() == paint.closed.size(), "a stroke without its closed flag");
        for (int clip : paint.clips)
            fuzz::require(clip >= 0 && static_cast<std::size_t>(clip) < read.clips.size(), "a clip that is not there");
        points += pointsOf(paint);
    }
    for (const leveltool::Clip& clip : read.clips)
        for (const leveltool::Paint& part : clip.parts) points += pointsOf(part);
    // Only small drawings are built: the search is for faults, not for size.
    if (points <= 2000 && read.errors.empty()) {
        const leveltool::CompiledLevel level = leveltool::compileSvg(text, "fuzz.svg", {});
        for (const FileTriangle& t : level.triangles) {
            const long long area2 = (static_cast<long long>(t[2]) - t[0]) * (static_cast<long long>(t[5]) - t[1]) -
                                    (static_cast<long long>(t[3]) - t[1]) * (static_cast<long long>(t[4]) - t[0]);
            fuzz::require(area2 != 0, "a triangle without area");
        }
    }
    return 0;
}
