#include "tools/level/svg_path.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace leveltool {

namespace {

Point operator+(Point p, Point q) { return Point{p.x + q.x, p.y + q.y}; }
Point operator-(Point p, Point q) { return Point{p.x - q.x, p.y - q.y}; }
Point operator*(double k, Point p) { return Point{k * p.x, k * p.y}; }
double length(Point p) { return std::hypot(p.x, p.y); }
// Exact comparison: points that differ only by rounding count as different.
bool samePoint(Point p, Point q) { return p.x == q.x && p.y == q.y; }

std::string describe(Point p) {
    std::ostringstream out;
    out << "(" << p.x << ", " << p.y << ")";
    return out.str();
}

// State of one pass over a "d" attribute. Positions (cur, start, the
// remembered control points) are in the path's own coordinates, because
// relative commands and reflected control points are defined there; the
// emitted outline is in world units.
struct PathReader {
    Scanner s;
    Affine toWorld;
    PointBudget& budget;
    PathOutlines out;
    Ring ring;
    std::vector<PathOutlines::Vertex> vertices;  // of ring
    Point tangentIn{0, 0}, tangentOut{0, 0};      // of the command being run, in user space
    Point cur{0, 0};
    Point start{0, 0};
    Point lastCubicCtrl{0, 0};  // second control point of the last C or S
    Point lastQuadCtrl{0, 0};   // control point of the last Q or T
    char lastCmd = 0;           // upper-case letter of the last command run
    bool withVertices = true;   // only markers need them
};

bool failed(const PathReader& r) { return !r.out.error.empty(); }

void fail(PathReader& r, const std::string& what) {
    // The first error is kept, as it is the nearest to the cause.
    if (!failed(r)) r.out.error = what;
}

// Checked before a curve is sampled, so a huge step count is refused
// rather than attempted.
bool affordable(PathReader& r, double points) {
    if (points <= static_cast<double>(r.budget.remaining)) return true;  // false for NaN too
    // Tells the caller that the limit was hit, as opposed to bad data, so that it can give up on
    // the whole drawing.
    r.out.budgetExhausted = true;
    fail(r, "too many points after flattening curves (far more than a level of 5000 triangles can hold)");
    return false;
}

// Maps a point to world units, failing when it cannot become a file coordinate.
bool worldPoint(PathReader& r, Point local, Point& world) {
    world = apply(r.toWorld, local);
    if (fitsFileRange(world.x) && fitsFileRange(world.y)) return true;
    fail(r, "coordinate out of range: " + describe(world) + " does not fit a 32-bit level file");
    return false;
}

void emitWorld(PathReader& r, Point world) {
    // Curves have checked their full count beforehand, but points are charged one by one here.
    if (!affordable(r, 1)) return;
    r.budget.remaining -= 1;
    r.ring.push_back(world);
}

// The first of the differences that is not zero.
Point firstNonZero(std::initializer_list<Point> candidates) {
    for (Point p : candidates)
        if (!(p.x == 0 && p.y == 0)) return p;
    return Point{0, 0};
}

Point worldDirection(const PathReader& r, Point d) {
    return Point{r.toWorld.a * d.x + r.toWorld.c * d.y, r.toWorld.b * d.x + r.toWorld.d * d.y};
}

// The command that just ran, leaving its tangents in the reader, ended at
// the ring's last point.
void markVertex(PathReader& r) {
    if (!r.withVertices || r.ring.empty()) return;
    if (r.vertices.empty()) r.vertices.push_back({0, {0, 0}, {0, 0}});
    if (r.vertices.back().index == r.ring.size() - 1) return;  // drew nothing
    r.vertices.back().out = worldDirection(r, r.tangentOut);
    r.vertices.push_back({r.ring.size() - 1, worldDirection(r, r.tangentIn), {0, 0}});
}

void finishSubpath(PathReader& r, bool closedByZ) {
    if (r.ring.size() > 1) {  // a bare moveto draws nothing
        if (closedByZ && r.withVertices) {
            // A Z back to a point already reached runs on in the last direction.
            const Point closing = firstNonZero({worldDirection(r, r.start - r.cur), r.vertices.back().in});
            r.vertices.back().out = closing;
            r.vertices.front().in = r.vertices.back().out;
            r.vertices.push_back({0, r.vertices.back().out, r.vertices.front().out});
        }
        r.out.subpaths.push_back(r.ring);
        r.out.closed.push_back(closedByZ);
        r.out.vertices.push_back(r.vertices);
    }
    r.ring.clear();
    r.vertices.clear();
}


// A drawing command after Z starts a new subpath at the old start point.
bool beginSegment(PathReader& r) {
    // In "M 0 0 L 9 0 L 9 9 Z L 5 5" the Z empties the ring and returns to (0, 0), so the last L
    // first puts (0, 0) into a new ring.
    if (!r.ring.empty()) return true;
    Point w;
    if (!worldPoint(r, r.cur, w)) return false;
    emitWorld(r, w);
    return !failed(r);
}

void lineTo(PathReader& r, Point p) {
    r.tangentIn = r.tangentOut = p - r.cur;
    Point w;
    if (!beginSegment(r) || !worldPoint(r, p, w)) return;
    emitWorld(r, w);
    r.cur = p;
}

// The chord of a curve stays within h²/8 · max|B''| of it for a parameter
// step h, which gives the step count for the tolerance without recursion.
double stepsFor(double maxSecondDerivative, double parameterSpan) {
    // Solves that bound for the number of steps. With the tolerance of 0.5, a second derivative of
    // 100 over a span of 1 gives sqrt(100 / 4) = 5 steps. The minimum of one step covers straight
    // curves.
    double steps = std::ceil(parameterSpan * std::sqrt(maxSecondDerivative / (8.0 * kFlatTolerance)));
    return std::max(1.0, steps);
}

// A chord of parameter step h lies up to h²/8 · B'' off the curve, on the
// inside of the bend, two thirds of that on average. The inner points are
// moved those two thirds the other way (by -B'' times this factor), so that
// the chords cut off as much as they add and a filled curve keeps its area
// instead of losing a band along every bend; they stay within a third of a
// world unit of the curve.
double outsideBy(double steps) { return 1.0 / (12.0 * steps * steps); }

void cubicTo(PathReader& r, Point c1, Point c2, Point p) {
    r.tangentOut = firstNonZero({c1 - r.cur, c2 - r.cur, p - r.cur});
    r.tangentIn = firstNonZero({p - c2, p - c1, p - r.cur});
    Point w[4];
    if (!beginSegment(r) || !worldPoint(r, r.cur, w[0]) || !worldPoint(r, c1, w[1]) ||
        !worldPoint(r, c2, w[2]) || !worldPoint(r, p, w[3]))
        return;
    const Point bendStart = w[0] - 2.0 * w[1] + w[2], bendEnd = w[1] - 2.0 * w[2] + w[3];
    double n = stepsFor(6.0 * std::max(length(bendStart), length(bendEnd)), 1.0);
    if (!affordable(r, n)) return;
    const double lift = -6.0 * outsideBy(n);
    for (long i = 1; i < static_cast<long>(n); ++i) {
        double t = i / n, u = 1.0 - t;
        emitWorld(r, (u * u * u) * w[0] + (3.0 * u * u * t) * w[1] + (3.0 * u * t * t) * w[2] + (t * t * t) * w[3] +
                         lift * (u * bendStart + t * bendEnd));
    }
    emitWorld(r, w[3]);
    r.cur = p;
}

void quadTo(PathReader& r, Point c, Point p) {
    r.tangentOut = firstNonZero({c - r.cur, p - r.cur});
    r.tangentIn = firstNonZero({p - c, p - r.cur});
    Point w[3];
    if (!beginSegment(r) || !worldPoint(r, r.cur, w[0]) || !worldPoint(r, c, w[1]) || !worldPoint(r, p, w[2])) return;
    const Point bend = w[0] - 2.0 * w[1] + w[2];
    double n = stepsFor(2.0 * length(bend), 1.0);
    if (!affordable(r, n)) return;
    const Point lift = (-2.0 * outsideBy(n)) * bend;
    for (long i = 1; i < static_cast<long>(n); ++i) {
        double t = i / n, u = 1.0 - t;
        emitWorld(r, (u * u) * w[0] + (2.0 * u * t) * w[1] + (t * t) * w[2] + lift);
    }
    emitWorld(r, w[2]);
    r.cur = p;
}

// Elliptical arc from the current point, converted from SVG's endpoint form
// to centre, radii and angles, then sampled evenly in angle.
void arcTo(PathReader& r, double rx, double ry, double rotationDeg, bool largeArc, bool sweep, Point p) {
    Point p1 = r.cur;
    if (samePoint(p1, p)) return;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx == 0 || ry == 0) {
        lineTo(r, p);
        return;
    }
    double phi = rotationDeg * kPi / 180.0;
    double cs = std::cos(phi), sn = std::sin(phi);
    double dx = (p1.x - p.x) / 2, dy = (p1.y - p.y) / 2;
    double x1 = cs * dx + sn * dy, y1 = -sn * dx + cs * dy;
    double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {  // radii too small to reach: scale them up just enough
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    double coef = std::sqrt(std::max(0.0, num / den)) * (largeArc != sweep ? 1.0 : -1.0);
    double cxp = coef * rx * y1 / ry, cyp = -coef * ry * x1 / rx;
    Point centre{cs * cxp - sn * cyp + (p1.x + p.x) / 2, sn * cxp + cs * cyp + (p1.y + p.y) / 2};
    double theta1 = std::atan2((y1 - cyp) / ry, (x1 - cxp) / rx);
    double theta2 = std::atan2((-y1 - cyp) / ry, (-x1 - cxp) / rx);
    double delta = theta2 - theta1;
    if (sweep && delta < 0) delta += 2 * kPi;
    if (!sweep && delta > 0) delta -= 2 * kPi;
    auto tangent = [&](double t) {
        const double turn = delta > 0 ? 1 : -1;
        return Point{turn * (-rx * cs * std::sin(t) - ry * sn * std::cos(t)),
                     turn * (-rx * sn * std::sin(t) + ry * cs * std::cos(t))};
    };
    r.tangentOut = tangent(theta1);
    r.tangentIn = tangent(theta1 + delta);

    Point wc, wp;
    if (!beginSegment(r) || !worldPoint(r, centre, wc) || !worldPoint(r, p, wp)) return;
    double n = stepsFor(std::max(rx, ry) * stretch(r.toWorld), std::fabs(delta));
    if (!affordable(r, n)) return;
    // Inner points lie a little outside the arc, so that the chords run half
    // inside and half outside it rather than all inside.
    const double bulge = 1 + (1 - std::cos(std::fabs(delta) / n / 2)) / 2;
    for (long i = 1; i < static_cast<long>(n); ++i) {
        double t = theta1 + delta * (i / n);
        Point local{centre.x + bulge * (rx * cs * std::cos(t) - ry * sn * std::sin(t)),
                    centre.y + bulge * (rx * sn * std::cos(t) + ry * cs * std::sin(t))};
        Point w;
        if (!worldPoint(r, local, w)) return;
        emitWorld(r, w);
    }
    emitWorld(r, wp);
    r.cur = p;
}

bool nextIsNumber(PathReader& r) {
    // Looks ahead on a copy, so that a command letter found there is still unread for the main
    // loop.
    Scanner peek = r.s;
    skipSeparators(peek);
    if (peek.pos == peek.end) return false;
    char c = *peek.pos;
    return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+';
}

bool readNumbers(PathReader& r, double* v, int count) {
    for (int i = 0; i < count; ++i)
        if (!readNumber(r.s, v[i])) return false;
    return true;
}

// Runs one argument group of a command; returns false on malformed data.
bool runGroup(PathReader& r, char cmd) {
    bool rel = cmd >= 'a' && cmd <= 'z';
    char up = static_cast<char>(rel ? cmd - 'a' + 'A' : cmd);
    Point base = rel ? r.cur : Point{0, 0};
    double v[7];
    Point ctrl1 = r.cur, ctrl2 = r.cur;
    switch (up) {
        case 'M':
            if (!readNumbers(r, v, 2)) return false;
            finishSubpath(r, false);
            r.cur = r.start = base + Point{v[0], v[1]};
            {
                Point w;
                if (worldPoint(r, r.cur, w)) emitWorld(r, w);
            }
            break;
        case 'L':
            if (!readNumbers(r, v, 2)) return false;
            lineTo(r, base + Point{v[0], v[1]});
            break;
        case 'H':
            if (!readNumbers(r, v, 1)) return false;
            lineTo(r, Point{(rel ? r.cur.x : 0) + v[0], r.cur.y});
            break;
        case 'V':
            if (!readNumbers(r, v, 1)) return false;
            lineTo(r, Point{r.cur.x, (rel ? r.cur.y : 0) + v[0]});
            break;
        case 'C':
            if (!readNumbers(r, v, 6)) return false;
            ctrl2 = base + Point{v[2], v[3]};
            cubicTo(r, base + Point{v[0], v[1]}, ctrl2, base + Point{v[4], v[5]});
            break;
        case 'S':
            if (!readNumbers(r, v, 4)) return false;
            if (r.lastCmd == 'C' || r.lastCmd == 'S') ctrl1 = 2.0 * r.cur - r.lastCubicCtrl;
            ctrl2 = base + Point{v[0], v[1]};
            cubicTo(r, ctrl1, ctrl2, base + Point{v[2], v[3]});
            break;
        case 'Q':
            if (!readNumbers(r, v, 4)) return false;
            ctrl1 = base + Point{v[0], v[1]};
            quadTo(r, ctrl1, base + Point{v[2], v[3]});
            break;
        case 'T':
            if (!readNumbers(r, v, 2)) return false;
            if (r.lastCmd == 'Q' || r.lastCmd == 'T') ctrl1 = 2.0 * r.cur - r.lastQuadCtrl;
            quadTo(r, ctrl1, base + Point{v[0], v[1]});
            break;
        case 'A': {
            bool largeArc = false, sweep = false;
            if (!readNumbers(r, v, 3) || !readFlag(r.s, largeArc) || !readFlag(r.s, sweep) || !readNumbers(r, v + 3, 2))
                return false;
            arcTo(r, v[0], v[1], v[2], largeArc, sweep, base + Point{v[3], v[4]});
            break;
        }
        case 'Z':
            finishSubpath(r, true);
            r.cur = r.start;
            break;
        default:
            return false;
    }
    if (up != 'Z') markVertex(r);
    r.lastCubicCtrl = ctrl2;
    r.lastQuadCtrl = ctrl1;
    r.lastCmd = up;
    return true;
}

// After the first group of a moveto, further pairs are line segments.
char repeatedCommand(char cmd) {
    if (cmd == 'M') return 'L';
    if (cmd == 'm') return 'l';
    return cmd;
}

void malformed(PathReader& r, const char* begin, const char* at, const std::string& what) {
    fail(r, "malformed path data at character " + std::to_string(at - begin + 1) + ": " + what);
}

}  // namespace

PathOutlines readPathData(const std::string& d, const Affine& toWorld, PointBudget& budget, PathVertices vertices) {
    PathReader r{scannerOf(d), toWorld, budget, PathOutlines{}, Ring{}, {}, {0, 0}, {0, 0}};
    r.withVertices = vertices == PathVertices::Marked;
    const char* begin = r.s.pos;
    bool first = true;
    while (!failed(r) && !atEnd(r.s)) {
        const char* at = r.s.pos;
        char cmd = *at;
        if (!std::strchr("MmLlHhVvCcSsQqTtAaZz", cmd)) {
            malformed(r, begin, at, std::string("unexpected '") + cmd + "'");
            break;
        }
        if (first && cmd != 'M' && cmd != 'm') {
            malformed(r, begin, at, "path data must begin with a moveto (M or m)");
            break;
        }
        first = false;
        ++r.s.pos;
        if (!runGroup(r, cmd)) {
            malformed(r, begin, at, std::string("missing or bad numbers after '") + cmd + "'");
            break;
        }
        bool takesNumbers = cmd != 'Z' && cmd != 'z';
        while (takesNumbers && !failed(r) && nextIsNumber(r)) {
            if (!runGroup(r, repeatedCommand(cmd))) {
                malformed(r, begin, at, std::string("incomplete numbers in the '") + cmd + "' starting here");
                break;
            }
        }
    }
    if (!failed(r)) finishSubpath(r, false);
    if (failed(r)) {
        r.out.subpaths.clear();
        r.out.closed.clear();
        r.out.vertices.clear();
    }
    return r.out;
}

Ring withoutRepeats(const Ring& ring, bool closed) {
    Ring out;
    for (const Point& p : ring)
        if (out.empty() || !samePoint(out.back(), p)) out.push_back(p);
    while (closed && out.size() > 1 && samePoint(out.front(), out.back())) out.pop_back();
    return out;
}

// Sorting brings equal points together even when they are not neighbours: a ring a, b, a, b counts
// 2, although withoutRepeats leaves it unchanged.
size_t distinctPoints(const Ring& ring) {
    std::vector<std::pair<double, double>> keys;
    keys.reserve(ring.size());
    for (const Point& p : ring) keys.emplace_back(p.x, p.y);
    std::sort(keys.begin(), keys.end());
    return static_cast<size_t>(std::unique(keys.begin(), keys.end()) - keys.begin());
}

}  // namespace leveltool
