#include "tools/level/svg_ground.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "tools/level/crossing_count.h"
#include "tools/level/fill.h"
#include "tools/level/geometry.h"
#include "tools/level/level_file.h"
#include "tools/level/svg_path.h"

namespace leveltool {

namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

// Strokes with round joins and caps get this many points at most, however
// wide they are; the arc tolerance grows past the flattening one instead.
const double kStrokePointBudget = 2e6;
// Half the width of the narrowest stroke band, in file units: one unit, the
// narrowest band the level's grid holds.
const double kNarrowestHalfBand = 0.5;
// Strokes are offset on a grid this much finer than the file units, so that
// a band keeps its drawn width to a fraction of a unit before its corners
// are rounded to the level's grid.
const double kStrokeGrid = 16;
// Touching rings are parted by diamonds of ground up to this radius (file units).
const int kMaxTouchRadius = 4;
// Simplification keeps every this many'th point, which bounds its time.
const size_t kSimplifyRun = 256;
// What diamonds leave is cleaned this many times, each time more boldly.
const int kMaxCleanRounds = 6;
// The most outline points the ground is built from, while the game's
// triangles hold only a few thousand.
const size_t kGroundPointBudget = 100000;
// Clipper sweeps the outlines from top to bottom, and its work grows with
// the points times the edges that lie side by side on one sweep line: a saw
// of 200,000 teeth, all side by side, takes most of a minute, while
// Inkscape's traced pixel art of 67,000 points, a few hundred side by side,
// builds in a tenth of a second. Beyond this product (a saw of 25,000 teeth,
// half a second) a drawing is refused before any of that work.
const double kSweepBudget = 25000.0 * 25000.0;
// Clipper's union takes about two microseconds and a hundred bytes for
// every crossing of its edges, and its result grows with them: four
// thousand random points of a polygon crossing itself 1.8 million times
// took 3.7 s, the bands of a random stroke of 5,000 points 6.5 s, while
// drawings made by hand cross a few hundred times. Beyond this many in a
// drawing, or in one union, it is refused before any joining (at the cap
// the union and what follows it take a few tenths of a second here).
const std::size_t kMostCrossings = 100000;
// Counting them compares each edge with those beside it, some 30 ns a pair
// where edges overlap in both x and y (thousands of squares stacked almost
// on one another took 10 s to count, their union under one more): the pairs
// looked at in one count are bounded by this, a few seconds at most.
const double kMostPairsCounted = 1e8;
// What a pair of stroked segments side by side costs against a pair of a
// fill's edges (see strokeBand).
const double kBandSweepCost = 16;
// Every use of a clip path joins all of its edges again: a clip of 88,000
// edges over 2,400 shapes took 13.6 s (one of 15,000 over 1,000 shapes half
// a second). The edges clipped with in all, at 35 to 90 nanoseconds each,
// are bounded by this.
const double kMostClipEdges = 20e6;

cInt toFileUnits(double world) { return static_cast<cInt>(std::llround(world / levelScale)); }

Path toPath(const Ring& ring) {
    Path path;
    path.reserve(ring.size());
    for (const Point& p : ring) {
        IntPoint q(toFileUnits(p.x), toFileUnits(p.y));
        if (path.empty() || !(path.back() == q)) path.push_back(q);
    }
    while (path.size() > 1 && path.front() == path.back()) path.pop_back();
    return path;
}

Paths toPaths(const std::vector<Ring>& rings) {
    Paths paths;
    for (const Ring& ring : rings) paths.push_back(toPath(ring));
    return paths;
}

// The edges of the rings, as the crossing count takes them.
void addSegments(const Paths& paths, std::vector<GridSegment>& segments) {
    for (const Path& path : paths)
        for (size_t i = 0; i < path.size(); ++i) {
            const IntPoint a = path[i], b = path[(i + 1) % path.size()];
            segments.push_back({a.X, a.Y, b.X, b.Y});
        }
}

// A union refused for what its edges do, said of the outlines that went
// into it ("cross each other more than ... times").
struct TooTangled {
    std::string predicate;
};

// The budget of kSweepBudget, for the edges Clipper will sweep; `cost` is
// what each pair side by side costs against a fill's edges.
void mustNotLieSideBySide(std::size_t edges, std::size_t widest, const char* what = "edges", double cost = 1) {
    if (cost * static_cast<double>(edges) * static_cast<double>(widest) > kSweepBudget)
        throw TooTangled{"have " + std::to_string(edges) + " " + what + " with up to " + std::to_string(widest) +
                         " side by side"};
}

// nearby: see countCrossings.
void mustNotCrossTooOften(const std::vector<GridSegment>& segments, std::int64_t nearby = 0) {
    const CrossingTally tally = countCrossings(segments, kMostCrossings, kMostPairsCounted, nearby);
    if (tally.overCap) throw TooTangled{"cross each other more than " + std::to_string(kMostCrossings) + " times"};
    if (tally.overBudget) throw TooTangled{"lie too close side by side"};
}

std::vector<GridSegment> segmentsOf(const Paths& subject, const Paths& clip) {
    std::vector<GridSegment> segments;
    addSegments(subject, segments);
    addSegments(clip, segments);
    return segments;
}

// crossingsToo: whether the edges may cross often; where they are known to
// cross little only their edges side by side are bounded.
void mustNotTangle(const Paths& subject, const Paths& clip, bool crossingsToo) {
    const std::vector<GridSegment> segments = segmentsOf(subject, clip);
    mustNotLieSideBySide(segments.size(), mostSideBySide(segments));
    if (crossingsToo) mustNotCrossTooOften(segments);
}

// Clipper reports a failure of its own (it catches everything inside) by
// returning false, and coordinates beyond its range by throwing; both end
// the drawing's build with one line, never with half a result. It returns
// false too when it was given nothing to join (no ring of three corners, as
// where a sliver is opened away or a drawing paints nothing): the result is
// then empty, and Execute is not called.
void mustSucceed(bool executed) {
    if (!executed) throw ClipperLib::clipperException("Clipper could not join the outlines");
}

// Paths whose crossings are known to be few go in with only their edges
// side by side bounded (see mustNotTangle); Bounded: their crossings and
// edges side by side were bounded with the drawing's, and a union that is
// made again and again is not looked at each time.
enum class Crossings { Many, Few, Bounded };

Paths clipped(const Paths& subject, const Paths& clip, ClipperLib::ClipType type, ClipperLib::PolyFillType rule,
              Crossings crossings = Crossings::Many) {
    if (crossings != Crossings::Bounded) mustNotTangle(subject, clip, crossings == Crossings::Many);
    ClipperLib::Clipper c;
    const bool subjectAdded = c.AddPaths(subject, ClipperLib::ptSubject, true);
    const bool clipAdded = c.AddPaths(clip, ClipperLib::ptClip, true);
    Paths out;
    if (subjectAdded || clipAdded) mustSucceed(c.Execute(type, out, rule, rule));
    return out;
}

bool unionOfRingsApart(const Paths& paths, bool evenOdd, Paths& out);

// shownApart: whether the area's rings are shown to lie apart (see
// ringsLieApart).
Paths filledArea(const Paint& paint, bool& shownApart) {
    const ClipperLib::PolyFillType rule = paint.evenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero;
    const Paths rings = toPaths(paint.fill);
    Paths area;
    shownApart = unionOfRingsApart(rings, paint.evenOdd, area);
    if (shownApart) return area;
    // The rings' crossings were counted with the drawing's (outlineEdges),
    // their edges side by side with its points (sweepOf).
    return clipped(rings, {}, ClipperLib::ctUnion, rule, Crossings::Bounded);
}

ClipperLib::EndType endOf(LineCap cap) {
    if (cap == LineCap::Round) return ClipperLib::etOpenRound;
    if (cap == LineCap::Square) return ClipperLib::etOpenSquare;
    return ClipperLib::etOpenButt;
}

ClipperLib::JoinType joinOf(LineJoin join) {
    return join == LineJoin::Round ? ClipperLib::jtRound : ClipperLib::jtMiter;
}

IntPoint shifted(const IntPoint& p, double dx, double dy) {
    return IntPoint(p.X + static_cast<cInt>(std::llround(dx)), p.Y + static_cast<cInt>(std::llround(dy)));
}

// The left normal of segment i of the path, halfWidth long.
void segmentNormal(const Path& path, size_t i, double halfWidth, double& nx, double& ny) {
    const IntPoint a = path[i], b = path[(i + 1) % path.size()];
    const double dx = static_cast<double>(b.X - a.X), dy = static_cast<double>(b.Y - a.Y);
    const double len = std::hypot(dx, dy);
    nx = -dy / len * halfWidth;
    ny = dx / len * halfWidth;
}

// The triangles that close both sides of the corner at path[i] between the
// bands of the segments before and after it: a bevel join.
void addBevel(const Path& path, size_t i, double halfWidth, Paths& corners) {
    const size_t n = path.size();
    double ax, ay, bx, by;
    segmentNormal(path, (i + n - 1) % n, halfWidth, ax, ay);
    segmentNormal(path, i, halfWidth, bx, by);
    const IntPoint p = path[i];
    for (double side : {1.0, -1.0}) {
        Path corner{p, shifted(p, side * ax, side * ay), shifted(p, side * bx, side * by)};
        if (!ClipperLib::Orientation(corner)) ClipperLib::ReversePath(corner);
        corners.push_back(corner);
    }
}

// Round or square caps at both ends of an open line whose bands end butt.
void addCaps(const Path& path, LineCap cap, double halfWidth, ClipperLib::ClipperOffset& offset) {
    if (cap == LineCap::Butt) return;
    const size_t n = path.size();
    for (size_t end : {size_t{0}, n - 1}) {
        const IntPoint p = path[end];
        if (cap == LineCap::Round) {
            offset.AddPath({p}, ClipperLib::jtRound, ClipperLib::etOpenRound);
            continue;
        }
        const IntPoint q = path[end == 0 ? 1 : n - 2];
        const double dx = static_cast<double>(p.X - q.X), dy = static_cast<double>(p.Y - q.Y);
        const double len = std::hypot(dx, dy);
        offset.AddPath({p, shifted(p, dx / len * halfWidth, dy / len * halfWidth)}, ClipperLib::jtSquare,
                       ClipperLib::etOpenButt);
    }
}

// Clipper has no bevel join (it squares joins off further out), so bevelled
// strokes are built here: a band for every segment, the triangle that closes
// the outer side of every corner, and the caps at the ends of open lines.
void addBevelledLine(const Path& path, bool closed, LineCap cap, double halfWidth, ClipperLib::ClipperOffset& offset,
                     Paths& corners) {
    const size_t n = path.size();
    const size_t segments = closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) offset.AddPath({path[i], path[(i + 1) % n]}, ClipperLib::jtSquare, ClipperLib::etOpenButt);
    for (size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) addBevel(path, i, halfWidth, corners);
    if (!closed) addCaps(path, cap, halfWidth, offset);
}

// Is the miter at path[i] longer than miterLimit stroke widths? Its length
// over the width is 1 / sin(theta / 2) for the angle theta between the two
// segments, so it is too long where 1 + cos(turn) < 2 / limit^2.
bool pastMiterLimit(const Path& path, size_t i, double miterLimit) {
    const size_t n = path.size();
    double ax, ay, bx, by;
    segmentNormal(path, (i + n - 1) % n, 1, ax, ay);
    segmentNormal(path, i, 1, bx, by);
    return 1 + (ax * bx + ay * by) < 2 / (miterLimit * miterLimit);
}

// Past its miter limit SVG bevels a corner, where Clipper squares it off a
// band's half width beyond the corner (at a line turning back on itself, a
// block sticking out of the drawing). The line is cut at such corners, its
// pieces offset with butt ends and the cuts closed by bevels; a line with
// none is offset whole. Clipper's own limit cannot go below 2, while the
// limit tested here is the drawing's own.
void addMiteredLine(const Path& path, bool closed, LineCap cap, double halfWidth, double miterLimit,
                    ClipperLib::ClipperOffset& offset, Paths& corners) {
    const size_t n = path.size();
    std::vector<size_t> cuts;
    if (n > 2)
        for (size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i)
            if (pastMiterLimit(path, i, miterLimit)) cuts.push_back(i);
    if (cuts.empty()) {
        offset.AddPath(path, ClipperLib::jtMiter, closed ? ClipperLib::etClosedLine : endOf(cap));
        return;
    }
    // path[from..to], indices modulo n: all the way round when from == to.
    auto addPiece = [&](size_t from, size_t to) {
        Path piece{path[from]};
        size_t i = from;
        do {
            i = (i + 1) % n;
            piece.push_back(path[i]);
        } while (i != to);
        offset.AddPath(piece, ClipperLib::jtMiter, ClipperLib::etOpenButt);
    };
    for (size_t k = 0; k + 1 < cuts.size(); ++k) addPiece(cuts[k], cuts[k + 1]);
    if (closed) {
        addPiece(cuts.back(), cuts.front());
    } else {
        addPiece(0, cuts.front());
        addPiece(cuts.back(), n - 1);
        addCaps(path, cap, halfWidth, offset);
    }
    for (size_t i : cuts) addBevel(path, i, halfWidth, corners);
}

// A band offset on the finer grid, its corners rounded to file units. Where
// rounding folds a thin part of the band over onto itself, the folded part
// turns the other way and the union (positive windings only) drops it. The
// band is a union's result moved by half a unit at most, so its crossings
// are not counted again.
Paths toFileGrid(const Paths& fine) {
    Paths coarse;
    coarse.reserve(fine.size());
    for (const Path& path : fine) {
        Path p;
        p.reserve(path.size());
        for (const IntPoint& q : path) {
            const IntPoint r(static_cast<cInt>(std::llround(static_cast<double>(q.X) / kStrokeGrid)),
                             static_cast<cInt>(std::llround(static_cast<double>(q.Y) / kStrokeGrid)));
            if (p.empty() || !(p.back() == r)) p.push_back(r);
        }
        while (p.size() > 1 && p.front() == p.back()) p.pop_back();
        if (p.size() >= 3) coarse.push_back(std::move(p));
    }
    return clipped(coarse, {}, ClipperLib::ctUnion, ClipperLib::pftPositive, Crossings::Few);
}

// A closed ring loses a repeated end point; an open line keeps it, since a
// line that comes back to its start still strokes its last segment.
Path scaledPath(const Ring& ring, double factor, bool closed = true) {
    Path path;
    path.reserve(ring.size());
    for (const Point& p : ring) {
        const IntPoint q(static_cast<cInt>(std::llround(p.x * factor)), static_cast<cInt>(std::llround(p.y * factor)));
        if (path.empty() || !(path.back() == q)) path.push_back(q);
    }
    while (closed && path.size() > 1 && path.front() == path.back()) path.pop_back();
    return path;
}

// A band built in a shape's own user space (grid units of 1 / toGrid user
// units), mapped out to the world's finer grid.
Paths mappedOut(const Paths& band, const Affine& m, double toGrid) {
    const double worldToGrid = kStrokeGrid / levelScale;
    const bool mirrored = m.a * m.d - m.b * m.c < 0;
    Paths out;
    out.reserve(band.size());
    for (const Path& path : band) {
        Ring ring;
        ring.reserve(path.size());
        for (const IntPoint& q : path)
            ring.push_back(apply(m, Point{static_cast<double>(q.X) / toGrid, static_cast<double>(q.Y) / toGrid}));
        Path mapped = scaledPath(ring, worldToGrid);
        if (mirrored) ClipperLib::ReversePath(mapped);
        out.push_back(std::move(mapped));
    }
    return out;
}

// The segments of a line (a single point: a segment of no length), whose
// bands the stroke joins.
void addLineSegments(const Path& path, bool closed, std::vector<GridSegment>& segments) {
    const size_t n = path.size();
    const size_t count = n == 1 ? 1 : closed && n > 2 ? n : n - 1;
    for (size_t i = 0; i < count; ++i) {
        const IntPoint a = path[i], b = path[(i + 1) % n];
        segments.push_back({a.X, a.Y, b.X, b.Y});
    }
}

Paths strokeBand(const Paint& paint, std::string& error) {
    // Lines in the world, or in their own user space: toGrid takes them to
    // a grid at least kStrokeGrid times finer than the file units.
    const Affine& m = paint.lineSpace;
    const double unitScale = paint.linesLocal ? std::sqrt(std::fabs(m.a * m.d - m.b * m.c)) : 1;
    const double toGrid = kStrokeGrid / levelScale * (paint.linesLocal ? stretch(m) : 1);
    if (!(unitScale > 0 && toGrid > 0 && std::isfinite(toGrid))) return {};
    // A transform squeezing one direction a billion times would take the
    // user-space lines past the range of the polygon library: such a band
    // is built in the world, as wide as the transform's mean scale.
    for (const Ring& line : paint.lines)
        for (const Point& p : line)
            if (paint.linesLocal && !(std::fabs(p.x * toGrid) < 1e15 && std::fabs(p.y * toGrid) < 1e15)) {
                Paint inWorld = paint;
                inWorld.linesLocal = false;
                inWorld.stroke.width *= unitScale;
                for (Ring& l : inWorld.lines)
                    for (Point& q : l) q = apply(m, q);
                return strokeBand(inWorld, error);
            }
    // Hairlines are built one file unit wide, the narrowest band the grid holds.
    const double halfWidth =
        std::max(kNarrowestHalfBand * levelScale / unitScale, paint.stroke.width / 2) * toGrid;
    if (!(halfWidth < 1e9 * kStrokeGrid)) {
        error = "the stroke is too wide for a level";
        return {};
    }
    size_t vertices = 0;
    for (const Ring& line : paint.lines) vertices += line.size() + 2;
    // A full turn takes pi / acos(1 - tolerance / r) points.
    double tolerance = kFlatTolerance / levelScale * kStrokeGrid;
    const double turnsAllowed = std::max(8.0, kStrokePointBudget / static_cast<double>(vertices));
    tolerance = std::max(tolerance, halfWidth * (1 - std::cos(kPi / turnsAllowed)));
    ClipperLib::ClipperOffset offset(std::max(paint.stroke.miterLimit, 2.0), tolerance);
    Paths corners;
    std::vector<GridSegment> segments;
    for (size_t i = 0; i < paint.lines.size(); ++i) {
        Path path = scaledPath(paint.lines[i], toGrid, paint.closed[i]);
        if (path.empty()) continue;
        addLineSegments(path, paint.closed[i], segments);
        const bool closed = paint.closed[i] && path.size() > 2;
        if (paint.stroke.join == LineJoin::Bevel && path.size() > 1)
            addBevelledLine(path, closed, paint.stroke.cap, halfWidth, offset, corners);
        else if (paint.stroke.join == LineJoin::Miter && path.size() > 1)
            addMiteredLine(path, closed, paint.stroke.cap, halfWidth, paint.stroke.miterLimit, offset, corners);
        else if (closed)
            offset.AddPath(path, joinOf(paint.stroke.join), ClipperLib::etClosedLine);
        else if (path.size() > 1 || paint.stroke.cap != LineCap::Butt)
            offset.AddPath(path, joinOf(paint.stroke.join), endOf(paint.stroke.cap));
    }
    // Joining the bands costs far more for each pair of segments side by
    // side than a fill's edges do: every band has two long sides, and the
    // pieces, ends and joins of each make polygons the union merges one by
    // one along all the bands beside them. A stroked zigzag of 8,800 tall
    // teeth took 2 s, where a filled one of 24,000 takes a tenth of that.
    // (Their crossings were counted with the drawing's, see outlineEdges.)
    mustNotLieSideBySide(segments.size(), mostSideBySide(segments), "stroked segments", kBandSweepCost);
    Paths band;
    offset.Execute(band, halfWidth);
    if (!corners.empty()) band = clipped(band, corners, ClipperLib::ctUnion, ClipperLib::pftNonZero);
    return toFileGrid(paint.linesLocal ? mappedOut(band, m, toGrid) : band);
}

struct Regions {
    const SvgDrawing& drawing;
    std::map<int, Paths> clips;
};

Paths paintedArea(Regions& r, const Paint& paint, std::string& error, bool& shownApart);

// A part's own clips were read before the region it belongs to, so the
// recursion ends.
const Paths& clipRegion(Regions& r, int index) {
    auto found = r.clips.find(index);
    if (found != r.clips.end()) return found->second;
    Paths region;
    for (const Paint& part : r.drawing.clips[static_cast<size_t>(index)].parts) {
        std::string error;
        bool shownApart = false;
        const Paths area = paintedArea(r, part, error, shownApart);
        region = clipped(region, area, part.hides ? ClipperLib::ctDifference : ClipperLib::ctUnion,
                         ClipperLib::pftNonZero);
    }
    return r.clips.emplace(index, std::move(region)).first->second;
}

// shownApart: whether the area is its fill's rings shown to lie apart,
// neither stroked nor clipped.
Paths paintedArea(Regions& r, const Paint& paint, std::string& error, bool& shownApart) {
    Paths area = filledArea(paint, shownApart);
    if (!paint.lines.empty()) {
        Paths band = strokeBand(paint, error);
        // A band alone is a union's result already, which crosses nowhere.
        area = clipped(area, band, ClipperLib::ctUnion, ClipperLib::pftNonZero,
                       area.empty() ? Crossings::Few : Crossings::Many);
        shownApart = false;
    }
    for (int index : paint.clips) {
        if (area.empty()) break;
        area = clipped(area, clipRegion(r, index), ClipperLib::ctIntersection, ClipperLib::pftNonZero,
                       Crossings::Bounded);
        shownApart = false;
    }
    return area;
}

// The edges of the clip regions that every clipped shape is joined with, in
// all. The regions are made here, once each; one that cannot be made is
// left to the shape that uses it, which then says why.
double clipEdgesInAll(Regions& r) {
    double edges = 0;
    for (const Paint& paint : r.drawing.paints) {
        try {
            for (int index : paint.clips)
                for (const Path& ring : clipRegion(r, index)) edges += static_cast<double>(ring.size());
        } catch (const ClipperLib::clipperException&) {
        } catch (const TooTangled&) {
        }
    }
    return edges;
}

bool fitsLevel(const Path& path) {
    for (const IntPoint& p : path)
        if (p.X < std::numeric_limits<std::int32_t>::min() || p.X > std::numeric_limits<std::int32_t>::max() ||
            p.Y < std::numeric_limits<std::int32_t>::min() || p.Y > std::numeric_limits<std::int32_t>::max())
            return false;
    return true;
}

Ring toRing(const Path& path) {
    Ring ring;
    ring.reserve(path.size());
    for (const IntPoint& p : path) ring.push_back(Point{static_cast<double>(p.X), static_cast<double>(p.Y)});
    return ring;
}

Path fromRing(const Ring& ring) {
    Path path;
    path.reserve(ring.size());
    for (const Point& p : ring) path.emplace_back(static_cast<cInt>(p.x), static_cast<cInt>(p.y));
    return path;
}

struct Box {
    cInt minX, minY, maxX, maxY;
    bool holds(const Box& b) const { return minX <= b.minX && minY <= b.minY && maxX >= b.maxX && maxY >= b.maxY; }
};

Box boxOf(const Path& path) {
    Box b{path[0].X, path[0].Y, path[0].X, path[0].Y};
    for (const IntPoint& p : path) {
        b.minX = std::min(b.minX, p.X);
        b.minY = std::min(b.minY, p.Y);
        b.maxX = std::max(b.maxX, p.X);
        b.maxY = std::max(b.maxY, p.Y);
    }
    return b;
}

// The turn from a through b to c, exactly: 1 left, -1 right, 0 straight on.
int orientation(const IntPoint& a, const IntPoint& b, const IntPoint& c) {
    const __int128 v = static_cast<__int128>(b.X - a.X) * (c.Y - a.Y) - static_cast<__int128>(b.Y - a.Y) * (c.X - a.X);
    return (v > 0) - (v < 0);
}

// The ring without the corners that lie on the line through their
// neighbours (spikes included), as a union's result has none.
Path withoutStraightCorners(const Path& ring) {
    auto straight = [](const IntPoint& a, const IntPoint& b, const IntPoint& c) { return orientation(a, b, c) == 0; };
    Path kept;
    kept.reserve(ring.size());
    for (const IntPoint& p : ring) {
        while (kept.size() >= 2 && straight(kept[kept.size() - 2], kept.back(), p)) kept.pop_back();
        kept.push_back(p);
    }
    // Where the ring closes: its last and first corners.
    std::size_t first = 0;
    for (bool changed = true; changed && kept.size() - first >= 3;) {
        changed = false;
        if (straight(kept[kept.size() - 2], kept.back(), kept[first])) {
            kept.pop_back();
            changed = true;
        } else if (straight(kept.back(), kept[first], kept[first + 1])) {
            ++first;
            changed = true;
        }
    }
    if (kept.size() - first < 3) return {};
    return Path(kept.begin() + static_cast<std::ptrdiff_t>(first), kept.end());
}

// Is p inside the ring? Exact, for a point on none of its edges: p lies left
// of the crossing at its height exactly when it lies left of the upward edge.
bool insideExactly(const IntPoint& p, const Path& ring) {
    bool inside = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const IntPoint a = ring[i], b = ring[j];
        if ((a.Y > p.Y) == (b.Y > p.Y)) continue;
        if (orientation(a, b, p) == (b.Y > a.Y ? 1 : -1)) inside = !inside;
    }
    return inside;
}

// The union of rings that neither touch nor cross needs no polygon
// clipping: each ring is a border of the filled area or lies wholly inside
// or outside it, as the rule counts the rings around it. Found here when the
// rings are shown to lie apart and their nesting is quickly known; the
// result is then the union's (outer rings turning one way, holes the other).
bool unionOfRingsApart(const Paths& paths, bool evenOdd, Paths& out) {
    // Beyond this many rings the nesting, found pair by pair, costs more
    // than the union.
    const std::size_t kMostRings = 1000;
    Paths rings;
    for (const Path& path : paths) {
        Path ring = withoutStraightCorners(path);
        if (!ring.empty()) rings.push_back(std::move(ring));
    }
    if (rings.size() > kMostRings) return false;
    std::vector<Ring> apart;
    apart.reserve(rings.size());
    for (const Path& ring : rings) apart.push_back(toRing(ring));
    if (!ringsLieApart(apart)) return false;
    // The rings around each ring: those whose box holds its box and whose
    // inside holds its first point. With rings apart they nest in a tree.
    struct Nest {
        Box box;
        double area;
        int turn;                   // +1 or -1
        std::size_t parent = SIZE_MAX;  // the smallest ring around it
        int around = 0;             // the rings around it
        int winding = 0;            // of its inside, counting itself
    };
    std::vector<Nest> nests(rings.size());
    for (std::size_t i = 0; i < rings.size(); ++i) {
        const double area = ClipperLib::Area(rings[i]);
        nests[i].box = boxOf(rings[i]);
        nests[i].area = std::fabs(area);
        nests[i].turn = area > 0 ? 1 : -1;
    }
    std::size_t points = 0;
    for (const Path& ring : rings) points += ring.size();
    std::size_t work = 0;  // corners passed by the inside tests: bounded like the union's
    for (std::size_t i = 0; i < rings.size(); ++i)
        for (std::size_t k = 0; k < rings.size(); ++k) {
            if (k == i || !nests[k].box.holds(nests[i].box) || nests[k].area <= nests[i].area) continue;
            work += rings[k].size();
            if (work > 8 * points) return false;
            if (!insideExactly(rings[i][0], rings[k])) continue;
            ++nests[i].around;
            if (nests[i].parent == SIZE_MAX || nests[k].area < nests[nests[i].parent].area) nests[i].parent = k;
        }
    // Parents before children: the fewest rings around first.
    std::vector<std::size_t> order(rings.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return nests[a].around < nests[b].around; });
    auto filled = [&](std::size_t i) {
        if (i == SIZE_MAX) return false;
        return evenOdd ? nests[i].around % 2 == 0 : nests[i].winding != 0;
    };
    for (std::size_t i : order) {
        const std::size_t parent = nests[i].parent;
        nests[i].winding = nests[i].turn + (parent == SIZE_MAX ? 0 : nests[parent].winding);
        if (filled(i) == filled(parent)) continue;  // the rule fills both sides alike
        if ((nests[i].turn > 0) != filled(i)) ClipperLib::ReversePath(rings[i]);
        out.push_back(std::move(rings[i]));
    }
    return true;
}

// Is the hole inside the outline? Decided at the hole's first corner off the
// outline's boundary; a hole lying all on it (which a union does not make)
// counts as inside.
bool holeInside(const Path& hole, const Path& outline) {
    for (const IntPoint& p : hole) {
        const int where = ClipperLib::PointInPolygon(p, outline);
        if (where != -1) return where == 1;
    }
    return true;
}

// The rings of a union's result (outer rings turning one way, holes the
// other) as outlines with holes. Clipper's own tree of outlines costs time
// quadratic in their number, so each hole is given to the smallest outline
// that holds it instead.
std::vector<Shape> shapesOf(const Paths& rings) {
    struct Outline {
        const Path* path;
        double area;
        Box box;
    };
    std::vector<Outline> outlines;
    std::vector<const Path*> holes;
    for (const Path& ring : rings) {
        if (ring.size() < 3) continue;
        const double area = ClipperLib::Area(ring);
        if (area > 0)
            outlines.push_back({&ring, area, boxOf(ring)});
        else if (area < 0)
            holes.push_back(&ring);
    }
    std::sort(outlines.begin(), outlines.end(), [](const Outline& a, const Outline& b) { return a.area < b.area; });
    std::vector<Shape> shapes(outlines.size());
    for (size_t i = 0; i < outlines.size(); ++i) shapes[i].outer = toRing(*outlines[i].path);
    for (const Path* hole : holes) {
        const Box box = boxOf(*hole);
        for (size_t i = 0; i < outlines.size(); ++i) {
            if (!outlines[i].box.holds(box) || !holeInside(*hole, *outlines[i].path)) continue;
            shapes[i].holes.push_back(toRing(*hole));
            break;
        }
    }
    return shapes;
}

// The union of the rings under the nonzero rule, as outlines with holes.
std::vector<Shape> unionOf(const Paths& paths, bool strictlySimple = false) {
    mustNotTangle(paths, {}, true);
    ClipperLib::Clipper c;
    c.StrictlySimple(strictlySimple);
    Paths rings;
    if (c.AddPaths(paths, ClipperLib::ptSubject, true))
        mustSucceed(c.Execute(ClipperLib::ctUnion, rings, ClipperLib::pftNonZero, ClipperLib::pftNonZero));
    return shapesOf(rings);
}

Paths pathsOf(const std::vector<Shape>& shapes) {
    Paths paths;
    for (const Shape& s : shapes) {
        paths.push_back(fromRing(s.outer));
        for (const Ring& h : s.holes) paths.push_back(fromRing(h));
    }
    return paths;
}

// Keeps the points of ring[from..to] (indices modulo size) that Douglas-
// Peucker needs for the tolerance; records the largest distance dropped.
void keepPoints(const Ring& ring, size_t from, size_t to, double tolerance, std::vector<char>& keep, double& worst) {
    const size_t n = ring.size();
    std::vector<std::pair<size_t, size_t>> todo{{from, to}};
    while (!todo.empty()) {
        auto [a, b] = todo.back();
        todo.pop_back();
        double far = -1;
        size_t farIndex = a;
        for (size_t i = (a + 1) % n; i != b; i = (i + 1) % n) {
            const double d = distanceToSegment(ring[i], ring[a], ring[b]);
            if (d > far) {
                far = d;
                farIndex = i;
            }
        }
        if (far < 0) continue;
        if (far > tolerance) {
            keep[farIndex] = 1;
            todo.push_back({a, farIndex});
            todo.push_back({farIndex, b});
        } else {
            worst = std::max(worst, far);
        }
    }
}

Ring simplified(const Ring& ring, double tolerance, double& worst) {
    const size_t n = ring.size();
    if (n <= 3) return ring;
    size_t opposite = 0;
    double far = -1;
    for (size_t i = 1; i < n; ++i) {
        const double d = std::hypot(ring[i].x - ring[0].x, ring[i].y - ring[0].y);
        if (d > far) {
            far = d;
            opposite = i;
        }
    }
    // Douglas-Peucker takes time quadratic in the points of a run in the
    // worst case (a saw), so runs are cut every kSimplifyRun points.
    std::vector<char> keep(n, 0);
    keep[0] = keep[opposite] = 1;
    for (size_t i = 0; i < n; i += kSimplifyRun) keep[i] = 1;
    double dropped = 0;
    for (size_t a = 0; a < n;) {
        size_t b = (a + 1) % n;
        while (!keep[b]) b = (b + 1) % n;
        keepPoints(ring, a, b, tolerance, keep, dropped);
        a = b == 0 ? n : b;
    }
    Ring out;
    for (size_t i = 0; i < n; ++i)
        if (keep[i]) out.push_back(ring[i]);
    if (out.size() < 3) {
        // The whole ring is thinner than the tolerance: it goes, which moves
        // the ground by its width.
        worst = std::max(worst, far);
        return {};
    }
    worst = std::max(worst, dropped);
    return out;
}

// Rounding a union's crossings to whole units can leave two edges crossing
// by a fraction of a unit; the nearest whole point of each such crossing is
// added to points.
void addCrossings(const Paths& rings, std::vector<IntPoint>& points) {
    struct Edge {
        IntPoint a, b;
        cInt minX, maxX;
    };
    std::vector<Edge> edges;
    for (const Path& ring : rings)
        for (size_t i = 0; i < ring.size(); ++i) {
            const IntPoint a = ring[i], b = ring[(i + 1) % ring.size()];
            edges.push_back({a, b, std::min(a.X, b.X), std::max(a.X, b.X)});
        }
    std::sort(edges.begin(), edges.end(), [](const Edge& e, const Edge& f) { return e.minX < f.minX; });
    for (size_t i = 0; i < edges.size(); ++i) {
        const Edge& e = edges[i];
        for (size_t j = i + 1; j < edges.size() && edges[j].minX <= e.maxX; ++j) {
            const Edge& f = edges[j];
            if (e.a == f.a || e.a == f.b || e.b == f.a || e.b == f.b) continue;
            const int o1 = orientation(e.a, e.b, f.a), o2 = orientation(e.a, e.b, f.b);
            const int o3 = orientation(f.a, f.b, e.a), o4 = orientation(f.a, f.b, e.b);
            if (o1 * o2 >= 0 || o3 * o4 >= 0) continue;  // no proper crossing (touches are found apart)
            const double d1 = static_cast<double>(e.b.X - e.a.X), d2 = static_cast<double>(e.b.Y - e.a.Y);
            const double g1 = static_cast<double>(f.b.X - f.a.X), g2 = static_cast<double>(f.b.Y - f.a.Y);
            const double t = ((f.a.X - e.a.X) * g2 - (f.a.Y - e.a.Y) * g1) / (d1 * g2 - d2 * g1);
            points.emplace_back(static_cast<cInt>(std::llround(e.a.X + t * d1)),
                                static_cast<cInt>(std::llround(e.a.Y + t * d2)));
        }
    }
}

// The points where rings of one shape touch: corners that two rings (or one
// ring twice) pass through, corners lying inside an edge of another ring or
// of their own, and crossings.
std::vector<IntPoint> touchPoints(const Paths& rings) {
    auto less = [](const IntPoint& a, const IntPoint& b) { return a.X < b.X || (a.X == b.X && a.Y < b.Y); };
    std::vector<IntPoint> corners;
    for (const Path& ring : rings) corners.insert(corners.end(), ring.begin(), ring.end());
    std::sort(corners.begin(), corners.end(), less);
    std::vector<IntPoint> touches;
    for (size_t i = 1; i < corners.size(); ++i)
        if (corners[i] == corners[i - 1]) touches.push_back(corners[i]);
    for (const Path& ring : rings) {
        for (size_t i = 0; i < ring.size(); ++i) {
            const IntPoint a = ring[i], b = ring[(i + 1) % ring.size()];
            const cInt x0 = std::min(a.X, b.X), x1 = std::max(a.X, b.X);
            const cInt y0 = std::min(a.Y, b.Y), y1 = std::max(a.Y, b.Y);
            for (auto it = std::lower_bound(corners.begin(), corners.end(), IntPoint(x0, y0), less);
                 it != corners.end() && it->X <= x1; ++it) {
                const IntPoint p = *it;
                if (p.Y < y0 || p.Y > y1 || p == a || p == b) continue;
                // Exact: file units fit 32 bits, so the products fit 64.
                if ((b.X - a.X) * (p.Y - a.Y) - (b.Y - a.Y) * (p.X - a.X) == 0) touches.push_back(p);
            }
        }
    }
    addCrossings(rings, touches);
    // Spikes: an edge folding back along the one before it.
    for (const Path& ring : rings)
        for (size_t i = 0; i < ring.size(); ++i) {
            const IntPoint a = ring[(i + ring.size() - 1) % ring.size()], b = ring[i], c = ring[(i + 1) % ring.size()];
            if (orientation(a, b, c) == 0 && (a.X - b.X) * (c.X - b.X) + (a.Y - b.Y) * (c.Y - b.Y) > 0)
                touches.push_back(b);
        }
    std::sort(touches.begin(), touches.end(), less);
    touches.erase(std::unique(touches.begin(), touches.end()), touches.end());
    return touches;
}

void appendTriangles(const FillOutcome& filled, std::vector<FileTriangle>& out) {
    for (const Triangle& t : filled.triangles) {
        auto i = [](double v) { return static_cast<std::int32_t>(v); };
        out.push_back({i(t.a.x), i(t.a.y), i(t.b.x), i(t.b.y), i(t.c.x), i(t.c.y)});
    }
}

// Fills one shape. The filler wants rings that touch nowhere, while a union
// can leave a hole touching its outline at a point, a corner touching an
// edge, or (rounding its crossings) two edges crossing by a fraction of a
// unit. Each such point gets a small diamond of ground (radius file units)
// unioned in, which parts the rings there; the ground grows by at most that
// radius at the touch, far below what a wheel can feel.
// How the last rounds of fillPieces take slivers away. Opening keeps the
// rest of the piece where it was drawn, but leaves it more corners than
// cleaning does, which moves the whole outline by up to a few units.
enum class SliverCleaning { Open, DropCorners };

// The rings opened by d file units: shrunk by d and grown back on the finer
// grid, which takes away every part thinner than 2d and keeps the others,
// convex corners included, to a fraction of a unit.
Paths opened(const Paths& rings, double d) {
    const cInt k = static_cast<cInt>(kStrokeGrid);
    Paths fine;
    fine.reserve(rings.size());
    for (const Path& ring : rings) {
        Path f;
        f.reserve(ring.size());
        for (const IntPoint& q : ring) f.emplace_back(q.X * k, q.Y * k);
        fine.push_back(std::move(f));
    }
    ClipperLib::ClipperOffset shrink, grow;
    shrink.AddPaths(fine, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    Paths eroded, regrown;
    shrink.Execute(eroded, -d * kStrokeGrid);
    grow.AddPaths(eroded, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    grow.Execute(regrown, d * kStrokeGrid);
    return toFileGrid(regrown);
}

std::string fillPieces(const Shape& shape, KnownRings known, std::vector<FileTriangle>& out, int radius,
                       int lastRadius, SliverCleaning cleaning) {
    const FillOutcome filled = fillShape(shape, known);
    if (filled.error.empty()) {
        appendTriangles(filled, out);
        return "";
    }
    Paths rings = pathsOf({shape});
    if (radius > lastRadius) return filled.error;
    const bool outerTurn = ClipperLib::Orientation(rings[0]);
    const bool clean = radius > kMaxTouchRadius;
    if (clean) {
        // Diamonds do not part slivers thinner than a unit that meet at a
        // sharp point: such a piece is opened, each round more boldly, or
        // else cleaned of corners closer than a few units to their
        // neighbours' line; either takes the slivers away. Its union is
        // then taken strictly simple.
        if (cleaning == SliverCleaning::Open)
            rings = opened(rings, 0.5 * (radius - kMaxTouchRadius));
        else
            ClipperLib::CleanPolygons(rings, 1.415 * (radius - kMaxTouchRadius));
    }
    const int reach = clean ? 2 : radius;
    for (const IntPoint& p : touchPoints(rings)) {
        Path diamond{{p.X - reach, p.Y}, {p.X, p.Y - reach}, {p.X + reach, p.Y}, {p.X, p.Y + reach}};
        if (ClipperLib::Orientation(diamond) != outerTurn) ClipperLib::ReversePath(diamond);
        rings.push_back(diamond);
    }
    for (const Shape& piece : unionOf(rings, clean)) {
        const std::string error = fillPieces(piece, KnownRings::Unchecked, out, radius + 1, lastRadius, cleaning);
        if (!error.empty()) return error;
    }
    return "";
}

// What the diamonds cannot part (a tangle of slivers from a thin stroke
// crossing itself many times) is cut in two across its longer side and each
// half filled on its own, down to this many cuts: the touches end up in
// smaller pieces, where fewer of them meet. Every failed attempt costs all
// the rounds of diamonds and cleaning, so a drawing gets a bounded number
// of cuts in all.
const int kMaxCuts = 10;
const int kCutBudget = 16;

std::string fillOrCut(const Shape& shape, KnownRings known, std::vector<FileTriangle>& out, int cuts, int& cutsLeft,
                      SliverCleaning cleaning) {
    std::vector<FileTriangle> filled;
    const std::string error = fillPieces(shape, known, filled, 1, kMaxTouchRadius + kMaxCleanRounds, cleaning);
    if (error.empty() || cuts >= kMaxCuts || cutsLeft <= 0) {
        out.insert(out.end(), filled.begin(), filled.end());
        return error;
    }
    const Paths rings = pathsOf({shape});
    const Box box = boxOf(rings[0]);
    const bool acrossX = box.maxX - box.minX >= box.maxY - box.minY;
    const cInt middle = acrossX ? (box.minX + box.maxX) / 2 : (box.minY + box.maxY) / 2;
    if (middle <= (acrossX ? box.minX : box.minY)) return error;
    --cutsLeft;
    for (int half = 0; half < 2; ++half) {
        const cInt from = half == 0 ? (acrossX ? box.minX : box.minY) - 1 : middle;
        const cInt to = half == 0 ? middle : (acrossX ? box.maxX : box.maxY) + 1;
        Path cut = acrossX ? Path{{from, box.minY - 1}, {to, box.minY - 1}, {to, box.maxY + 1}, {from, box.maxY + 1}}
                           : Path{{box.minX - 1, from}, {box.maxX + 1, from}, {box.maxX + 1, to}, {box.minX - 1, to}};
        for (const Shape& piece : unionOf(clipped(rings, {cut}, ClipperLib::ctIntersection, ClipperLib::pftNonZero))) {
            const std::string pieceError = fillOrCut(piece, KnownRings::Unchecked, out, cuts + 1, cutsLeft, cleaning);
            if (!pieceError.empty()) return pieceError;
        }
    }
    return "";
}

std::string numberText(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3g", v);
    return buffer;
}

std::string describeWorld(const Point& filePoint) {
    auto text = [](double v) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", v * levelScale);
        return std::string(buffer);
    };
    return "(" + text(filePoint.x) + ", " + text(filePoint.y) + ")";
}

std::string capacityMessage(std::size_t needed) {
    return "the drawing needs " + std::to_string(needed) + " triangles, more than the " +
           std::to_string(maxTriangles) + " the game uses";
}

struct Sweep {
    size_t points = 0;
    size_t widest = 0;  // the most edges crossing one sweep line (or a bound on it that passes)
};

Sweep sweepOf(const SvgDrawing& drawing) {
    std::vector<std::pair<double, double>> spans;  // of every edge in y
    auto add = [&spans](const Paint& paint, const std::vector<Ring>& rings, bool lines) {
        for (const Ring& ring : rings)
            for (size_t i = 0; i < ring.size(); ++i) {
                Point a = ring[i], b = ring[(i + 1) % ring.size()];
                if (lines && paint.linesLocal) {
                    a = apply(paint.lineSpace, a);
                    b = apply(paint.lineSpace, b);
                }
                spans.emplace_back(std::min(a.y, b.y), std::max(a.y, b.y));
            }
    };
    auto addPaint = [&add](const Paint& paint) {
        add(paint, paint.fill, false);
        add(paint, paint.lines, true);
    };
    for (const Paint& paint : drawing.paints) addPaint(paint);
    for (const Clip& clip : drawing.clips)
        for (const Paint& part : clip.parts) addPaint(part);
    Sweep sweep;
    sweep.points = spans.size();
    if (spans.empty() || sweep.points > kGroundPointBudget) return sweep;
    // No more edges than points lie side by side: few enough points pass
    // the sweep budget whatever their layout, and their edges need no sorting.
    if (static_cast<double>(sweep.points) * static_cast<double>(sweep.points) <= kSweepBudget) {
        sweep.widest = sweep.points;
        return sweep;
    }
    // An edge is crossed from its top (included) to its bottom (not), so
    // at equal heights the ends come before the starts.
    std::vector<std::pair<double, int>> events;
    events.reserve(2 * spans.size());
    for (const auto& [y0, y1] : spans) {
        if (!(y1 > y0)) continue;
        events.emplace_back(y0, 1);
        events.emplace_back(y1, -1);
    }
    std::sort(events.begin(), events.end());
    long crossing = 0;
    for (const auto& event : events) {
        crossing += event.second;
        sweep.widest = std::max(sweep.widest, static_cast<size_t>(std::max(0L, crossing)));
    }
    return sweep;
}

// A point of the world on the bands' finer grid, kept within Clipper's
// range (a point beyond it is refused later, by the union or the level's
// range).
struct FineGrid {
    double perWorldUnit = kStrokeGrid / levelScale;
    std::int64_t operator()(double world) const {
        const double limit = 2e18;
        return static_cast<std::int64_t>(std::llround(std::clamp(world * perWorldUnit, -limit, limit)));
    }
};

// The outline of a stroked line as Clipper offsets it: each segment moved
// out to both sides by the half width, the moved segments joined at every
// corner, straight across on the outer side and through the corner itself on
// the inner side, and the ends closed. Its edges are numbered along the line
// (segment i at 2i + 1, the joins at corner j at 2j), so that the crossings
// at one corner, which every turn makes, are told from those where the band
// folds over itself.
void addStrokeOutline(const Ring& line, bool closed, double halfWidth, std::uint32_t id, const FineGrid& grid,
                      std::vector<GridSegment>& edges) {
    Ring points;
    for (const Point& p : line)
        if (points.empty() || grid(p.x) != grid(points.back().x) || grid(p.y) != grid(points.back().y)) points.push_back(p);
    while (closed && points.size() > 1 && grid(points.front().x) == grid(points.back().x) &&
           grid(points.front().y) == grid(points.back().y))
        points.pop_back();
    const size_t n = points.size();
    if (n < 2) return;
    closed = closed && n > 2;
    const size_t segments = closed ? n : n - 1;
    const std::int64_t period = closed ? static_cast<std::int64_t>(2 * n) : 0;
    std::vector<Point> normals(segments);  // to the left, half the width long
    for (size_t i = 0; i < segments; ++i) {
        const Point a = points[i], b = points[(i + 1) % n];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        normals[i] = {-(b.y - a.y) / length * halfWidth, (b.x - a.x) / length * halfWidth};
    }
    auto add = [&](Point a, Point b, size_t place) {
        edges.push_back({grid(a.x), grid(a.y), grid(b.x), grid(b.y), id, static_cast<std::int64_t>(place), period});
    };
    auto moved = [](Point p, Point normal, double side) { return Point{p.x + side * normal.x, p.y + side * normal.y}; };
    for (double side : {1.0, -1.0}) {
        for (size_t i = 0; i < segments; ++i)
            add(moved(points[i], normals[i], side), moved(points[(i + 1) % n], normals[i], side), 2 * i + 1);
        for (size_t j = closed ? 0 : 1; j < (closed ? n : n - 1); ++j) {
            const Point before = normals[(j + segments - 1) % segments], after = normals[j];
            const bool turnsLeft = before.x * after.y - before.y * after.x > 0;
            const Point from = moved(points[j], before, side), to = moved(points[j], after, side);
            if (turnsLeft == (side > 0)) {  // the inner side
                add(from, points[j], 2 * j);
                add(points[j], to, 2 * j);
            } else {
                add(from, to, 2 * j);
            }
        }
    }
    if (!closed) {
        add(moved(points[0], normals[0], 1), moved(points[0], normals[0], -1), 0);
        add(moved(points[n - 1], normals[n - 2], 1), moved(points[n - 1], normals[n - 2], -1), 2 * (n - 1));
    }
}

// Every edge the drawing's unions will be given, in world coordinates on the
// bands' finer grid: the rings of every fill and the outline of every stroke
// (a stroke in its own user space is taken mapped out, as wide as the
// transform's mean scale).
std::vector<GridSegment> outlineEdges(const SvgDrawing& drawing) {
    const FineGrid grid;
    std::vector<GridSegment> edges;
    std::uint32_t lines = 0;
    auto addPaint = [&](const Paint& paint) {
        for (const Ring& ring : paint.fill)
            for (size_t i = 0; i < ring.size(); ++i) {
                const Point a = ring[i], b = ring[(i + 1) % ring.size()];
                edges.push_back({grid(a.x), grid(a.y), grid(b.x), grid(b.y)});
            }
        const Affine& m = paint.lineSpace;
        const double unitScale = paint.linesLocal ? std::sqrt(std::fabs(m.a * m.d - m.b * m.c)) : 1;
        const double halfWidth = std::max(kNarrowestHalfBand * levelScale, paint.stroke.width / 2 * unitScale);
        for (size_t i = 0; i < paint.lines.size(); ++i) {
            Ring line = paint.lines[i];
            if (paint.linesLocal)
                for (Point& p : line) p = apply(m, p);
            addStrokeOutline(line, paint.closed[i], halfWidth, ++lines, grid, edges);
        }
    };
    for (const Paint& paint : drawing.paints) addPaint(paint);
    for (const Clip& clip : drawing.clips)
        for (const Paint& part : clip.parts) addPaint(part);
    return edges;
}

std::string clipperFailure(const ClipperLib::clipperException& e) {
    return std::string("its outlines reach beyond what Clipper can join (") + e.what() + ")";
}

const std::string& simplifyAdvice() {
    static const std::string advice = " (the game's " + std::to_string(maxTriangles) +
                                      " triangles hold far fewer); simplify it in the drawing program";
    return advice;
}

// subject: "its outlines" for one element's, "the drawing's outlines" for
// the ground of them all.
std::string tangleRefusal(const std::string& subject, const TooTangled& e) {
    return subject + " " + e.predicate + ", more than the level tool joins in reasonable time" + simplifyAdvice();
}

}  // namespace

Ground groundOf(const SvgDrawing& drawing, const std::string& fileName) {
    Ground ground;
    const Sweep sweep = sweepOf(drawing);
    const std::string& advice = simplifyAdvice();
    if (sweep.points > kGroundPointBudget) {
        ground.errors.push_back({fileName, "the drawing's outlines have " + std::to_string(sweep.points) +
                                               " points, more than the " + std::to_string(kGroundPointBudget) +
                                               " the level tool builds ground from" + advice});
        return ground;
    }
    if (static_cast<double>(sweep.points) * static_cast<double>(sweep.widest) > kSweepBudget) {
        ground.errors.push_back({fileName, "the drawing's outlines have " + std::to_string(sweep.points) +
                                               " points with up to " + std::to_string(sweep.widest) +
                                               " edges side by side, more than the level tool joins in reasonable "
                                               "time" + advice});
        return ground;
    }
    try {
        // The joins at one corner of a stroke (and the moved segments on
        // either side of it) cross there, as every turn makes them.
        mustNotCrossTooOften(outlineEdges(drawing), 2);
    } catch (const TooTangled& e) {
        ground.errors.push_back({fileName, tangleRefusal("the drawing's outlines", e)});
        return ground;
    }
    Regions regions{drawing, {}};
    if (clipEdgesInAll(regions) > kMostClipEdges) {
        ground.errors.push_back({fileName, "the drawing's clip paths have more than " +
                                               std::to_string(static_cast<long>(kMostClipEdges)) +
                                               " edges in all its uses (each use joins all of a clip's edges again), "
                                               "more than the level tool joins in reasonable time" + advice});
        return ground;
    }
    Paths all;
    std::size_t paintsWithGround = 0;
    bool shownApart = false;
    for (const Paint& paint : drawing.paints) {
        std::string error;
        bool areaShownApart = false;
        Paths area;
        try {
            area = paintedArea(regions, paint, error, areaShownApart);
        } catch (const ClipperLib::clipperException& e) {
            error = clipperFailure(e);
        } catch (const TooTangled& e) {
            error = tangleRefusal("its outlines", e);
        }
        if (!error.empty()) {
            ground.errors.push_back({paint.origin, error});
            continue;
        }
        if (!area.empty()) {
            ++paintsWithGround;
            shownApart = areaShownApart;
        }
        for (Path& path : area) {
            if (!fitsLevel(path)) {
                ground.errors.push_back({paint.origin, "its ground reaches beyond the 32-bit range of the level file"});
                break;
            }
            all.push_back(std::move(path));
        }
    }
    // A paint's area is already the result of a union: the ground of a
    // single paint needs no second one.
    if (ground.errors.empty()) {
        try {
            ground.shapes = paintsWithGround == 1 ? shapesOf(all) : unionOf(all);
        } catch (const TooTangled& e) {
            ground.errors.push_back({fileName, tangleRefusal("the drawing's outlines", e)});
        }
    }
    ground.ringsShownApart = paintsWithGround == 1 && shownApart;
    (void)fileName;
    return ground;
}

std::size_t trianglesNeeded(const std::vector<Shape>& shapes) {
    std::size_t needed = 0;
    for (const Shape& s : shapes) {
        needed += s.outer.size() - 2;
        for (const Ring& h : s.holes) needed += h.size() + 2;
    }
    return needed;
}

double simplifyGround(std::vector<Shape>& shapes, std::size_t budget, double maxDeviation) {
    const std::vector<Shape> original = shapes;
    double worst = 0;
    for (double tolerance = std::min(maxDeviation, 0.5); trianglesNeeded(shapes) > budget;) {
        worst = 0;
        std::vector<Shape> reduced;
        for (const Shape& s : original) {
            Shape r;
            r.outer = simplified(s.outer, tolerance, worst);
            if (r.outer.empty()) continue;
            for (const Ring& h : s.holes) {
                Ring hole = simplified(h, tolerance, worst);
                if (!hole.empty()) r.holes.push_back(std::move(hole));
            }
            reduced.push_back(std::move(r));
        }
        // Simplified outlines may cross each other; the union sorts them out.
        // Where the tolerance took no point away there is nothing to sort.
        auto points = [](const std::vector<Shape>& all) {
            size_t n = 0;
            for (const Shape& sh : all) {
                n += sh.outer.size();
                for (const Ring& h : sh.holes) n += h.size();
            }
            return n;
        };
        shapes = points(reduced) == points(original) ? original : unionOf(pathsOf(reduced));
        if (tolerance >= maxDeviation) break;
        tolerance = std::min(maxDeviation, tolerance * 2);
    }
    return worst;
}

namespace {

CompiledLevel compileReadSvg(const std::string& svgText, const std::string& fileName, const SvgBuildOptions& options) {
    CompiledLevel level;
    const SvgDrawing drawing = readSvg(svgText, fileName, options.scale);
    if (!drawing.errors.empty()) {
        level.errors = drawing.errors;
        return level;
    }
    level.goal = assembleGoal(drawing.goalMarks, level.errors);
    if (!level.errors.empty()) return level;
    Ground ground = groundOf(drawing, fileName);
    if (!ground.errors.empty()) {
        level.errors = ground.errors;
        return level;
    }
    std::size_t needed = trianglesNeeded(ground.shapes);
    const std::size_t budget = static_cast<std::size_t>(maxTriangles);
    if (needed > budget && options.simplify > 0) {
        const double deviation = simplifyGround(ground.shapes, budget, options.simplify / levelScale);
        ground.ringsShownApart = false;  // the simplified rings are others
        const std::size_t before = needed;
        needed = trianglesNeeded(ground.shapes);
        if (needed <= budget) {
            level.notes.push_back("simplified from " + std::to_string(before) + " to " + std::to_string(needed) +
                                  " triangles; outlines moved by at most " + numberText(deviation * levelScale) +
                                  " world units");
        } else {
            level.errors.push_back({fileName, capacityMessage(needed) + " even simplified by " +
                                                  numberText(options.simplify) +
                                                  " world units; try a larger --simplify TOLERANCE"});
            return level;
        }
    } else if (needed > budget) {
        level.errors.push_back({fileName, capacityMessage(needed) +
                                              "; build with --simplify TOLERANCE (in world units) to simplify "
                                              "its outlines until it fits"});
        return level;
    }
    const KnownRings known = ground.ringsShownApart ? KnownRings::LieApart : KnownRings::Unchecked;
    auto fillAll = [&](SliverCleaning cleaning) {
        level.triangles.clear();
        level.errors.clear();
        int cutsLeft = kCutBudget;
        for (const Shape& shape : ground.shapes) {
            const std::string error = fillOrCut(shape, known, level.triangles, 0, cutsLeft, cleaning);
            if (!error.empty())
                level.errors.push_back({fileName + ": ground near " + describeWorld(shape.outer[0]), error});
        }
        if (level.errors.empty() && level.triangles.size() > budget)
            level.errors.push_back({fileName, capacityMessage(level.triangles.size())});
    };
    fillAll(SliverCleaning::Open);
    // A drawing whose opened slivers leave it too many triangles (or that
    // opening does not part) may still fill with them cleaned away.
    if (!level.errors.empty()) fillAll(SliverCleaning::DropCorners);
    return level;
}

}  // namespace

CompiledLevel compileSvg(const std::string& svgText, const std::string& fileName, const SvgBuildOptions& options) {
    try {
        return compileReadSvg(svgText, fileName, options);
    } catch (const ClipperLib::clipperException& e) {
        CompiledLevel level;
        level.errors.push_back({fileName, clipperFailure(e)});
        return level;
    } catch (const TooTangled& e) {
        CompiledLevel level;
        level.errors.push_back({fileName, tangleRefusal("the drawing's outlines", e)});
        return level;
    }
}

}  // namespace leveltool
