// Building levels at the game's capacity (5000 triangles, or polygons of 5000
// points) from the source file to the bytes of the level file, each beside its
// anchor: a plain parse of the same file (read it, split it into tokens and
// convert every number). Both run in every iteration, so the ratio printed
// ("ratio" = build / parse) holds on a busy machine too.
//
// Sources far above the capacity are timed too: they must be refused from
// their point count, long before any filling.
//
// The process keeps the memory it frees, as skorva-level's does, so that a
// build reuses the pages of the one before as the tool's phases do.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/memory.h"
#include "tools/level/compile.h"
#include "tools/level/level_file.h"

using namespace leveltool;

namespace {

using Clock = std::chrono::steady_clock;

std::string pointsText(const Ring& ring) {
    std::string text = "poly";
    for (Point p : ring) text += " " + std::to_string(static_cast<long>(p.x)) + " " + std::to_string(static_cast<long>(p.y));
    return text + "\n";
}

// SVG path data of a shape: the outline and every hole as subpaths. The
// holes may turn the same way as the outline, so the path is filled
// even-odd: under the default non-zero rule they would be filled in.
std::string svgText(const Shape& shape) {
    std::string d;
    auto add = [&](const Ring& ring) {
        for (std::size_t k = 0; k < ring.size(); ++k)
            d += (k == 0 ? "M " : "L ") + std::to_string(static_cast<long>(ring[k].x)) + " " +
                 std::to_string(static_cast<long>(ring[k].y)) + " ";
        d += "Z ";
    };
    add(shape.outer);
    for (const Ring& hole : shape.holes) add(hole);
    return "<svg xmlns='http://www.w3.org/2000/svg'><path fill-rule='evenodd' d='" + d + "'/></svg>\n";
}

// The source as a file in the temporary directory, removed at the end.
class SourceFile {
public:
    SourceFile(const std::string& text, const std::string& extension) {
        const char* tmp = std::getenv("TMPDIR");
        path_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/skorva-bench-" + std::to_string(getpid()) + extension;
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~SourceFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The anchor: read the file and convert every number in it, as any reader of
// such a file must at least do.
long plainParse(const std::string& path) {
    std::string bytes;
    readInputFile(path, bytes);
    for (char& c : bytes)
        if (!(c == '-' || (c >= '0' && c <= '9'))) c = ' ';
    std::istringstream words(bytes);
    std::string token;
    long sum = 0;
    while (words >> token) sum += std::strtol(token.c_str(), nullptr, 10);
    return sum;
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Times the build of one source file beside its plain parse. With
// expectRefusal the build must fail (the time is then the time to refuse).
void buildBesideParse(benchmark::State& state, const std::string& text, const std::string& extension,
                      bool expectRefusal = false) {
    const SourceFile source(text, extension);
    double parseSeconds = 0, buildSeconds = 0;
    std::size_t triangles = 0;
    for (auto _ : state) {
        const Clock::time_point parseStart = Clock::now();
        benchmark::DoNotOptimize(plainParse(source.path()));
        parseSeconds += secondsSince(parseStart);

        const Clock::time_point buildStart = Clock::now();
        const CompiledLevel level = compileSourceFile(source.path());
        std::string bytes = encodeLevelFile(level.triangles);
        benchmark::DoNotOptimize(bytes);
        buildSeconds += secondsSince(buildStart);

        if (level.errors.empty() == expectRefusal) {
            state.SkipWithError(expectRefusal ? "the source was built" : formatError(level.errors[0]).c_str());
            break;
        }
        triangles = level.triangles.size();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["parse_ms"] = 1e3 * parseSeconds / n;
    state.counters["build_ms"] = 1e3 * buildSeconds / n;
    state.counters["ratio"] = buildSeconds / parseSeconds;
    state.counters["triangles"] = static_cast<double>(triangles);
}

void BM_FiveThousandTriangles(benchmark::State& state) {
    std::string source;
    for (int i = 0; i < 5000; ++i)
        source += "tri " + std::to_string(i * 10) + " 200 " + std::to_string(i * 10 + 10) + " 200 " + std::to_string(i * 10 + 5) +
                  " 260\n";
    buildBesideParse(state, source, ".level");
}

// Bumpy terrain over a flat bottom: the usual shape of ground.
Ring terrain(int points) {
    Ring ring;
    for (int k = 0; k < points - 2; ++k) ring.push_back({k * 4.0, 200.0 + ((k * 7919) % 17) * 3.0 + (k % 2) * 9});
    ring.push_back({(points - 3) * 4.0, 1000});
    ring.push_back({0, 1000});
    return ring;
}

// A star: every second corner reflex, all of them near every ear.
Ring star(int points) {
    Ring ring;
    for (int k = 0; k < points; ++k) {
        const double radius = k % 2 ? 40000 : 100000;
        ring.push_back({std::round(radius * std::cos(2 * M_PI * k / points)), std::round(radius * std::sin(2 * M_PI * k / points))});
    }
    return ring;
}

// Deep teeth of a comb: long reflex runs.
Ring comb(int teeth) {
    Ring ring;
    for (int t = 0; t < teeth; ++t) {
        ring.push_back({t * 20.0, 0});
        ring.push_back({t * 20.0 + 10, 0});
        ring.push_back({t * 20.0 + 10, 900});
        ring.push_back({t * 20.0 + 20, 900});
    }
    ring.push_back({teeth * 20.0, 1000});
    ring.push_back({0, 1000});
    return ring;
}

// A box with holes of 47 points in a row.
Shape withHoles(int holes) {
    Shape shape;
    const double width = 200.0 * holes;
    shape.outer = {{0, 0}, {width, 0}, {width, 2000}, {0, 2000}};
    for (int h = 0; h < holes; ++h) {
        Ring hole;
        const double cx = 100 + 200 * h, cy = 1000 + 300 * std::sin(h);
        for (int k = 0; k < 47; ++k)
            hole.push_back({std::round(cx + 60 * std::cos(2 * M_PI * k / 47)), std::round(cy + 60 * std::sin(2 * M_PI * k / 47))});
        shape.holes.push_back(hole);
    }
    return shape;
}

void BM_PolygonTerrain5000(benchmark::State& state) { buildBesideParse(state, pointsText(terrain(5000)), ".level"); }
void BM_PolygonStar5000(benchmark::State& state) { buildBesideParse(state, pointsText(star(5000)), ".level"); }
void BM_PolygonComb5000(benchmark::State& state) { buildBesideParse(state, pointsText(comb(1249)), ".level"); }
// 100 holes of 47 points: 4902 triangles, just within the capacity.
void BM_DrawingWithHoles5000(benchmark::State& state) { buildBesideParse(state, svgText(withHoles(100)), ".svg"); }

// The same shape handed to the filler directly, without reading a drawing.
void BM_ShapeWithHoles5000(benchmark::State& state) {
    const Shape shape = withHoles(100);
    std::size_t triangles = 0;
    for (auto _ : state) {
        const CompiledLevel level = compileShapes({shape}, "bench.svg");
        if (!level.errors.empty()) state.SkipWithError(formatError(level.errors[0]).c_str());
        triangles = level.triangles.size();
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}

// Far too large for the game: the time to refuse them.
void BM_RefuseTerrain100k(benchmark::State& state) { buildBesideParse(state, pointsText(terrain(100000)), ".level", true); }
void BM_RefuseComb100k(benchmark::State& state) { buildBesideParse(state, pointsText(comb(25000)), ".level", true); }
void BM_RefuseDrawing2000Holes(benchmark::State& state) { buildBesideParse(state, svgText(withHoles(2000)), ".svg", true); }

}  // namespace

BENCHMARK(BM_FiveThousandTriangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolygonTerrain5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolygonStar5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolygonComb5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawingWithHoles5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeWithHoles5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefuseTerrain100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RefuseComb100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RefuseDrawing2000Holes)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    platform::keepFreedMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
