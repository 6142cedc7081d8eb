#pragma once
// A uniform grid over the level's triangle boxes, so a body's collision tests
// visit only the triangles near it. Each cell lists, in ascending order, every
// triangle whose box grown by the grid's reach overlaps the cell: a body of
// radius up to the reach whose centre lies in a cell can pass the collision
// test's quick rejection only with triangles of that cell's list. Built when
// the level is loaded or changed, never per frame.

#include <cstdint>
#include <vector>

#include "physics/triangle_bounds.h"
#include "physics/vec2.h"

struct TriangleGrid {
    // Bodies of a larger radius, or a centre that is not a number, are tested
    // against every box instead.
    double reach = 0.0;
    std::int32_t triangleCount = 0;  // the triangles it was built over
    double originX = 0.0;
    double originY = 0.0;
    double cellsPerUnit = 0.0;  // 1 / the cells' side
    std::int32_t columns = 0;   // 0: no triangles
    std::int32_t rows = 0;
    // Cell c lists triangles[cellStart[c] .. cellStart[c + 1]), cells row by row.
    std::vector<std::int32_t> cellStart;
    std::vector<std::int32_t> triangles;
};

// The reach the level's grid is built with: above every body's radius.
constexpr double levelGridReach = 16.0;

// Rebuilds grid over bounds[0 .. triangleCount - 1] for bodies of radius up to
// reach, reusing its storage. A count of 0 or below gives an empty grid.
void buildTriangleGrid(const TriangleBounds* bounds, std::int32_t triangleCount, double reach, TriangleGrid& grid);

// The cell, among count along one axis, of a point that lies offset from the
// grid's origin on that axis. Monotone in the offset, which the boxes' own
// cells rely on: a point inside a grown box always falls within the box's
// range of cells. Points beyond the grid's edges fall in the edge cells, which
// is sound since no grown box reaches there.
inline std::int32_t gridAxisCell(double offset, double cellsPerUnit, std::int32_t count) {
    const double v = offset * cellsPerUnit;
    if (!(v >= 0.0)) return 0;
    if (v >= count - 1) return count - 1;
    return static_cast<std::int32_t>(v);
}

// The cell holding p, which must be a number on both axes.
inline std::int32_t gridCellOf(const TriangleGrid& grid, Vec2 p) {
    return gridAxisCell(p.y - grid.originY, grid.cellsPerUnit, grid.rows) * grid.columns +
           gridAxisCell(p.x - grid.originX, grid.cellsPerUnit, grid.columns);
}
