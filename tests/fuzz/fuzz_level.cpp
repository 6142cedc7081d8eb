// Any bytes as "0.lev": the loader must keep the store within its capacity,
// store a readable level exactly as the file gives it, and leave the level
// in use untouched when the file is short.

#include <cstring>

#include "level/level.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

Level level;

// A level in use before the fuzzed file replaces it.
void loadKnownLevel() {
    level.triangleCount = 1;
    level.levelVerts[0] = Vec2(1.0, 2.0);
    level.levelVerts[1] = Vec2(3.0, 4.0);
    level.levelVerts[2] = Vec2(5.0, 6.0);
}

std::int32_t fileInt(const std::uint8_t* data, std::size_t offset) {
    const std::uint32_t bits = data[offset] | data[offset + 1] << 8 | data[offset + 2] << 16 |
                               static_cast<std::uint32_t>(data[offset + 3]) << 24;
    std::int32_t value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void checkLoaded(const LevelLoadResult& result, const std::uint8_t* data, std::size_t size) {
    fuzz::require(level.triangleCount <= maxTriangles, "more triangles in use than the store holds");
    fuzz::require(result.stored == level.triangleCount, "reported count differs from the store's");
    for (std::int32_t t = 0; t < level.triangleCount; ++t)
        for (int k = 0; k < 6; ++k) {
            const std::size_t offset = 4 + 24 * static_cast<std::size_t>(t) + 4 * k;
            fuzz::require(offset + 4 <= size, "a triangle in use was never in the file");
            const Vec2 v = level.levelVerts[3 * t + k / 2];
            const double stored = k % 2 == 0 ? v.x : v.y;
            fuzz::require(stored == 1.5 * fileInt(data, offset), "a vertex is not the file's times 1.5");
        }
}

void checkUnchanged() {
    fuzz::require(level.triangleCount == 1 && level.levelVerts[0].x == 1.0 && level.levelVerts[2].y == 6.0,
                  "a file that could not be read changed the level in use");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    loadKnownLevel();
    const LevelLoadResult result = loadLevel(level, fuzz::writeScratch(data, size, ".lev"));
    switch (result.status) {
        case LevelLoadStatus::Loaded:
        case LevelLoadStatus::Clipped:
            checkLoaded(result, data, size);
            break;
        case LevelLoadStatus::Unopened:
        case LevelLoadStatus::NoCount:
        case LevelLoadStatus::Truncated:
            checkUnchanged();
            break;
    }
    (void)describeLevelLoad(result, "0.lev");
    return 0;
}
