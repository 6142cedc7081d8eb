/*
 * Judges a decoded level by what a ride on it would meet and puts the findings into words. Two
 * early returns end the check when there is no file or no triangle count to judge; otherwise one
 * pass over the triangles gathers warnings, extents and whether ground lies under the start, and
 * the goal's own check follows. Tests for zero area and repeats work on the file's integers, where
 * they are exact, while tests against the vehicle and the boxes work in world units. Findings are
 * appended in the order they are found, and several can stand for one triangle.
 */
#include "tools/level/check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "tools/level/geometry.h"

namespace leveltool {

namespace {

// Corners scaled from file units to world units, the units of the start pose.
struct WorldTriangle {
    double x[3], y[3];
};

// A file triangle is six numbers, x and y by turns, so corner k sits at 2k and 2k + 1.
WorldTriangle toWorld(const FileTriangle& t) {
    WorldTriangle w;
    for (int k = 0; k < 3; ++k) {
        w.x[k] = levelScale * t[2 * k];
        w.y[k] = levelScale * t[2 * k + 1];
    }
    return w;
}

// Exact for every pair of 32-bit coordinates.
bool hasZeroArea(const FileTriangle& t) {
    // Widened before subtracting: two 32-bit numbers can differ by almost 2^32, and a product of
    // two such differences overflows 64 signed bits. Corners (0,0), (2,2), (4,4) give 2 * 4 - 2 *
    // 4 = 0, so they have no area.
    const __int128 ax = t[2] - static_cast<__int128>(t[0]), ay = t[3] - static_cast<__int128>(t[1]);
    const __int128 bx = t[4] - static_cast<__int128>(t[0]), by = t[5] - static_cast<__int128>(t[1]);
    return ax * by - ay * bx == 0;
}

// The same three corners in any order.
std::array<std::pair<std::int32_t, std::int32_t>, 3> cornerSet(const FileTriangle& t) {
    // Sorting by x, then y, removes winding and starting corner: (4,0), (0,0), (0,4) and (0,4),
    // (4,0), (0,0) both become (0,0), (0,4), (4,0).
    std::array<std::pair<std::int32_t, std::int32_t>, 3> corners{{{t[0], t[1]}, {t[2], t[3]}, {t[4], t[5]}}};
    std::sort(corners.begin(), corners.end());
    return corners;
}

// The point is inside when it lies on the same side of all three edges. Either sign will do, since
// a file triangle may wind either way, and a zero puts a point on an edge inside. The triangle
// must have area: on a flat one, any point of its line gives three zeros.
bool containsPoint(const WorldTriangle& w, double px, double py) {
    double s[3];
    for (int k = 0; k < 3; ++k) {
        const int n = (k + 1) % 3;
        s[k] = (w.x[n] - w.x[k]) * (py - w.y[k]) - (w.y[n] - w.y[k]) * (px - w.x[k]);
    }
    return (s[0] >= 0 && s[1] >= 0 && s[2] >= 0) || (s[0] <= 0 && s[1] <= 0 && s[2] <= 0);
}

// The centre is tested first because a circle wholly inside a large triangle comes near no edge.
// The edge test is strict, so a wheel that just touches the ground from outside does not overlap
// it.
bool overlapsCircle(const WorldTriangle& w, const StartBody& body) {
    if (containsPoint(w, body.x, body.y)) return true;
    for (int k = 0; k < 3; ++k) {
        const int n = (k + 1) % 3;
        if (distanceToSegment({body.x, body.y}, {w.x[k], w.y[k]}, {w.x[n], w.y[n]}) < body.radius) return true;
    }
    return false;
}

// Separating axes of a triangle and an axis-aligned box.
bool overlapsBox(const WorldTriangle& w, double left, double top, double right, double bottom) {
    // The box's own two axes come first: disjoint extents settle most of the simple cases.
    // Touching extents go on to the edge tests.
    const double minX = std::min({w.x[0], w.x[1], w.x[2]}), maxX = std::max({w.x[0], w.x[1], w.x[2]});
    const double minY = std::min({w.y[0], w.y[1], w.y[2]}), maxY = std::max({w.y[0], w.y[1], w.y[2]});
    if (maxX < left || minX > right || maxY < top || minY > bottom) return false;
    const double boxX[4] = {left, right, right, left}, boxY[4] = {top, top, bottom, bottom};
    for (int k = 0; k < 3; ++k) {
        const int n = (k + 1) % 3, o = (k + 2) % 3;
        // The edge's normal. The third corner tells which side of the edge the triangle is on, and
        // the edge separates if all four box corners lie strictly on the other. For the triangle
        // (0,0), (10,0), (0,10) and a box from 8,8 to 12,12, the slanted edge gives own = -100 and
        // the nearest box corner 60, so they are apart although their extents overlap.
        const double nx = w.y[n] - w.y[k], ny = w.x[k] - w.x[n];
        const double own = nx * (w.x[o] - w.x[k]) + ny * (w.y[o] - w.y[k]);
        bool allOutside = true;
        for (int c = 0; c < 4; ++c) {
            const double side = nx * (boxX[c] - w.x[k]) + ny * (boxY[c] - w.y[k]);
            if (own == 0 ? false : (own > 0 ? side >= 0 : side <= 0)) allOutside = false;
        }
        // A flat triangle has own == 0 and no side to compare with, so such an edge separates
        // nothing.
        if (own != 0 && allOutside) return false;
    }
    return true;
}

// Six significant digits, without trailing zeros: 600 prints as "600", 1234567 as "1.23457e+06".
std::string number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

// Triangles are counted from 0, unlike the gates in checkGoal, which are counted from 1.
std::string triangleName(std::size_t i) { return "triangle " + std::to_string(i); }

// World y grows downwards, so top is the smaller y.
struct WorldBox {
    double left, top, right, bottom;
};

WorldBox toWorld(const GoalBox& b) {
    return {levelScale * b.x0, levelScale * b.y0, levelScale * b.x1, levelScale * b.y1};
}

std::string describeBox(const WorldBox& b) {
    return "x " + number(b.left) + " to " + number(b.right) + ", y " + number(b.top) + " to " + number(b.bottom);
}

// Clamping the centre to the box gives the box's nearest point; a centre inside gives distance 0.
// Touching counts: a radius of 30 with the box 30 away compares 900 <= 900. std::clamp needs left
// <= right and top <= bottom, so the box must arrive with its corners in order.
bool circleMeetsBox(const StartBody& body, const WorldBox& b) {
    const double dx = body.x - std::clamp(body.x, b.left, b.right);
    const double dy = body.y - std::clamp(body.y, b.top, b.bottom);
    return dx * dx + dy * dy <= body.radius * body.radius;
}

// The goal's lines and its warnings: a finish the vehicle touches at the
// start, or one no ground comes near.
void checkGoal(const LevelBytes& level, CheckReport& report) {
    if (level.goal.status == GoalBlockStatus::Damaged) {
        report.warnings.push_back("the goal block " + level.goal.problem + ": the game rides the level without a finish");
        return;
    }
    // A level without a goal block is no fault, so it adds neither lines nor warnings.
    if (level.goal.status != GoalBlockStatus::Read) return;
    const Goal& goal = level.goal.goal;
    const WorldBox finish = toWorld(goal.finish);
    report.goal.push_back("finish " + describeBox(finish) + " (world units)");
    for (std::size_t g = 0; g < goal.gates.size(); ++g)
        report.goal.push_back("gate " + std::to_string(g + 1) + " " + describeBox(toWorld(goal.gates[g])));
    // One touching body is enough for the warning, hence the break.
    for (const StartBody& body : startPose)
        if (circleMeetsBox(body, finish)) {
            report.warnings.push_back("the finish overlaps the vehicle's start pose: every ride finishes in its first frame");
            break;
        }
    // The finish grown by the reach on each side. Its corners are square, so diagonally it extends
    // to about 1.41 times the reach.
    const WorldBox near{finish.left - finishGroundReach, finish.top - finishGroundReach,
                        finish.right + finishGroundReach, finish.bottom + finishGroundReach};
    bool groundNear = false;
    for (const FileTriangle& t : level.triangles)
        if (!hasZeroArea(t) && overlapsBox(toWorld(t), near.left, near.top, near.right, near.bottom)) {
            groundNear = true;
            break;
        }
    if (!groundNear)
        report.warnings.push_back("no ground comes within " + number(finishGroundReach) +
                                  " world units of the finish: the vehicle may have no way to reach it");
}

}  // namespace

CheckReport checkLevel(const LevelBytes& level) {
    CheckReport report;
    if (!level.opened) {
        report.errors.push_back("the file cannot be read");
        return report;
    }
    if (!level.hasCount) {
        report.errors.push_back("the file is shorter than its 4-byte triangle count");
        return report;
    }
    // A negative count becomes 0 before the conversion, which would otherwise turn it into a huge
    // unsigned number.
    const std::size_t announced = level.announced > 0 ? static_cast<std::size_t>(level.announced) : 0;
    const std::size_t read = std::min(announced, static_cast<std::size_t>(maxTriangles));
    // A file is short when it lacks triangles the game would read, not merely ones it announces.
    // If the count exceeds the limit but the limit's worth is present, the other error applies.
    // Neither error returns, so the triangles that were decoded are still examined.
    if (level.present < read) {
        const std::string counted = announced > read ? "the " + std::to_string(read) + " of its count " + std::to_string(announced) + " that the game reads"
                                                     : "its count: " + std::to_string(announced) + " triangles announced";
        report.errors.push_back("the file is shorter than " + counted + ", " + std::to_string(level.present) +
                                " present; the game keeps the level it had");
    } else if (announced > read) {
        report.errors.push_back(std::to_string(announced) + " triangles announced, more than the " +
                                std::to_string(maxTriangles) + " the game holds: it uses the first " +
                                std::to_string(maxTriangles) + " and never reads the rest");
    }
    if (level.announced < 0)
        report.warnings.push_back("the count is negative (" + std::to_string(level.announced) +
                                  "): the game takes it as an empty level");
    if (level.extraBytes > 0)
        report.warnings.push_back(std::to_string(level.extraBytes) + " bytes after the last triangle are ignored");

    // insert reports false for a corner set already present, so the first of several equal
    // triangles goes unmentioned and each later one is named.
    std::set<std::array<std::pair<std::int32_t, std::int32_t>, 3>> seen;
    // Each body is reported with the first triangle that overlaps it; otherwise a start buried in
    // ground would give a warning per triangle.
    bool overlapReported[3] = {false, false, false};
    bool somethingBelow = false;
    // The strip the start pose falls down: from the first wheel's left to the
    // second wheel's right, below the body point's top.
    const double stripLeft = startPose[1].x - startPose[1].radius;
    const double stripRight = startPose[2].x + startPose[2].radius;
    const double stripTop = startPose[0].y - startPose[0].radius;
    Bounds bounds;
    for (std::size_t i = 0; i < level.triangles.size(); ++i) {
        const FileTriangle& t = level.triangles[i];
        if (hasZeroArea(t)) report.warnings.push_back(triangleName(i) + " has zero area");
        if (!seen.insert(cornerSet(t)).second) report.warnings.push_back(triangleName(i) + " repeats an earlier triangle");
        const WorldTriangle w = toWorld(t);
        // A triangle without area is no ground: the vehicle passes through it.
        for (int b = 0; b < 3 && !hasZeroArea(t); ++b) {
            if (!overlapReported[b] && overlapsCircle(w, startPose[b])) {
                overlapReported[b] = true;
                report.warnings.push_back(triangleName(i) + " overlaps the vehicle's start pose (" +
                                          (b == 0 ? std::string("body point") : "wheel " + std::to_string(b)) +
                                          " at " + number(startPose[b].x) + ", " + number(startPose[b].y) + ")");
            }
        }
        // The huge bottom makes the strip endless downwards, so ground at any depth counts.
        if (overlapsBox(w, stripLeft, stripTop, stripRight, 1e300)) somethingBelow = true;
        for (int k = 0; k < 3; ++k) bounds.add(w.x[k], w.y[k]);
    }
    if (!somethingBelow)
        report.warnings.push_back("nothing lies below the start position: the vehicle falls forever");
    checkGoal(level, report);

    report.summary = std::to_string(level.present) + (level.present == 1 ? " triangle" : " triangles");
    // The game can use fewer triangles than the file holds, so the summary gives both numbers when
    // they differ.
    if (level.triangles.size() < level.present)
        report.summary += " (the game uses " + std::to_string(level.triangles.size()) + ")";
    // Without triangles no point was added to the bounds, so there are no extents to print.
    if (!level.triangles.empty())
        report.summary += ", x " + number(bounds.minX) + " to " + number(bounds.maxX) + ", y " + number(bounds.minY) + " to " +
                          number(bounds.maxY) + " (world units)";
    return report;
}

}  // namespace leveltool
