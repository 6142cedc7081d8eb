// Building levels at the game's capacity: 5000 triangles, or one polygon of
// 5000 points, from source text to the bytes of the level file.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "tools/level/compile.h"
#include "tools/level/level_file.h"

using namespace leveltool;

namespace {

std::string pointsText(const Ring& ring) {
    std::string text = "poly";
    for (Point p : ring) text += " " + std::to_string(static_cast<long>(p.x)) + " " + std::to_string(static_cast<long>(p.y));
    return text + "\n";
}

void buildText(benchmark::State& state, const std::string& source) {
    std::size_t triangles = 0;
    for (auto _ : state) {
        const CompiledLevel level = compileLevelText(source, "bench.level");
        if (!level.errors.empty()) state.SkipWithError(formatError(level.errors[0]).c_str());
        std::string bytes = encodeLevel(level.triangles);
        benchmark::DoNotOptimize(bytes);
        triangles = level.triangles.size();
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}

void BM_FiveThousandTriangles(benchmark::State& state) {
    std::string source;
    for (int i = 0; i < 5000; ++i)
        source += "tri " + std::to_string(i * 10) + " 200 " + std::to_string(i * 10 + 10) + " 200 " + std::to_string(i * 10 + 5) +
                  " 260\n";
    buildText(state, source);
}

// Bumpy terrain over a flat bottom: the usual shape of ground.
void BM_PolygonTerrain5000(benchmark::State& state) {
    Ring ring;
    for (int k = 0; k < 4998; ++k) ring.push_back({k * 4.0, 200.0 + ((k * 7919) % 17) * 3.0 + (k % 2) * 9});
    ring.push_back({4997 * 4.0, 1000});
    ring.push_back({0, 1000});
    buildText(state, pointsText(ring));
}

// A star: every second corner reflex, all of them near every ear.
void BM_PolygonStar5000(benchmark::State& state) {
    Ring ring;
    for (int k = 0; k < 5000; ++k) {
        const double radius = k % 2 ? 40000 : 100000;
        ring.push_back({std::round(radius * std::cos(2 * M_PI * k / 5000)), std::round(radius * std::sin(2 * M_PI * k / 5000))});
    }
    buildText(state, pointsText(ring));
}

// Deep teeth of a comb: long reflex runs.
void BM_PolygonComb5000(benchmark::State& state) {
    Ring ring;
    const int teeth = 1249;
    for (int t = 0; t < teeth; ++t) {
        ring.push_back({t * 20.0, 0});
        ring.push_back({t * 20.0 + 10, 0});
        ring.push_back({t * 20.0 + 10, 900});
        ring.push_back({t * 20.0 + 20, 900});
    }
    ring.push_back({teeth * 20.0, 1000});
    ring.push_back({0, 1000});
    buildText(state, pointsText(ring));
}

// A drawing's shape with 100 holes of 47 points (4902 triangles, just within
// the capacity): the bridges join them first.
void BM_ShapeWithHoles5000(benchmark::State& state) {
    Shape shape;
    shape.outer = {{0, 0}, {20000, 0}, {20000, 2000}, {0, 2000}};
    for (int h = 0; h < 100; ++h) {
        Ring hole;
        const double cx = 100 + 200 * (h % 100), cy = 1000 + 300 * std::sin(h);
        for (int k = 0; k < 47; ++k) hole.push_back({cx + 60 * std::cos(2 * M_PI * k / 47), cy + 60 * std::sin(2 * M_PI * k / 47)});
        shape.holes.push_back(hole);
    }
    std::size_t triangles = 0;
    for (auto _ : state) {
        const CompiledLevel level = compileShapes({shape}, "bench.svg");
        if (!level.errors.empty()) state.SkipWithError(formatError(level.errors[0]).c_str());
        triangles = level.triangles.size();
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}

}  // namespace

BENCHMARK(BM_FiveThousandTriangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolygonTerrain5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolygonStar5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolygonComb5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeWithHoles5000)->Unit(benchmark::kMillisecond);
