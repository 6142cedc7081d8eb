#pragma once
// One frame's picture by erase-and-redraw: the previous frame's shapes are
// repainted in black as seen from the previous centre point, the new ones are
// drawn around the new centre point, the drawn state is kept for the next
// erase, and the HUD goes on top.

#include <cstdint>

#include "display/screen.h"
#include "level/level.h"
#include "physics/sim_state.h"

// Half-sizes of the box around the view point in which a vertex makes its
// level triangle worth drawing: 0.85 of the window's width and height.
constexpr double viewBoxHalfWidth = 870.4;
constexpr double viewBoxHalfHeight = 652.8;

// True when a vertex of level triangle i lies strictly inside the view box.
bool triangleInView(const Level& level, std::int32_t i, Vec2 view);

// Draws the frame and copies pos, centre and driveWheel into their
// previous-frame fields. In record mode the HUD shows which window-sized area
// of the world the body point is in.
void drawScene(Screen& screen, SimState& sim, const Level& level, bool recordMode);
