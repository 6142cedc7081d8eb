#include "physics/triangle_grid.h"

#include <algorithm>
#include <cmath>

namespace {

// The cells' side starts where a cell holds about half a triangle and
// doubles while the triangles' boxes would be listed, all together, more
// than this many times per triangle (large triangles cover many cells).
constexpr double cellsPerTriangle = 2.0;
constexpr std::int64_t listingsPerTriangle = 16;
constexpr double mostCellsPerSide = 4096.0;

// Beyond the reach, one unit more covers the rounding of the collision
// test's subtractions, so a centre that passes its quick rejection always
// lies inside the grown box as computed here.
constexpr double roundingSlack = 1.0;

struct CellRange {
    std::int32_t left, right, top, bottom;  // inclusive
};

CellRange cellsOf(const TriangleGrid& grid, const TriangleBounds& box) {
    const double grow = grid.reach + roundingSlack;
    return {gridAxisCell(box.minX - grow - grid.originX, grid.cellsPerUnit, grid.columns),
            gridAxisCell(box.maxX + grow - grid.originX, grid.cellsPerUnit, grid.columns),
            gridAxisCell(box.minY - grow - grid.originY, grid.cellsPerUnit, grid.rows),
            gridAxisCell(box.maxY + grow - grid.originY, grid.cellsPerUnit, grid.rows)};
}

std::int64_t listings(const TriangleGrid& grid, const TriangleBounds* bounds, std::int32_t count) {
    std::int64_t total = 0;
    for (std::int32_t t = 0; t < count; ++t) {
        const CellRange r = cellsOf(grid, bounds[t]);
        total += std::int64_t{r.right - r.left + 1} * (r.bottom - r.top + 1);
    }
    return total;
}

void sizeCells(TriangleGrid& grid, double side, double width, double height) {
    grid.cellsPerUnit = 1.0 / side;
    grid.columns = static_cast<std::int32_t>(width / side) + 1;
    grid.rows = static_cast<std::int32_t>(height / side) + 1;
}

// Picks the cells for boxes spread over width x height from the origin; false
// when the boxes' extent is not a finite number.
bool chooseCells(TriangleGrid& grid, const TriangleBounds* bounds, std::int32_t count, double width,
                 double height) {
    if (!(width * height < HUGE_VAL)) return false;
    double side = std::sqrt(width * height / (cellsPerTriangle * count));
    side = std::max({side, width / mostCellsPerSide, height / mostCellsPerSide, 1.0});
    for (;;) {
        sizeCells(grid, side, width, height);
        if (grid.columns * grid.rows == 1 || listings(grid, bounds, count) <= listingsPerTriangle * count) return true;
        side *= 2.0;
    }
}

}  // namespace

void buildTriangleGrid(const TriangleBounds* bounds, std::int32_t triangleCount, double reach, TriangleGrid& grid) {
    grid.reach = reach;
    grid.triangleCount = triangleCount;
    grid.cellStart.clear();
    grid.triangles.clear();
    grid.columns = grid.rows = 0;
    if (triangleCount <= 0) return;

    double minX = bounds[0].minX, maxX = bounds[0].maxX, minY = bounds[0].minY, maxY = bounds[0].maxY;
    bool finite = true;
    for (std::int32_t t = 0; t < triangleCount; ++t) {
        const TriangleBounds& b = bounds[t];
        finite = finite && std::isfinite(b.minX) && std::isfinite(b.maxX) && std::isfinite(b.minY) &&
                 std::isfinite(b.maxY);
        minX = std::min(minX, b.minX);
        maxX = std::max(maxX, b.maxX);
        minY = std::min(minY, b.minY);
        maxY = std::max(maxY, b.maxY);
    }
    const double grow = reach + roundingSlack;
    grid.originX = minX - grow;
    grid.originY = minY - grow;
    if (!finite ||
        !chooseCells(grid, bounds, triangleCount, maxX + grow - grid.originX, maxY + grow - grid.originY)) {
        // A triangle whose box is no finite number may meet a body anywhere:
        // one cell listing everything.
        grid.originX = grid.originY = 0.0;
        grid.cellsPerUnit = 0.0;
        grid.columns = grid.rows = 1;
    }

    // Counting sort by cell; triangles go in ascending order within each cell.
    grid.cellStart.assign(static_cast<std::size_t>(grid.columns) * grid.rows + 1, 0);
    const bool oneCell = grid.columns * grid.rows == 1;
    auto forEachCell = [&](std::int32_t t, auto&& visit) {
        if (oneCell) return visit(0);
        const CellRange r = cellsOf(grid, bounds[t]);
        for (std::int32_t row = r.top; row <= r.bottom; ++row)
            for (std::int32_t col = r.left; col <= r.right; ++col) visit(row * grid.columns + col);
    };
    for (std::int32_t t = 0; t < triangleCount; ++t) forEachCell(t, [&](std::int32_t c) { ++grid.cellStart[c + 1]; });
    for (std::size_t c = 1; c < grid.cellStart.size(); ++c) grid.cellStart[c] += grid.cellStart[c - 1];
    grid.triangles.resize(static_cast<std::size_t>(grid.cellStart.back()));
    std::vector<std::int32_t> fill(grid.cellStart.begin(), grid.cellStart.end() - 1);
    for (std::int32_t t = 0; t < triangleCount; ++t) forEachCell(t, [&](std::int32_t c) { grid.triangles[fill[c]++] = t; });
}
