#pragma once
// One frame's picture by erase-and-redraw: the previous frame's shapes are
// repainted in black as seen from the previous centre point, the new ones are
// drawn around the new centre point, and the HUD goes on top. The frame keeps
// the drawn state for the next erase (keepDrawnState) once this has drawn.

#include <cstdint>

#include "display/canvas.h"
#include "level/level.h"
#include "physics/sim_state.h"
#include "recording/ghost.h"

// Half-sizes of the box around the view point in which a vertex makes its
// level triangle worth drawing: 0.85 of the window's width and height.
constexpr double viewBoxHalfWidth = 0.85 * windowWidth;
constexpr double viewBoxHalfHeight = 0.85 * windowHeight;
static_assert(viewBoxHalfWidth == 870.4 && viewBoxHalfHeight == 652.8, "the view box that decides which triangles are drawn; every picture test depends on it");

// True when a vertex of level triangle i lies strictly inside the view box.
bool triangleInView(const Level& level, std::int32_t i, Vec2 view);

// The ghost's own dim colours: the rider's, darker, so the rider stands out
// wherever the two cross.
struct RgbColour {
    std::uint8_t r, g, b;
};
constexpr RgbColour ghostBodyPointRgb{110, 40, 40};
constexpr RgbColour ghostWheelRgb{40, 40, 120};
constexpr RgbColour ghostTriangleRgb{60, 60, 60};
constexpr RgbColour ghostMarkerRgb{40, 110, 40};

// The edges a TouchedEdges list holds, one bit per edge of each of a level's
// triangleCount (at most maxTriangles) triangles. A vehicle inside a heap of
// large triangles touches hundreds of edges a frame; searching that list for
// every edge drawn would cost more than drawing the edges.
struct TouchedEdgeBits {
    TouchedEdgeBits(const TouchedEdges& touched, std::int32_t triangleCount);
    bool contains(std::int32_t triangle, int edge) const { return (edges[triangle] >> edge) & 1u; }

    std::uint8_t edges[maxTriangles];
};

// Erases what prevPos, prevCentre and prevDriveWheel show and draws pos,
// centre and driveWheel. In record mode the HUD shows which window-sized area
// of the world the body point is in.
// `erased` is the level the frame before drew, `drawn` the one this frame
// uses: they differ only in a frame that changes the level. A level's finish
// and gates are outlines, erased and drawn with its edges; gate `nextGate`
// (of the drawn level) is marked as the one to pass next (-1: none). A ghost
// is erased with the rest and drawn first, under the level and the rider.
void drawScene(Canvas& canvas, const SimState& sim, const Level& erased, const Level& drawn, bool recordMode,
               std::int32_t nextGate = -1, const GhostFrame& ghost = {});
inline void drawScene(Canvas& canvas, const SimState& sim, const Level& level, bool recordMode,
                      const GhostFrame& ghost = {}) {
    drawScene(canvas, sim, level, level, recordMode, -1, ghost);
}
