// drawScene on a canvas in memory: the capacity's worst case,
// 5000 level triangles all within the view box, an extreme of 5000 large
// overlapping ones, 5000 large ones with two corners each far outside the
// view (their lines cross the window from thousands of units off), and a
// level shaped like a ride, with about 30 in view.
// Reports time per frame and window pixels written per second.
//
// The anchor beside each scene draws the same scene (the same triangles in
// view, the same colours, circles and HUD boxes) with every line clipped to
// the window first and then drawn by an integer Bresenham loop, the textbook
// fast line. Both run in every iteration, so the printed ratio
// (scene / anchor) holds on a busy machine too.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "bench/bresenham_scene.h"
#include "bench/far_corners.h"
#include "display/line_stepper.h"
#include "game/scene.h"

namespace {

Canvas& benchCanvas() {
    static MemoryCanvas* canvas = new MemoryCanvas;
    return canvas->canvas;
}

// Level coordinates are file integers times 1.5.
double onLevelGrid(double v) { return std::round(v / levelScale) * levelScale; }

void addTriangle(Level& level, Vec2 a, Vec2 b, Vec2 c) {
    const std::int32_t i = level.triangleCount++;
    level.levelVerts[3 * i] = {onLevelGrid(a.x), onLevelGrid(a.y)};
    level.levelVerts[3 * i + 1] = {onLevelGrid(b.x), onLevelGrid(b.y)};
    level.levelVerts[3 * i + 2] = {onLevelGrid(c.x), onLevelGrid(c.y)};
}

// 50 x 50 cells, two triangles each, tiling the view box around (0, 0).
std::unique_ptr<Level> tiledViewBox() {
    auto level = std::make_unique<Level>();
    const double w = 2 * 860.0 / 50, h = 2 * 645.0 / 50;
    for (int row = 0; row < 50; ++row)
        for (int col = 0; col < 50; ++col) {
            const Vec2 tl{-860 + col * w, -645 + row * h}, tr{tl.x + w, tl.y};
            const Vec2 bl{tl.x, tl.y + h}, br{tl.x + w, tl.y + h};
            addTriangle(*level, tl, tr, br);
            addTriangle(*level, tl, br, bl);
        }
    return level;
}

// 5000 triangles with every vertex anywhere in the view box.
std::unique_ptr<Level> largeOverlapping() {
    auto level = std::make_unique<Level>();
    std::mt19937_64 bits(5);
    auto in = [&](double half) { return ((bits() >> 11) * 0x1.0p-53 * 2 - 1) * half; };
    for (int i = 0; i < maxTriangles; ++i)
        addTriangle(*level, {in(860), in(645)}, {in(860), in(645)}, {in(860), in(645)});
    return level;
}

std::unique_ptr<Level> farCornered() {
    auto level = std::make_unique<Level>();
    loadLevelBytes(*level, encodeLevelFile(farCorneredTriangles(0, 150)));
    return level;
}

// A ride's ground: 1000 triangles along rolling hills over 60000 units.
std::unique_ptr<Level> rideLike() {
    auto level = std::make_unique<Level>();
    auto ground = [](double x) { return 300 + 120 * std::sin(x / 700) + 40 * std::sin(x / 90); };
    const double step = 120;
    for (int i = 0; i < 500; ++i) {
        const double x0 = -30000 + i * step, x1 = x0 + step;
        const Vec2 a{x0, ground(x0)}, b{x1, ground(x1)};
        addTriangle(*level, a, b, {x1, 900});
        addTriangle(*level, a, {x1, 900}, {x0, 900});
    }
    return level;
}

SimState vehicle() {
    SimState sim;
    initSimState(sim);
    sim.centre = {0, 150};
    sim.pos[0] = {0, 100};
    sim.pos[1] = {-50, 180};
    sim.pos[2] = {50, 180};
    for (int k = 0; k < 3; ++k) sim.prevPos[k] = sim.pos[k];
    sim.prevCentre = sim.centre;
    return sim;
}

// Pixels one frame writes into the window: both passes' lines and circle
// points that land in the window, and the HUD boxes.
double framePixels(const Level& level, const SimState& sim) {
    double pixels = 2 * 60 * 22;
    auto countLine = [&](Vec2 a, Vec2 b, Vec2 view) {
        linestep::stepLineInWindow(a.x, a.y, b.x, b.y, view, [&](int, int) { ++pixels; });
    };
    for (const Vec2 view : {sim.prevCentre, sim.centre}) {
        for (std::int32_t i = 0; i < level.triangleCount; ++i)
            if (triangleInView(level, i, view))
                for (int e = 0; e < 3; ++e)
                    countLine(level.levelVerts[3 * i + e], level.levelVerts[3 * i + (e + 1) % 3], view);
        for (int k = 0; k < 3; ++k) {
            countLine(sim.pos[k], sim.pos[(k + 1) % 3], view);
            countLine(sim.pos[k], view, view);
        }
        pixels += 4 * 210;  // the circles lie in the window in these scenes
    }
    return pixels;
}

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void runScene(benchmark::State& state, const Level& level) {
    Canvas& canvas = benchCanvas();
    if (!canvas.pixels) state.SkipWithError("no canvas in memory");
    SimState sim = vehicle();
    double sceneSeconds = 0, anchorSeconds = 0;
    for (auto _ : state) {
        const Clock::time_point sceneStart = Clock::now();
        drawScene(canvas, sim, level, false);
        benchmark::ClobberMemory();
        sceneSeconds += secondsSince(sceneStart);

        const Clock::time_point anchorStart = Clock::now();
        benchmark::DoNotOptimize(anchor::bresenhamScene<true>(canvas, sim, level));
        benchmark::ClobberMemory();
        anchorSeconds += secondsSince(anchorStart);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["scene_ms"] = 1e3 * sceneSeconds / n;
    state.counters["anchor_ms"] = 1e3 * anchorSeconds / n;
    state.counters["ratio"] = sceneSeconds / anchorSeconds;
    state.counters["pixels/frame"] = framePixels(level, sim);
    state.counters["anchor_pixels/frame"] = anchor::bresenhamScene<false>(canvas, sim, level);
    state.counters["pixels/s"] =
        benchmark::Counter(framePixels(level, sim) * n / sceneSeconds);
}

void BM_DrawScene_5000TilingTheViewBox(benchmark::State& state) { runScene(state, *tiledViewBox()); }
void BM_DrawScene_5000LargeOverlapping(benchmark::State& state) { runScene(state, *largeOverlapping()); }
void BM_DrawScene_5000FarCornered(benchmark::State& state) { runScene(state, *farCornered()); }
void BM_DrawScene_RideLikeLevel(benchmark::State& state) { runScene(state, *rideLike()); }
void BM_DrawScene_ShippedLevel(benchmark::State& state) {
    static Level* shipped = [] {
        auto* level = new Level;
        loadLevel(*level, std::string(SKORVA_ASSET_DIR) + "/0.lev");
        return level;
    }();
    if (shipped->triangleCount <= 0) state.SkipWithError("the shipped 0.lev is missing; build the assets");
    runScene(state, *shipped);
}

BENCHMARK(BM_DrawScene_5000TilingTheViewBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawScene_5000LargeOverlapping)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawScene_5000FarCornered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawScene_RideLikeLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawScene_ShippedLevel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
