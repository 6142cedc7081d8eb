#pragma once
// The anchor of the drawing benchmarks: drawScene's frame with every line
// clipped to the window first and then drawn by an integer Bresenham loop,
// the textbook fast line, writing the same pixels the line drawer writes
// (within a pixel where the two round differently) in the same colours, with
// the same circles and HUD boxes.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/scene.h"

namespace anchor {

// The anchor's line: the endpoints placed in the window as the primitives
// place them, the segment clipped to the window (Liang-Barsky), then an
// integer Bresenham walk between the clipped ends. Returns the pixels written.
struct WindowPoint {
    double x, y;
};

inline WindowPoint toWindow(Vec2 world, Vec2 view) {
    return {std::trunc(std::trunc(world.x) - view.x) + windowMiddleX,
            std::trunc(std::trunc(world.y) - view.y) + windowMiddleY};
}

inline bool clipToWindow(WindowPoint& a, WindowPoint& b) {
    double t0 = 0, t1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x, windowWidth - 1 - a.x, a.y, windowHeight - 1 - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            if (t > t1) return false;
            if (t > t0) t0 = t;
        } else {
            if (t < t0) return false;
            if (t < t1) t1 = t;
        }
    }
    const WindowPoint from = a;
    a = {from.x + t0 * dx, from.y + t0 * dy};
    b = {from.x + t1 * dx, from.y + t1 * dy};
    return true;
}

template <bool store>
inline int bresenhamLine(Canvas& canvas, Vec2 from, Vec2 to, Vec2 view, std::uint32_t colour) {
    WindowPoint a = toWindow(from, view), b = toWindow(to, view);
    if (!clipToWindow(a, b)) return 0;
    // Clipped coordinates are at least 0: adding a half and truncating rounds.
    int x = static_cast<int>(a.x + 0.5), y = static_cast<int>(a.y + 0.5);
    const int x2 = static_cast<int>(b.x + 0.5), y2 = static_cast<int>(b.y + 0.5);
    const int dx = std::abs(x2 - x), dy = -std::abs(y2 - y);
    const int sx = x < x2 ? 1 : -1, sy = y < y2 ? 1 : -1;
    std::uint8_t* const pixels = canvas.pixels;
    const int pitch = canvas.pitch;
    int err = dx + dy, count = 0;
    for (;;) {
        if (store) std::memcpy(pixels + y * pitch + x * 4, &colour, 4);
        ++count;
        if (x == x2 && y == y2) return count;
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x += sx;
        if (e2 <= dx) err += dx, y += sy;
    }
}

// drawScene's frame with the anchor's lines (the spokes at half the colour
// value as the primitives draw them).
template <bool store>
inline int bresenhamScene(Canvas& canvas, const SimState& sim, const Level& level) {
    const std::uint32_t red = mapColour(canvas, 255, 0, 0), blue = mapColour(canvas, 0, 0, 255);
    const std::uint32_t grey = mapColour(canvas, 100, 100, 100), green = mapColour(canvas, 0, 255, 0);
    const TouchedEdgeBits touched(sim.touchedEdges, level.triangleCount > 0 ? level.triangleCount : 0);
    int pixels = 0;
    auto pass = [&](Vec2 view, const Vec2 (&pos)[3], std::int32_t driveWheel, bool erase) {
        setViewCentre(canvas, view);
        for (std::int32_t i = 0; i < level.triangleCount; ++i)
            if (triangleInView(level, i, view))
                for (int e = 0; e < 3; ++e) {
                    const std::uint32_t colour =
                        erase ? 0 : touched.contains(i, e) ? blue : red;
                    pixels += bresenhamLine<store>(canvas, level.levelVerts[3 * i + e],
                                                   level.levelVerts[3 * i + (e + 1) % 3], view, colour);
                }
        const std::uint32_t lineColour = erase ? 0 : grey;
        for (int k = 0; k < 3; ++k) pixels += bresenhamLine<store>(canvas, pos[k], pos[(k + 1) % 3], view, lineColour);
        for (int k = 0; k < 3; ++k) pixels += bresenhamLine<store>(canvas, pos[k], view, view, lineColour / 2);
        if (!store) return;
        const std::uint32_t bodyColours[3] = {red, blue, blue};
        for (int k = 0; k < 3; ++k) drawCircle(canvas, pos[k].x, pos[k].y, sim.radius[k], erase ? 0 : bodyColours[k]);
        drawCircle(canvas, pos[driveWheel].x, pos[driveWheel].y, 20, erase ? 0 : green);
    };
    pass(sim.prevCentre, sim.prevPos, sim.prevDriveWheel, true);
    pass(sim.centre, sim.pos, sim.driveWheel, false);
    if (store) {
        std::uint8_t* const bytes = canvas.pixels;
        for (int y = 0; y < 22; ++y) {
            std::memset(bytes + y * canvas.pitch, 0, 60 * 4);
            std::memset(bytes + y * canvas.pitch + 100 * 4, 0, 60 * 4);
        }
    }
    return pixels + 2 * 60 * 22 + 2 * 4 * 210;
}

}  // namespace anchor
