// The polygon filler on any outline with up to three holes: the input is a
// hole count, then per ring a point count and that many (x, y) pairs of
// 16-bit integers. A shape it accepts must come back as triangles of nonzero
// area that cover exactly the outline minus its holes.

#include <cmath>
#include <cstdlib>

#include "tests/fuzz/fuzz_support.h"
#include "tools/level/fill.h"

namespace {

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool more(std::size_t n) const { return at + n <= size; }
    std::uint8_t byte() { return data[at++]; }
    double coordinate() {
        const auto value = static_cast<std::int16_t>(data[at] | data[at + 1] << 8);
        at += 2;
        return value;
    }
};

bool readRing(Reader& in, leveltool::Ring& ring) {
    if (!in.more(1)) return false;
    const std::size_t points = 3 + in.byte() % 30;
    if (!in.more(4 * points)) return false;
    for (std::size_t k = 0; k < points; ++k) {
        const double x = in.coordinate();
        const double y = in.coordinate();
        ring.push_back({x, y});
    }
    return true;
}

double triangleArea(const leveltool::Triangle& t) {
    return std::abs((t.b.x - t.a.x) * (t.c.y - t.a.y) - (t.b.y - t.a.y) * (t.c.x - t.a.x));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    if (!in.more(1)) return 0;
    const int holes = in.byte() % 4;
    leveltool::Shape shape;
    if (!readRing(in, shape.outer)) return 0;
    for (int h = 0; h < holes; ++h) {
        shape.holes.emplace_back();
        if (!readRing(in, shape.holes.back())) return 0;
    }

    const leveltool::FillOutcome filled = leveltool::fillShape(shape);
    if (!filled.error.empty()) {
        fuzz::require(filled.triangles.empty(), "a refused shape still gives triangles");
        return 0;
    }
    // Twice the areas, all exact in doubles for 16-bit coordinates.
    double covered = 0;
    for (const leveltool::Triangle& t : filled.triangles) {
        const double area = triangleArea(t);
        fuzz::require(area > 0, "a triangle of zero area");
        covered += area;
    }
    double expected = std::abs(leveltool::twiceSignedArea(shape.outer));
    for (const leveltool::Ring& hole : shape.holes) expected -= std::abs(leveltool::twiceSignedArea(hole));
    fuzz::require(covered == expected, "the triangles do not cover the shape exactly");
    return 0;
}
