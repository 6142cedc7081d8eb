// The frame rhythm: how long endFrame holds a frame that did no work, how far
// the period strays from 16 ms, and how much processor time the wait costs.
// Run with SDL_VIDEODRIVER=dummy (set below unless already set).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "display/window.h"

namespace {

double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

void BM_EmptyFramePeriod(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    static Window window(false, "");
    if (!window.isOpen()) state.SkipWithError("no window");
    std::vector<double> periods;
    auto last = std::chrono::steady_clock::now();
    const double cpuStart = processSeconds();
    for (auto _ : state) {
        benchmark::DoNotOptimize(window.endFrame(Keys{}));
        const auto now = std::chrono::steady_clock::now();
        periods.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    }
    const double cpu = processSeconds() - cpuStart;
    periods.erase(periods.begin());  // the first frame is never held back
    std::sort(periods.begin(), periods.end());
    state.counters["period_min_ms"] = periods.front();
    state.counters["period_median_ms"] = periods[periods.size() / 2];
    state.counters["period_max_ms"] = periods.back();
    state.counters["cpu_ms_per_frame"] = 1000.0 * cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EmptyFramePeriod)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
