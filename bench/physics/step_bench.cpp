// stepPhysics per frame: triangle by triangle (no boxes) against body by body
// over the boxes, on scattered levels of growing size and on a riding course.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "level/level.h"
#include "physics/step.h"

namespace {

constexpr int framesPerRide = 1000;

struct BenchLevel {
    std::vector<Vec2> verts;
    std::vector<TriangleBounds> bounds;

    void add(Vec2 a, Vec2 b, Vec2 c) { verts.insert(verts.end(), {a, b, c}); }
    std::int32_t count() const { return static_cast<std::int32_t>(verts.size() / 3); }
    void finish() {
        bounds.resize(static_cast<std::size_t>(count()));
        computeTriangleBounds(verts.data(), count(), bounds.data());
    }
};

// A floor under the start pose, the rest small triangles strewn over 4 x 4
// windows around it, so the vehicle rides on the floor and meets a few.
BenchLevel scatteredLevel(int triangles) {
    BenchLevel level;
    level.add({-1000, 450}, {3000, 450}, {3000, 600});
    level.add({-1000, 450}, {3000, 600}, {-1000, 600});
    std::mt19937 random(11);
    std::uniform_real_distribution<double> x(-1500, 2600), y(-1100, 1900), size(10, 80);
    while (level.count() < triangles) {
        const Vec2 a(x(random), y(random));
        level.add(a, a + Vec2(size(random), 0), a + Vec2(size(random) * 0.5, size(random)));
    }
    level.finish();
    return level;
}

// A course several windows wide: a ground strip of slopes and bumps, two
// triangles per stretch, with a ceiling over part of it.
BenchLevel courseLevel() {
    BenchLevel level;
    double lastX = -750;
    double lastY = 300;
    for (int i = 1; i <= 120; ++i) {
        const double nextX = -750 + i * 60.0;
        const double nextY = 300 + (i < 12 ? 0 : 60 * std::sin(i * 0.35) + 25 * std::sin(i * 1.3));
        level.add({lastX, lastY}, {nextX, nextY}, {nextX, nextY + 150});
        level.add({lastX, lastY}, {nextX, nextY + 150}, {lastX, lastY + 150});
        if (i > 50 && i < 70) {
            level.add({lastX, lastY - 260}, {nextX, nextY - 260}, {nextX, nextY - 320});
            level.add({lastX, lastY - 260}, {nextX, nextY - 320}, {lastX, lastY - 320});
        }
        lastX = nextX;
        lastY = nextY;
    }
    level.finish();
    return level;
}

// One ride of framesPerRide frames from the start pose with no key: the
// frame's time step alone, the drawing and the rest of the frame left out
// (bench_frame runs whole frames).
void ride(LevelView view, benchmark::State& state) {
    for (auto _ : state) {
        SimState sim;
        sim.gravity = gravityOn;
        initSimState(sim);
        for (int frame = 0; frame < framesPerRide; ++frame) {
            sim.touchedEdges.clear();
            stepPhysics(sim, view);
            keepDrawnState(sim);
        }
        benchmark::DoNotOptimize(sim.pos);
    }
    state.SetItemsProcessed(state.iterations() * framesPerRide);  // items = frames
    state.counters["per_frame"] = benchmark::Counter(
        framesPerRide, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["triangles"] = view.triangleCount;
}

LevelView viewOf(const BenchLevel& level, bool boxes) {
    return {level.verts.data(), level.count(), boxes ? level.bounds.data() : nullptr};
}

void BM_ScatteredTriangleByTriangle(benchmark::State& state) {
    const BenchLevel level = scatteredLevel(static_cast<int>(state.range(0)));
    ride(viewOf(level, false), state);
}

void BM_ScatteredBodyByBody(benchmark::State& state) {
    const BenchLevel level = scatteredLevel(static_cast<int>(state.range(0)));
    ride(viewOf(level, true), state);
}

void BM_CourseBodyByBody(benchmark::State& state) {
    const BenchLevel level = courseLevel();
    ride(viewOf(level, true), state);
}

void BM_ShippedLevel(benchmark::State& state) {
    auto level = std::make_unique<Level>();
    const std::string path = std::string(SKORVA_ASSET_DIR) + "/0.lev";
    if (loadLevel(*level, path).status != LevelLoadStatus::Loaded || level->triangleCount <= 0) {
        state.SkipWithError(("no shipped level at " + path).c_str());
        return;
    }
    ride(level->view(), state);
}

}  // namespace

BENCHMARK(BM_ScatteredTriangleByTriangle)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScatteredBodyByBody)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CourseBodyByBody)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShippedLevel)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
