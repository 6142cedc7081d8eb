// Whole record-mode frames as the game runs them (re-reading the level every
// 1000th, stepping, recording into memory, drawing on a canvas in memory, the
// controls with no key) and replay frames from a recording of that ride, on
// the shipped course. The anchor beside them is one plain pass over a
// canvas's pixels (clearing them), so the figures can be read as a ratio to
// the machine's memory speed in the same run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

#include "game/frame.h"

namespace {

constexpr int framesPerRide = 1000;

Canvas& benchCanvas() {
    static MemoryCanvas* canvas = new MemoryCanvas;
    return canvas->canvas;
}

std::string shippedLevel() { return std::string(SKORVA_ASSET_DIR) + "/0.lev"; }

std::unique_ptr<Game> startRide() {
    auto game = std::make_unique<Game>();
    game->liveLevelPath = shippedLevel();
    startRideState(game->sim);
    return game;
}

void BM_Anchor_ClearCanvas(benchmark::State& state) {
    Canvas& canvas = benchCanvas();
    for (auto _ : state) {
        std::memset(canvas.pixels, 0, static_cast<std::size_t>(canvas.pitch) * windowHeight);
        benchmark::ClobberMemory();
    }
}

void BM_RecordFrame_ShippedLevel(benchmark::State& state) {
    Canvas& canvas = benchCanvas();
    for (auto _ : state) {
        auto game = startRide();
        Keys keys{};
        for (int frame = 0; frame < framesPerRide; ++frame) keys = runRecordFrame(*game, canvas, keys).keysLeft;
        benchmark::DoNotOptimize(game->sim.pos);
    }
    state.counters["per_frame"] = benchmark::Counter(
        framesPerRide, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReplayFrame_ShippedLevel(benchmark::State& state) {
    Canvas& canvas = benchCanvas();
    char path[] = "/tmp/skorva-bench-frame-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        state.SkipWithError("no temporary recording");
        return;
    }
    close(fd);
    {
        auto game = startRide();
        game->recorder.file = std::fopen(path, "wb");
        for (int frame = 0; frame < framesPerRide; ++frame) runRecordFrame(*game, canvas, Keys{});
        closeRecorder(game->recorder);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto game = startRide();
        game->recordMode = false;
        loadLevel(game->level, shippedLevel());
        openPlayer(game->player, path);
        state.ResumeTiming();
        while (!runReplayFrame(*game, canvas, Keys{}).rideOver) {
        }
    }
    std::remove(path);
    state.counters["per_frame"] = benchmark::Counter(
        framesPerRide + 2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_Anchor_ClearCanvas)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordFrame_ShippedLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayFrame_ShippedLevel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
