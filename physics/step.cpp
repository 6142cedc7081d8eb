#include "physics/step.h"

#include <algorithm>
#include <cmath>

#include "physics/collision.h"

namespace {

constexpr int substeps = 3;
constexpr double centreWeight = 0.67;
// Divides each spring's share once per term and once more when the summed
// correction is applied. The two divisions are not one by 2.25: each rounds,
// and rides reproduce bit for bit only with the divisions as they stand. With
// the substeps, one spring alone removes 1 / 6.75 of its stretch per substep.
constexpr double springShareDivisor = 1.5;

void applyGravityAndMotion(SimState& sim) {
    for (int k = 0; k < 3; ++k) sim.vel[k] += sim.gravity / substeps;
    for (int k = 0; k < 3; ++k) sim.pos[k] += sim.vel[k] / substeps;
}

// Applies one test's findings in the order the test used to write them
// itself: touched edges first, then the body's position (and, on a fall-back,
// its velocity), so later tests see the positions the earlier ones left.
void collideBody(SimState& sim, const Vec2* vertices, std::int32_t body, std::int32_t triangle) {
    const CircleTriangleContact found = collideCircleTriangle(vertices, sim.pos[body], sim.radius[body],
                                                              sim.prevPos[body], sim.vel[body], triangle);
    if (found.kind == CircleTriangleContact::Kind::None) return;
    for (int k = 0; k < found.touchedCount; ++k) sim.touchedEdges.add(found.touched[k]);
    if (found.isContact()) {
        sim.contact[body] = true;
        sim.contactVec[body] = found.normal;
        sim.pos[body] = found.newPos;
    } else {
        sim.pos[body] = found.newPos;
        sim.vel[body] = found.newVel;
    }
}

void collideTriangleByTriangle(SimState& sim, LevelView level) {
    for (std::int32_t t = 0; t < level.triangleCount; ++t)
        for (std::int32_t b = 0; b < 3; ++b) collideBody(sim, level.verts + 3 * t, b, t);
}

// The collision test's quick rejection asks whether all three vertices lie
// beyond the circle on one side; the box's extreme coordinate answers the same,
// since subtracting p rounds monotonically.
bool outOfReach(const TriangleBounds& box, Vec2 p, double r) {
    // Strict comparisons keep a box exactly r away: with r 10 and p.x 200, minX 210 is tested and
    // 211 skipped.
    return box.minX - p.x > r || box.maxX - p.x < -r || box.minY - p.y > r || box.maxY - p.y < -r;
}

// Body b against triangles from..triangleCount - 1 over their boxes.
void collideOverBoxes(SimState& sim, LevelView level, std::int32_t b, std::int32_t from) {
    for (std::int32_t t = from; t < level.triangleCount; ++t)
        if (!outOfReach(level.bounds[t], sim.pos[b], sim.radius[b])) collideBody(sim, level.verts + 3 * t, b, t);
}

// Body b against the triangles listed in its cell, in ascending order, which
// are all those whose box can hold it. A test that moves the body (a contact
// or a fall-back) may take it into another cell: the walk then goes on in
// that cell's list after the triangle just tested, so every triangle is still
// visited in order and at the position the tests before it left.
void collideThroughGrid(SimState& sim, LevelView level, std::int32_t b) {
    const TriangleGrid& grid = *level.grid;
    if (!(sim.radius[b] <= grid.reach)) return collideOverBoxes(sim, level, b, 0);
    std::int32_t next = 0;  // every triangle below has been visited
    for (;;) {
        const Vec2 p = sim.pos[b];
        if (std::isnan(p.x) || std::isnan(p.y)) return collideOverBoxes(sim, level, b, next);
        const std::int32_t cell = gridCellOf(grid, p);
        const std::int32_t* const end = grid.triangles.data() + grid.cellStart[cell + 1];
        const std::int32_t* listed =
            std::lower_bound(grid.triangles.data() + grid.cellStart[cell], end, next);
        for (; listed != end; ++listed) {
            const std::int32_t t = *listed;
            if (outOfReach(level.bounds[t], sim.pos[b], sim.radius[b])) continue;
            collideBody(sim, level.verts + 3 * t, b, t);
            if (!(sim.pos[b].x == p.x && sim.pos[b].y == p.y)) break;
        }
        if (listed == end) return;
        next = *listed + 1;
    }
}

void collideBodyByBody(SimState& sim, LevelView level) {
    for (std::int32_t b = 0; b < 3; ++b) {
        if (level.grid && level.grid->triangleCount == level.triangleCount && level.grid->columns > 0)
            collideThroughGrid(sim, level, b);
        else
            collideOverBoxes(sim, level, b, 0);
    }
}

}  // namespace

// Five separate roundings in this order. Any regrouping (0.67 * pos[1] +
// 0.335 * ..., or the midpoint first) gives other last bits, and the centre
// is both recorded and the pivot of the controls, so every ride would change.
Vec2 centrePoint(const Vec2 pos[3]) {
    const Vec2 a = pos[2] - pos[1];
    const Vec2 b = 0.5 * a;
    const Vec2 c = pos[1] - pos[0];
    const Vec2 d = c + b;
    const Vec2 e = centreWeight * d;
    return pos[0] + e;
}

void correctInversion(SimState& sim) {
    // Negative while the body point is above the wheels: the start pose gives (100, -100) dot (0,
    // 200) = -20000.
    const double side = dot(sim.pos[0] - sim.pos[1], perp(sim.pos[2] - sim.pos[1], 1));
    if (side > 0) sim.vel[0] += sim.centre - sim.pos[0];
}

void relaxSprings(SimState& sim) {
    Vec2 corr[3] = {Vec2(0.0), Vec2(0.0), Vec2(0.0)};
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        Vec2 dir = sim.pos[j] - sim.pos[i];
        const double len = dir.normalize();  // coinciding bodies: dir stays (0, 0)
        const double msum = sim.mass[i] + sim.mass[j];
        const double stretch = len - sim.restLen[i];
        // Each end moves in proportion to the other's mass: between masses 3 and 10, the lighter
        // takes 10/13 of the correction and the heavier 3/13.
        corr[i] += ((dir * stretch) * (sim.mass[j] / msum)) / springShareDivisor;
        corr[j] -= ((dir * stretch) * (sim.mass[i] / msum)) / springShareDivisor;
    }
    for (int k = 0; k < 3; ++k) sim.pos[k] += (corr[k] / springShareDivisor) / substeps;
}

void stepPhysics(SimState& sim, LevelView level) {
    // Once per frame, from the positions before any substep.
    sim.centre = centrePoint(sim.pos);
    // Cleared per frame, not per substep, so a touch in any substep still shows afterwards;
    // contactVec is not reset and means something only where contact is true.
    for (bool& touching : sim.contact) touching = false;
    for (int s = 0; s < substeps; ++s) {
        correctInversion(sim);
        applyGravityAndMotion(sim);
        relaxSprings(sim);
        if (level.bounds)
            collideBodyByBody(sim, level);
        else
            collideTriangleByTriangle(sim, level);
    }
    // Whatever moved a body this frame, springs and collisions included,
    // becomes its velocity.
    for (int k = 0; k < 3; ++k) sim.vel[k] = sim.pos[k] - sim.prevPos[k];
}
