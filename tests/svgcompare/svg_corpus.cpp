// svg_corpus [--size N] FILE...: compares the level tool's ground with librsvg's
// rendering for every file (see svg_compare.h) and prints one line per file,
// then the share that builds, the share at IoU >= 0.99, the slowest build and
// the likeliest causes of the IoUs below 0.99.
// bench/svg_corpus.sh runs it over the drawings of installed Debian packages.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "svg_compare.h"

namespace {

// The likeliest cause of a low IoU: a feature the ground takes only
// roughly, strokes thinner than the grid holds well, or outlines so long
// for their area that the grid alone costs a percent.
std::string bucketOf(const svgcompare::Comparison& c) {
    for (const char* feature : {"hairline", "mask", "marker", "filter", "pattern"})
        if (("," + c.uses + ",").find(std::string(",") + feature + ",") != std::string::npos) return feature;
    if (c.gridShare >= 0.005) return "grid";
    return "other";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) == "--help") {
        std::fprintf(argc < 2 ? stderr : stdout, "usage: svg_corpus [--size N] FILE.svg...\n");
        return argc < 2 ? 2 : 0;
    }
    double size = 1000;
    int first = 1;
    if (std::string(argv[1]) == "--size" && argc > 3) {
        size = std::atof(argv[2]);
        first = 3;
    }
    if (!(size >= 16 && size <= 8000)) {
        std::fprintf(stderr, "svg_corpus: --size must be from 16 to 8000\n");
        return 2;
    }
    size_t painted = 0, built = 0, close = 0, simplified = 0, overCap = 0;
    std::map<std::string, size_t> buckets;  // of the built files below 0.99
    double slowest = 0, slowestParse = 0, buildTotal = 0, parseTotal = 0;
    std::string slowestName;
    std::vector<double> ious;
    for (int i = first; i < argc; ++i) {
        const svgcompare::Comparison c = svgcompare::compareWithLibrsvg(argv[i], size);
        std::printf("%s\t%s\t%.4f\t%.1f ms\t%zu\t+%zu -%zu\tgrid %.4f\t%s\t%s\n", argv[i],
                    c.built ? "built" : "refused", c.iou, c.buildMs, c.triangles, c.onlyGround, c.onlyPainted,
                    c.gridShare, c.uses.c_str(), c.error.c_str());
        if (!c.painted) continue;
        ++painted;
        overCap += c.overCap;
        if (!c.built) continue;
        ++built;
        simplified += c.simplified;
        ious.push_back(c.iou);
        if (c.iou >= 0.99)
            ++close;
        else
            ++buckets[bucketOf(c)];
        buildTotal += c.buildMs;
        parseTotal += c.parseMs;
        if (c.buildMs > slowest) {
            slowest = c.buildMs;
            slowestParse = c.parseMs;
            slowestName = argv[i];
        }
    }
    std::sort(ious.begin(), ious.end());
    const double median = ious.empty() ? 0 : ious[ious.size() / 2];
    // The build rate leaves out the drawings that need more triangles than
    // the game uses even simplified: no builder could make them a level.
    const size_t buildable = painted - overCap;
    std::printf("files %d at %g units across, painted %zu, over the cap even simplified %zu, built %zu (%.1f %% of "
                "the rest; %zu of them simplified), IoU >= 0.99 %zu (%.1f %% of built), median IoU %.4f, "
                "slowest build %.1f ms (%s)\n",
                argc - first, size, painted, overCap, built, buildable ? 100.0 * built / buildable : 0.0, simplified, close,
                built ? 100.0 * close / built : 0.0, median, slowest, slowestName.c_str());
    std::string bucketLine;
    for (const auto& [name, count] : buckets) bucketLine += " " + name + " " + std::to_string(count);
    std::printf("below 0.99 by likeliest cause:%s\n", bucketLine.c_str());
    // The anchor: tinyxml2 parsing the same text, timed in the same run.
    std::printf("build time / XML parse time: all built files %.1f, the slowest %.1f (parse %.1f ms)\n",
                parseTotal > 0 ? buildTotal / parseTotal : 0.0, slowestParse > 0 ? slowest / slowestParse : 0.0,
                slowestParse);
    return 0;
}
