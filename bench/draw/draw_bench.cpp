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

// The anchor's line: the endpoints placed in the window as the primitives
// place them, the segment clipped to the window (Liang-Barsky), then an
// integer Bresenham walk between the clipped ends. Returns the pixels written.
struct WindowPoint {
    double x, y;
};

WindowPoint toWindow(Vec2 world, Vec2 view) {
    return {std::trunc(std::trunc(world.x) - view.x) + windowMiddleX,
            std::trunc(std::trunc(world.y) - view.y) + windowMiddleY};
}

bool clipToWindow(WindowPoint& a, WindowPoint& b) {
    double t0 = 0, t1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x, windowWidth - 1 - a.x, a.y, windowHeight - 1 - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            if (t > t1) return false;
            if (t > t0) t0 = t;
        } else {
            if (t < t0) return false;
            if (t < t1) t1 = t;
        }
    }
    const WindowPoint from = a;
    a = {from.x + t0 * dx, from.y + t0 * dy};
    b = {from.x + t1 * dx, from.y + t1 * dy};
    return true;
}

template <bool store>
int bresenhamLine(Canvas& canvas, Vec2 from, Vec2 to, Vec2 view, std::uint32_t colour) {
    WindowPoint a = toWindow(from, view), b = toWindow(to, view);
    if (!clipToWindow(a, b)) return 0;
    // Clipped coordinates are at least 0: adding a half and truncating rounds.
    int x = static_cast<int>(a.x + 0.5), y = static_cast<int>(a.y + 0.5);
    const int x2 = static_cast<int>(b.x + 0.5), y2 = static_cast<int>(b.y + 0.5);
    const int dx = std::abs(x2 - x), dy = -std::abs(y2 - y);
    const int sx = x < x2 ? 1 : -1, sy = y < y2 ? 1 : -1;
    std::uint8_t* const pixels = canvas.pixels;
    const int pitch = canvas.pitch;
    int err = dx + dy, count = 0;
    for (;;) {
        if (store) std::memcpy(pixels + y * pitch + x * 4, &colour, 4);
        ++count;
        if (x == x2 && y == y2) return count;
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x += sx;
        if (e2 <= dx) err += dx, y += sy;
    }
}

// drawScene's frame with the anchor's lines (the spokes at half the colour
// value as the primitives draw them).
template <bool store>
int bresenhamScene(Canvas& canvas, const SimState& sim, const Level& level) {
    const std::uint32_t red = mapColour(canvas, 255, 0, 0), blue = mapColour(canvas, 0, 0, 255);
    const std::uint32_t grey = mapColour(canvas, 100, 100, 100), green = mapColour(canvas, 0, 255, 0);
    int pixels = 0;
    auto pass = [&](Vec2 view, const Vec2 (&pos)[3], std::int32_t driveWheel, bool erase) {
        setViewCentre(canvas, view);
        for (std::int32_t i = 0; i < level.triangleCount; ++i)
            if (triangleInView(level, i, view))
                for (int e = 0; e < 3; ++e) {
                    const std::uint32_t colour =
                        erase ? 0 : sim.touchedEdges.contains(EdgeRef{i, e}) ? blue : red;
                    pixels += bresenhamLine<store>(canvas, level.levelVerts[3 * i + e],
                                                   level.levelVerts[3 * i + (e + 1) % 3], view, colour);
                }
        const std::uint32_t lineColour = erase ? 0 : grey;
        for (int k = 0; k < 3; ++k) pixels += bresenhamLine<store>(canvas, pos[k], pos[(k + 1) % 3], view, lineColour);
        for (int k = 0; k < 3; ++k) pixels += bresenhamLine<store>(canvas, pos[k], view, view, lineColour / 2);
        if (!store) return;
        const std::uint32_t bodyColours[3] = {red, blue, blue};
        for (int k = 0; k < 3; ++k) drawCircle(canvas, pos[k].x, pos[k].y, sim.radius[k], erase ? 0 : bodyColours[k]);
        drawCircle(canvas, pos[driveWheel].x, pos[driveWheel].y, 20, erase ? 0 : green);
    };
    pass(sim.prevCentre, sim.prevPos, sim.prevDriveWheel, true);
    pass(sim.centre, sim.pos, sim.driveWheel, false);
    if (store) {
        std::uint8_t* const bytes = canvas.pixels;
        for (int y = 0; y < 22; ++y) {
            std::memset(bytes + y * canvas.pitch, 0, 60 * 4);
            std::memset(bytes + y * canvas.pitch + 100 * 4, 0, 60 * 4);
        }
    }
    return pixels + 2 * 60 * 22 + 2 * 4 * 210;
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
        benchmark::DoNotOptimize(bresenhamScene<true>(canvas, sim, level));
        benchmark::ClobberMemory();
        anchorSeconds += secondsSince(anchorStart);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["scene_ms"] = 1e3 * sceneSeconds / n;
    state.counters["anchor_ms"] = 1e3 * anchorSeconds / n;
    state.counters["ratio"] = sceneSeconds / anchorSeconds;
    state.counters["pixels/frame"] = framePixels(level, sim);
    state.counters["anchor_pixels/frame"] = bresenhamScene<false>(canvas, sim, level);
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
