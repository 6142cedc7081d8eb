/*
 * Paints one frame over the last without clearing the canvas. drawScene first sets the view to the
 * previous centre and repaints the old level edges, goal, vehicle and ghost in black, then moves
 * the view to the new centre and draws ghost, level, goal and rider, so later shapes cover earlier
 * ones. Erasing works only if it picks the same shapes at the same positions as the earlier
 * drawing, which is why both passes share the same view tests and drawing helpers. The HUD boxes
 * come last and cover any shape that crosses them.
 */
#include "game/scene.h"

#include <cmath>
#include <cstring>

#include "level/goal_colours.h"

namespace {

constexpr double driveMarkerRadius = 20.0;

struct Palette {
    std::uint32_t black, red, blue, grey, green;
};

Palette mapPalette(const Canvas& canvas) {
    return {mapColour(canvas, 0, 0, 0), mapColour(canvas, 255, 0, 0), mapColour(canvas, 0, 0, 255),
            mapColour(canvas, 100, 100, 100), mapColour(canvas, 0, 255, 0)};
}

struct GhostColours {
    std::uint32_t body[3], triangle, marker;
};

// Body 0 gets its own colour and bodies 1 and 2 share the wheel colour, the same split as the
// rider's red, blue, blue.
GhostColours mapGhostColours(const Canvas& canvas) {
    auto map = [&](const RgbColour& c) { return mapColour(canvas, c.r, c.g, c.b); };
    return {{map(ghostBodyPointRgb), map(ghostWheelRgb), map(ghostWheelRgb)}, map(ghostTriangleRgb),
            map(ghostMarkerRgb)};
}

// A negative count becomes 0, so the loops do nothing and TouchedEdgeBits never turns a negative
// number into a huge memset size.
std::int32_t levelTriangleCount(const Level& level) {
    return level.triangleCount > 0 ? level.triangleCount : 0;
}

// Each triangle owns three consecutive vertices. Edge e runs from corner e to the next, and the
// modulo closes the outline: edge 2 of triangle 4 goes from vertex 14 back to vertex 12.
void drawTriangleEdge(Canvas& canvas, const Level& level, std::int32_t i, int e, std::uint32_t colour) {
    const Vec2& from = level.levelVerts[3 * i + e];
    const Vec2& to = level.levelVerts[3 * i + (e + 1) % 3];
    drawLine(canvas, from.x, from.y, to.x, to.y, colour);
}

// Must be given the centre the level was last drawn around: another view could select other
// triangles and leave old edges on the canvas.
void eraseLevel(Canvas& canvas, const Level& level, Vec2 view, std::uint32_t black) {
    for (std::int32_t i = 0; i < levelTriangleCount(level); ++i)
        if (triangleInView(level, i, view))
            for (int e = 0; e < 3; ++e) drawTriangleEdge(canvas, level, i, e, black);
}

void drawLevel(Canvas& canvas, const Level& level, const SimState& sim, const Palette& colours) {
    // The touched list is turned into bits once per frame, before the loop, with the same clamped
    // count the loop uses, so each lookup stays within the cleared bytes.
    const TouchedEdgeBits touched(sim.touchedEdges, levelTriangleCount(level));
    for (std::int32_t i = 0; i < levelTriangleCount(level); ++i)
        if (triangleInView(level, i, sim.centre))
            for (int e = 0; e < 3; ++e)
                drawTriangleEdge(canvas, level, i, e, touched.contains(i, e) ? colours.blue : colours.red);
}

std::uint32_t mapGoalColour(const Canvas& canvas, GoalColour c) { return mapColour(canvas, c.r, c.g, c.b); }

// A goal box whose outline may show in the window seen from view.
bool boxInView(const GoalBox& box, Vec2 view) {
    // Box corners are in level units and are scaled before being compared with the view. The
    // margin is a full window size on each side of the view point, and a box that only touches
    // that limit is left out.
    return levelScale * box.x1 > view.x - windowWidth && levelScale * box.x0 < view.x + windowWidth &&
           levelScale * box.y1 > view.y - windowHeight && levelScale * box.y0 < view.y + windowHeight;
}

void drawBoxOutline(Canvas& canvas, const GoalBox& box, Vec2 view, std::uint32_t colour) {
    if (!boxInView(box, view)) return;
    const double x0 = levelScale * box.x0, y0 = levelScale * box.y0;
    const double x1 = levelScale * box.x1, y1 = levelScale * box.y1;
    drawLine(canvas, x0, y0, x1, y0, colour);
    drawLine(canvas, x1, y0, x1, y1, colour);
    drawLine(canvas, x1, y1, x0, y1, colour);
    drawLine(canvas, x0, y1, x0, y0, colour);
}

// The gates, then the finish over them. With black for every colour this
// erases what an earlier frame drew of the same goal.
void drawGoal(Canvas& canvas, const Level& level, Vec2 view, std::int32_t nextGate, std::uint32_t gate,
              std::uint32_t next, std::uint32_t finish) {
    if (!level.goal) return;
    const std::vector<GoalBox>& gates = level.goal->gates;
    // A nextGate of -1 equals no index, so every gate then gets the plain gate colour.
    for (std::size_t g = 0; g < gates.size(); ++g)
        drawBoxOutline(canvas, gates[g], view, static_cast<std::int32_t>(g) == nextGate ? next : gate);
    drawBoxOutline(canvas, level.goal->finish, view, finish);
}

// The vehicle at the given positions: the triangle with its spokes (to
// centre, or in black to prevCentre), the three bodies' circles and the
// drive-wheel marker.
void drawVehicle(Canvas& canvas, const Vec2 (&pos)[3], const double (&radius)[3], Vec2 centre, Vec2 prevCentre,
                 std::int32_t driveWheel, const std::uint32_t (&bodyColours)[3], std::uint32_t triangleColour,
                 std::uint32_t markerColour) {
    drawTriangle(pos[0], pos[1], pos[2], canvas, triangleColour, centre, prevCentre);
    for (int k = 0; k < 3; ++k) drawCircle(canvas, pos[k].x, pos[k].y, radius[k], bodyColours[k]);
    drawCircle(canvas, pos[driveWheel].x, pos[driveWheel].y, driveMarkerRadius, markerColour);
}

// Ghosts are drawn and erased with these constant radii, so the black circles have the same size
// as the coloured ones.
constexpr double ghostRadius[3] = {vehicleStart[0].radius, vehicleStart[1].radius, vehicleStart[2].radius};

// A ghost's pose drawn in colours, or in black to erase it (its spokes then
// run to its own centre point, as they were drawn).
void drawGhost(Canvas& canvas, const GhostPose& ghost, const std::uint32_t (&bodyColours)[3],
               std::uint32_t triangleColour, std::uint32_t markerColour) {
    drawVehicle(canvas, ghost.pos, ghostRadius, ghost.centre, ghost.centre, ghost.driveWheel, bodyColours,
                triangleColour, markerColour);
}

// trunc(v) as a HUD number, or nothing when v has no int32 value.
bool hudValue(double v, std::int32_t& value) {
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    // The open bounds fit truncation: 2147483647.9 still becomes 2147483647, while 2147483648.0 is
    // refused before the cast, which would be undefined for it.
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
    // Truncation goes towards zero, so areas on both sides of the origin show 0: with a width of
    // 1024, x = 1500 gives 1 and x = -500 gives 0. A refused value draws nothing and its box stays
    // black.
    if (hudValue(bodyPoint.x / windowWidth, value)) drawNumber(canvas, value, 3, 0, 0);
    if (hudValue(bodyPoint.y / windowHeight, value)) drawNumber(canvas, value, 3, 100, 0);
}

}  // namespace

// Clears and fills only the first triangleCount bytes, so contains may be asked only about
// triangles below that count. Entries with a triangle or edge out of range are skipped, and
// duplicates merely set the same bit again. Edge 2 of triangle 5 sets bit value 4 in byte 5.
TouchedEdgeBits::TouchedEdgeBits(const TouchedEdges& touched, std::int32_t triangleCount) {
    std::memset(edges, 0, static_cast<std::size_t>(triangleCount));
    for (const EdgeRef& ref : touched.entries)
        if (ref.triangle >= 0 && ref.triangle < triangleCount && ref.edge >= 0 && ref.edge < 3)
            edges[ref.triangle] |= static_cast<std::uint8_t>(1u << ref.edge);
}

// Only corners are tested: a triangle whose edges cross the box with no corner inside counts as
// out of view. Erasing and drawing both rely on this answer, so they agree for the same level and
// view.
bool triangleInView(const Level& level, std::int32_t i, Vec2 view) {
    for (int k = 0; k < 3; ++k) {
        const Vec2& v = level.levelVerts[3 * i + k];
        if (std::fabs(v.x - view.x) < viewBoxHalfWidth && std::fabs(v.y - view.y) < viewBoxHalfHeight)
            return true;
    }
    return false;
}

void drawScene(Canvas& canvas, const SimState& sim, const Level& erased, const Level& drawn, bool recordMode,
               std::int32_t nextGate, const GhostFrame& ghost) {
    const Palette colours = mapPalette(canvas);

    // The black shapes must land on the pixels they were drawn on, so this has to come before any
    // erasing and the switch to the new centre after all of it.
    setViewCentre(canvas, sim.prevCentre);
    eraseLevel(canvas, erased, sim.prevCentre, colours.black);
    drawGoal(canvas, erased, sim.prevCentre, -1, colours.black, colours.black, colours.black);
    const std::uint32_t allBlack[3] = {colours.black, colours.black, colours.black};
    // Erasing takes the previous positions and drive wheel but the current radii, so it relies on
    // the radii staying the same between frames.
    drawVehicle(canvas, sim.prevPos, sim.radius, sim.centre, sim.prevCentre, sim.prevDriveWheel, allBlack,
                colours.black, colours.black);
    if (ghost.erased) drawGhost(canvas, *ghost.erased, allBlack, colours.black, colours.black);

    // The ghost goes first, under the level and the rider.
    setViewCentre(canvas, sim.centre);
    if (ghost.drawn) {
        const GhostColours dim = mapGhostColours(canvas);
        drawGhost(canvas, *ghost.drawn, dim.body, dim.triangle, dim.marker);
    }
    drawLevel(canvas, drawn, sim, colours);
    if (drawn.goal)
        drawGoal(canvas, drawn, sim.centre, nextGate, mapGoalColour(canvas, gateColour),
                 mapGoalColour(canvas, nextGateColour), mapGoalColour(canvas, finishColour));
    const std::uint32_t bodyColours[3] = {colours.red, colours.blue, colours.blue};
    drawVehicle(canvas, sim.pos, sim.radius, sim.centre, sim.prevCentre, sim.driveWheel, bodyColours, colours.grey,
                colours.green);

    // The boxes are blacked whether or not recording is on, which also removes the digits of the
    // frame before; otherwise new digits would be painted over old ones.
    drawHudBoxes(canvas, colours.black);
    if (recordMode) drawHudNumbers(canvas, sim.pos[0]);
}
