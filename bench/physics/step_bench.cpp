// stepPhysics per frame: triangle by triangle (no boxes), body by body over
// every box, and body by body through the grid, on scattered levels of
// growing size and on a riding course. The grid runs beside the loop over the
// boxes in every iteration, so the printed ratio (boxes / grid) holds on a
// busy machine too. A one-hour ride (225,000 frames) through the grid on 5000
// triangles gives what checking or re-running a long recording costs. The
// goal test of a timed ride runs beside the step on 5000 triangles (ratio).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game/course_timing.h"
#include "level/level.h"
#include "physics/step.h"
#include "platform/frame_rhythm.h"

namespace {

constexpr int framesPerRide = 1000;

struct BenchLevel {
    std::vector<Vec2> verts;
    std::vector<TriangleBounds> bounds;
    TriangleGrid grid;

    void add(Vec2 a, Vec2 b, Vec2 c) { verts.insert(verts.end(), {a, b, c}); }
    std::int32_t count() const { return static_cast<std::int32_t>(verts.size() / 3); }
    void finish() {
        bounds.resize(static_cast<std::size_t>(count()));
        computeTriangleBounds(verts.data(), count(), bounds.data());
        buildTriangleGrid(bounds.data(), count(), levelGridReach, grid);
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

// One ride of `frames` frames from the start pose with no key: the frame's
// time step alone, the drawing and the rest of the frame left out
// (bench_frame runs whole frames).
void rideFrames(LevelView view, int frames) {
    SimState sim;
    startRideState(sim);
    for (int frame = 0; frame < frames; ++frame) {
        sim.touchedEdges.clear();
        stepPhysics(sim, view);
        keepDrawnState(sim);
    }
    benchmark::DoNotOptimize(sim.pos);
}

void ride(LevelView view, benchmark::State& state) {
    for (auto _ : state) rideFrames(view, framesPerRide);
    state.SetItemsProcessed(state.iterations() * framesPerRide);  // items = frames
    state.counters["per_frame"] = benchmark::Counter(
        framesPerRide, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["triangles"] = view.triangleCount;
}

enum class Visit { TriangleByTriangle, OverBoxes, ThroughGrid };

LevelView viewOf(const BenchLevel& level, Visit visit) {
    return {level.verts.data(), level.count(), visit == Visit::TriangleByTriangle ? nullptr : level.bounds.data(),
            visit == Visit::ThroughGrid ? &level.grid : nullptr};
}

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The grid beside the loop over every box, each riding framesPerRide frames
// per iteration.
void gridBesideBoxes(const BenchLevel& level, benchmark::State& state) {
    double boxSeconds = 0, gridSeconds = 0;
    for (auto _ : state) {
        const Clock::time_point boxStart = Clock::now();
        rideFrames(viewOf(level, Visit::OverBoxes), framesPerRide);
        boxSeconds += secondsSince(boxStart);
        const Clock::time_point gridStart = Clock::now();
        rideFrames(viewOf(level, Visit::ThroughGrid), framesPerRide);
        gridSeconds += secondsSince(gridStart);
    }
    const double frames = static_cast<double>(state.iterations()) * framesPerRide;
    state.counters["boxes_us_per_frame"] = 1e6 * boxSeconds / frames;
    state.counters["grid_us_per_frame"] = 1e6 * gridSeconds / frames;
    state.counters["ratio"] = boxSeconds / gridSeconds;
    state.counters["triangles"] = level.count();
}

void BM_ScatteredTriangleByTriangle(benchmark::State& state) {
    const BenchLevel level = scatteredLevel(static_cast<int>(state.range(0)));
    ride(viewOf(level, Visit::TriangleByTriangle), state);
}

void BM_ScatteredGridBesideBoxes(benchmark::State& state) {
    gridBesideBoxes(scatteredLevel(static_cast<int>(state.range(0))), state);
}

void BM_CourseGridBesideBoxes(benchmark::State& state) { gridBesideBoxes(courseLevel(), state); }

// What the game rides: the level store's view, grid included.
void BM_ShippedLevel(benchmark::State& state) {
    auto level = std::make_unique<Level>();
    const std::string path = std::string(SKORVA_ASSET_DIR) + "/0.lev";
    if (loadLevel(*level, path).status != LevelLoadStatus::Loaded || level->triangleCount <= 0) {
        state.SkipWithError(("no shipped level at " + path).c_str());
        return;
    }
    ride(level->view(), state);
}

// An hour at 62.5 frames a second, through the grid on 5000 triangles.

void BM_OneHourRide5000Triangles(benchmark::State& state) {
    const BenchLevel level = scatteredLevel(maxTriangles);
    for (auto _ : state) rideFrames(viewOf(level, Visit::ThroughGrid), framesPerHour);
    state.counters["frames"] = framesPerHour;
}

}  // namespace

// The goal test of a timed ride (a course of 32 gates and a finish the ride
// never reaches) beside the time step it follows, on 5000 triangles: the
// frames of one ride are stepped through the grid (timed), and the goal test
// then runs on each frame's stepped state (timed apart). ratio = goal / step.
void BM_GoalTestBesideStep5000(benchmark::State& state) {
    const BenchLevel level = scatteredLevel(5000);
    const LevelView view = viewOf(level, Visit::ThroughGrid);
    Level course;
    Goal goal{{100000, 0, 100010, 10}, {}};
    for (int g = 0; g < 32; ++g) goal.gates.push_back({50000 + 100 * g, 0, 50010 + 100 * g, 10});
    course.goal = goal;
    double stepSeconds = 0, goalSeconds = 0;
    std::vector<SimState> stepped(framesPerRide);
    for (auto _ : state) {
        SimState sim;
        sim.gravity = gravityOn;
        initSimState(sim);
        const Clock::time_point stepStart = Clock::now();
        for (int frame = 0; frame < framesPerRide; ++frame) {
            sim.touchedEdges.clear();
            stepPhysics(sim, view);
            for (int k = 0; k < 3; ++k) stepped[frame].pos[k] = sim.pos[k];
            keepDrawnState(sim);
        }
        stepSeconds += secondsSince(stepStart);
        for (SimState& s : stepped)
            for (int k = 0; k < 3; ++k) s.radius[k] = sim.radius[k];
        CourseTiming timing;
        startTiming(timing, course, 0);
        const Clock::time_point goalStart = Clock::now();
        for (int frame = 0; frame < framesPerRide; ++frame) advanceTiming(timing, stepped[frame], frame, 0);
        goalSeconds += secondsSince(goalStart);
        benchmark::DoNotOptimize(timing.gatesPassed);
    }
    const double frames = static_cast<double>(state.iterations()) * framesPerRide;
    state.counters["step_ns"] = 1e9 * stepSeconds / frames;
    state.counters["goal_ns"] = 1e9 * goalSeconds / frames;
    state.counters["ratio"] = goalSeconds / stepSeconds;
}

BENCHMARK(BM_ScatteredTriangleByTriangle)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScatteredGridBesideBoxes)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CourseGridBesideBoxes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShippedLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GoalTestBesideStep5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneHourRide5000Triangles)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
