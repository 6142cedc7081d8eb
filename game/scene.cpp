#include "game/scene.h"

#include <cmath>

namespace {

constexpr double driveMarkerRadius = 20.0;

struct Palette {
    std::uint32_t black, red, blue, grey, green;
};

Palette mapPalette(const Canvas& canvas) {
    return {mapColour(canvas, 0, 0, 0), mapColour(canvas, 255, 0, 0), mapColour(canvas, 0, 0, 255),
            mapColour(canvas, 100, 100, 100), mapColour(canvas, 0, 255, 0)};
}

std::int32_t levelTriangleCount(const Level& level) {
    return level.triangleCount > 0 ? level.triangleCount : 0;
}

void drawTriangleEdge(Canvas& canvas, const Level& level, std::int32_t i, int e, std::uint32_t colour) {
    const Vec2& from = level.levelVerts[3 * i + e];
    const Vec2& to = level.levelVerts[3 * i + (e + 1) % 3];
    drawLine(canvas, from.x, from.y, to.x, to.y, colour);
}

void eraseLevel(Canvas& canvas, const Level& level, Vec2 view, std::uint32_t black) {
    for (std::int32_t i = 0; i < levelTriangleCount(level); ++i)
        if (triangleInView(level, i, view))
            for (int e = 0; e < 3; ++e) drawTriangleEdge(canvas, level, i, e, black);
}

void drawLevel(Canvas& canvas, const Level& level, const SimState& sim, const Palette& colours) {
    for (std::int32_t i = 0; i < levelTriangleCount(level); ++i)
        if (triangleInView(level, i, sim.centre))
            for (int e = 0; e < 3; ++e) {
                const bool touched = sim.touchedEdges.contains(EdgeRef{i, e});
                drawTriangleEdge(canvas, level, i, e, touched ? colours.blue : colours.red);
            }
}

// The vehicle at the given positions: the triangle with its spokes, the
// three bodies' circles and the drive-wheel marker.
void drawVehicle(Canvas& canvas, const SimState& sim, const Vec2 (&pos)[3], std::int32_t driveWheel,
                 const std::uint32_t (&bodyColours)[3], std::uint32_t triangleColour,
                 std::uint32_t markerColour) {
    drawTriangle(pos[0], pos[1], pos[2], canvas, triangleColour, sim.centre, sim.prevCentre);
    for (int k = 0; k < 3; ++k) drawCircle(canvas, pos[k].x, pos[k].y, sim.radius[k], bodyColours[k]);
    drawCircle(canvas, pos[driveWheel].x, pos[driveWheel].y, driveMarkerRadius, markerColour);
}

// trunc(v) as a HUD number, or nothing when v has no int32 value.
bool hudValue(double v, std::int32_t& value) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

void drawHudBoxes(Canvas& canvas, std::uint32_t black) {
    fillRect(canvas, 0, 0, 60, 22, black);
    fillRect(canvas, 100, 0, 160, 22, black);
}

void drawHudNumbers(Canvas& canvas, Vec2 bodyPoint) {
    std::int32_t value = 0;
    if (hudValue(bodyPoint.x / windowWidth, value)) drawNumber(canvas, value, 3, 0, 0);
    if (hudValue(bodyPoint.y / windowHeight, value)) drawNumber(canvas, value, 3, 100, 0);
}

}  // namespace

bool triangleInView(const Level& level, std::int32_t i, Vec2 view) {
    for (int k = 0; k < 3; ++k) {
        const Vec2& v = level.levelVerts[3 * i + k];
        if (std::fabs(v.x - view.x) < viewBoxHalfWidth && std::fabs(v.y - view.y) < viewBoxHalfHeight)
            return true;
    }
    return false;
}

void drawScene(Canvas& canvas, const SimState& sim, const Level& erased, const Level& drawn, bool recordMode) {
    const Palette colours = mapPalette(canvas);

    setViewCentre(canvas, sim.prevCentre);
    eraseLevel(canvas, erased, sim.prevCentre, colours.black);
    const std::uint32_t allBlack[3] = {colours.black, colours.black, colours.black};
    drawVehicle(canvas, sim, sim.prevPos, sim.prevDriveWheel, allBlack, colours.black, colours.black);

    setViewCentre(canvas, sim.centre);
    drawLevel(canvas, drawn, sim, colours);
    const std::uint32_t bodyColours[3] = {colours.red, colours.blue, colours.blue};
    drawVehicle(canvas, sim, sim.pos, sim.driveWheel, bodyColours, colours.grey, colours.green);

    drawHudBoxes(canvas, colours.black);
    if (recordMode) drawHudNumbers(canvas, sim.pos[0]);
}
