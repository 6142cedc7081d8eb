#pragma once
// A level of 5000 large triangles whose corners all lie outside the view
// around a point: one in the view box but beside the window, so the
// triangle is drawn, and two thousands of units away, so the lines that
// cross the window come from far off and run out of it far. The drawing benchmark draws it in memory and the window
// benchmark rides it; one fixed seed makes it the same level in both.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "level/level_format.h"

inline std::vector<FileTriangle> farCorneredTriangles(double centreX, double centreY) {
    std::mt19937_64 bits(29);
    auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * ((bits() >> 11) * 0x1.0p-53); };
    auto fileUnits = [](double world) { return static_cast<std::int32_t>(std::lround(world / levelScale)); };
    std::vector<FileTriangle> triangles;
    for (int i = 0; i < maxTriangles; ++i) {
        double ax, ay;
        do {
            ax = uniform(-860, 860);
            ay = uniform(-645, 645);
        } while (std::fabs(ax) < 600 && std::fabs(ay) < 450);
        ax += centreX;
        ay += centreY;
        FileTriangle t{fileUnits(ax), fileUnits(ay)};
        for (int corner = 1; corner <= 2; ++corner) {
            const double distance = uniform(1500, 15000), angle = uniform(0.0, 6.283185307179586);
            t[2 * corner] = fileUnits(ax + distance * std::cos(angle));
            t[2 * corner + 1] = fileUnits(ay + distance * std::sin(angle));
        }
        triangles.push_back(t);
    }
    return triangles;
}
