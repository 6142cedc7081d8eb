// The largest text source the tool reads (64 MiB of triangles, far past the
// capacity) is parsed and refused; the anchor is one pass over the same
// bytes counting lines. The ratio says what parsing costs per byte.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "tools/level/compile.h"
#include "tools/level/level_file.h"

using namespace leveltool;

namespace {

const std::string& largestSource() {
    static const std::string source = [] {
        const std::string line = "tri 1000 -2000 3000 -4000 5000 60\n";
        std::string text;
        text.reserve(maxInputBytes);
        while (text.size() + line.size() <= maxInputBytes) text += line;
        return text;
    }();
    return source;
}

void BM_AnchorCountLines(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(std::count(largestSource().begin(), largestSource().end(), '\n'));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * largestSource().size()));
}

void BM_RefuseLargestTextSource(benchmark::State& state) {
    for (auto _ : state) {
        const CompiledLevel level = compileLevelText(largestSource(), "bench.level");
        if (level.errors.size() != 1) state.SkipWithError("expected one error: more than 5000 triangles");
        benchmark::DoNotOptimize(level);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * largestSource().size()));
}

}  // namespace

BENCHMARK(BM_AnchorCountLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefuseLargestTextSource)->Unit(benchmark::kMillisecond);
