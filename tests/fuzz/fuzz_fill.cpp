// The polygon filler on any outline with up to three holes: the input is a
// hole count, then per ring a point count and that many (x, y) pairs of
// 32-bit integers (the whole range of the level file). A shape it accepts
// must come back as triangles of nonzero area that cover exactly the outline
// minus its holes, as many as it said it would make.

#include <cstdint>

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
        std::uint32_t value = 0;
        for (int k = 3; k >= 0; --k) value = value << 8 | data[at + k];
        at += 4;
        return static_cast<std::int32_t>(value);
    }
};

bool readRing(Reader& in, leveltool::Ring& ring) {
    if (!in.more(1)) return false;
    const std::size_t points = 3 + in.byte() % 30;
    if (!in.more(8 * points)) return false;
    for (std::size_t k = 0; k < points; ++k) {
        const double x = in.coordinate();
        const double y = in.coordinate();
        ring.push_back({x, y});
    }
    return true;
}

// Twice the areas, exact in 128 bits: products of 32-bit differences need 65.
using Wide = __int128;

Wide twiceArea(const leveltool::Ring& ring) {
    Wide sum = 0;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        sum += Wide(static_cast<std::int64_t>(ring[j].x)) * static_cast<std::int64_t>(ring[i].y) -
               Wide(static_cast<std::int64_t>(ring[i].x)) * static_cast<std::int64_t>(ring[j].y);
    return sum < 0 ? -sum : sum;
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
    fuzz::require(filled.triangles.size() == leveltool::trianglesNeeded(shape), "not as many triangles as counted");
    Wide covered = 0;
    for (const leveltool::Triangle& t : filled.triangles) {
        const Wide area = twiceArea({t.a, t.b, t.c});
        fuzz::require(area > 0, "a triangle of zero area");
        covered += area;
    }
    Wide expected = twiceArea(shape.outer);
    for (const leveltool::Ring& hole : shape.holes) expected -= twiceArea(hole);
    fuzz::require(covered == expected, "the triangles do not cover the shape exactly");
    return 0;
}
