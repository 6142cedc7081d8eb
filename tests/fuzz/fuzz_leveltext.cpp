// Any text as a level source: the compiler must answer with triangles or
// located messages, and a level it accepts must be read back by the game's
// own loader exactly as compiled (scaled by 1.5).

#include <string>

#include "level/level.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/level/compile.h"

namespace {

Level level;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const leveltool::CompiledLevel compiled =
        leveltool::compileLevelText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.level");
    for (const leveltool::SourceError& error : compiled.errors)
        fuzz::require(!error.what.empty(), "a message that says nothing");
    if (!compiled.errors.empty()) return 0;

    const std::string bytes = encodeLevelFile(compiled.triangles);
    const std::string& path = fuzz::writeScratch(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), ".lev");
    level.triangleCount = 0;
    const LevelLoadResult loaded = loadLevel(level, path);
    const std::size_t expected = compiled.triangles.size() < static_cast<std::size_t>(maxTriangles)
                                     ? compiled.triangles.size()
                                     : static_cast<std::size_t>(maxTriangles);
    fuzz::require(loaded.stored == static_cast<std::int32_t>(expected), "the game reads another number of triangles");
    for (std::size_t t = 0; t < expected; ++t)
        for (int k = 0; k < 6; ++k) {
            const Vec2 v = level.levelVerts[3 * t + k / 2];
            fuzz::require((k % 2 == 0 ? v.x : v.y) == 1.5 * compiled.triangles[t][k],
                          "the game reads another level than was compiled");
        }
    return 0;
}
