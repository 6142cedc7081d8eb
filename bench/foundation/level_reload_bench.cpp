// The level reload every 1000 frames reads the whole file inside one frame:
// its cost for the shipped course and for a level at the store's capacity.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "level/level.h"

namespace {

// Layout is a triangle count, then six 32-bit integers (three x, y pairs) per triangle, so 5000
// triangles take 4 + 5000 * 24 = 120004 bytes. Returning destroys the stream, which flushes and
// closes the file before anyone loads it.
std::string writeFullLevel() {
    const std::string path = "/tmp/skorva-bench-5000.lev";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    auto put = [&out](std::int32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    put(maxTriangles);
    for (std::int32_t t = 0; t < maxTriangles; ++t)
        for (std::int32_t v : {t * 7, 400, t * 7 + 5, 420, t * 7, 430}) put(v);
    return path;
}

struct FullLevelFile {
    std::string path = writeFullLevel();
    ~FullLevelFile() { std::remove(path.c_str()); }
};

void BM_ReloadFullLevel(benchmark::State& state) {
    // The library may call this function several times with growing iteration counts; being
    // static, the file is written once, outside the timed loop, and removed at program exit.
    static const FullLevelFile file;
    const std::string& path = file.path;
    static Level level;
    for (auto _ : state) benchmark::DoNotOptimize(loadLevel(level, path));
    state.counters["triangles"] = level.triangleCount;
}
BENCHMARK(BM_ReloadFullLevel)->Unit(benchmark::kMicrosecond);

void BM_ReloadShippedLevel(benchmark::State& state) {
    static Level level;
    const std::string path = std::string(SKORVA_ASSET_DIR) + "/0.lev";
    for (auto _ : state) benchmark::DoNotOptimize(loadLevel(level, path));
    // Taken from the last load, so the reported time can be set against the course's size.
    state.counters["triangles"] = level.triangleCount;
}
BENCHMARK(BM_ReloadShippedLevel)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
