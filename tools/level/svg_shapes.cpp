// Shapes: rect, circle, ellipse, line, polyline and polygon restated as path
// data, paths flattened, and each shape's fill and stroke handed on as a paint
// (or as the box of a finish or gate).

#include "tools/level/svg_walk.h"

#include <tinyxml2.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "level/level_format.h"
#include "tools/level/level_file.h"
#include "tools/level/svg_path.h"
#include "tools/level/svg_style.h"
#include "tools/level/svg_syntax.h"

namespace leveltool::svgwalk {

namespace {

void appendNumber(std::string& out, double v) {
    // The shortest form of a double takes at most 24 characters, so this buffer always suffices
    // and the result needs no error check.
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);  // shortest text that reads back exactly
    out.append(buf, res.ptr);
    // The space keeps this number apart from whatever is appended next; "10" and "5" would
    // otherwise be read back as 105.
    out += ' ';
}

}  // namespace

double percentBase(const Context& c, Axis axis) {
    if (axis == Axis::X) return c.viewportWidth;
    if (axis == Axis::Y) return c.viewportHeight;
    // A length tied to neither axis takes the root mean square of the two sides: a viewport of 300
    // by 400 gives about 353.6.
    return std::sqrt((c.viewportWidth * c.viewportWidth + c.viewportHeight * c.viewportHeight) / 2);
}

// A missing attribute is no error and yields the fallback; false means that its text could not be
// parsed. Callers chain these calls with ||, so the first bad attribute is the one reported and
// the values after it stay unset.
bool lengthAttr(const XMLElement* e, const Context& c, const char* name, Axis axis, double fallback, double& out,
                std::string& error) {
    const char* text = e->Attribute(name);
    if (!text) {
        out = fallback;
        return true;
    }
    std::string why;
    if (parseLength(text, out, why, percentBase(c, axis))) return true;
    error = std::string("attribute '") + name + "': " + why;
    return false;
}

namespace {

// Rewrites the coordinate list as path data: for a polygon, "0 0 10 0 10 5" becomes "M 0 0 L 10 0
// L 10 5 Z". A missing or empty attribute gives an empty path without an error, which draws
// nothing.
Outline pointsOutline(const XMLElement* e, bool closed) {
    const char* text = e->Attribute("points");
    std::string t = text ? text : "";
    Scanner s = scannerOf(t);
    std::vector<double> v;
    double x = 0;
    while (readNumber(s, x)) v.push_back(x);
    // The reading loop ends both at the end of the text and at something that is no number; only
    // text left over tells the two apart.
    if (!atEnd(s)) return Outline{"", "malformed number in 'points' near '" + excerpt(std::string(s.pos, s.end)) + "'"};
    if (v.size() % 2 != 0) return Outline{"", "odd number of coordinates in 'points'"};
    Outline out;
    for (size_t i = 0; i < v.size(); i += 2) {
        out.d += i == 0 ? "M " : "L ";
        appendNumber(out.d, v[i]);
        appendNumber(out.d, v[i + 1]);
    }
    // No Z is added to an empty list, because readPathData refuses data that does not begin with a
    // moveto.
    if (closed && !out.d.empty()) out.d += "Z";
    return out;
}

// Rounded corners are drawn as quarter ellipses.
Outline rectOutline(const XMLElement* e, const Context& c) {
    Outline out;
    double x, y, w, h, rx, ry;
    if (!lengthAttr(e, c, "x", Axis::X, 0, x, out.error) || !lengthAttr(e, c, "y", Axis::Y, 0, y, out.error) ||
        !lengthAttr(e, c, "width", Axis::X, 0, w, out.error) || !lengthAttr(e, c, "height", Axis::Y, 0, h, out.error) ||
        !lengthAttr(e, c, "rx", Axis::X, -1, rx, out.error) || !lengthAttr(e, c, "ry", Axis::Y, -1, ry, out.error))
        return out;
    // Written as a negated test so that a NaN size ends here too.
    if (!(w > 0 && h > 0)) return out;  // draws nothing
    // The fallback of -1 stands for a missing radius, which takes the other one; with both missing
    // they stay negative and are clamped to 0 below, giving square corners. For a width of 10, a
    // height of 40 and only rx=8, both become 8, then rx is cut to 5 while ry stays 8.
    if (rx < 0) rx = ry;
    if (ry < 0) ry = rx;
    rx = std::min(std::max(rx, 0.0), w / 2);
    ry = std::min(std::max(ry, 0.0), h / 2);
    auto add = [&](const char* cmd, std::initializer_list<double> nums) {
        out.d += cmd;
        out.d += ' ';
        for (double n : nums) appendNumber(out.d, n);
    };
    // The outline starts after the top left corner and runs along the top, down the right side and
    // back round. All commands are absolute. In each A the numbers after the radii are rotation 0,
    // large-arc 0 (a quarter turn is the short way) and sweep 1, which matches this direction of
    // travel.
    add("M", {x + rx, y});
    add("H", {x + w - rx});
    if (rx > 0 && ry > 0) add("A", {rx, ry, 0, 0, 1, x + w, y + ry});
    add("V", {y + h - ry});
    if (rx > 0 && ry > 0) add("A", {rx, ry, 0, 0, 1, x + w - rx, y + h});
    add("H", {x + rx});
    if (rx > 0 && ry > 0) add("A", {rx, ry, 0, 0, 1, x, y + h - ry});
    add("V", {y + ry});
    if (rx > 0 && ry > 0) add("A", {rx, ry, 0, 0, 1, x + rx, y});
    add("Z", {});
    return out;
}

Outline ellipseOutline(const XMLElement* e, const Context& c, bool circle) {
    Outline out;
    double cx, cy, rx, ry;
    if (!lengthAttr(e, c, "cx", Axis::X, 0, cx, out.error) || !lengthAttr(e, c, "cy", Axis::Y, 0, cy, out.error))
        return out;
    if (circle) {
        // A circle without r gets radius 0 and so draws nothing.
        if (!lengthAttr(e, c, "r", Axis::Both, 0, rx, out.error)) return out;
        ry = rx;
    } else if (!lengthAttr(e, c, "rx", Axis::X, -1, rx, out.error) || !lengthAttr(e, c, "ry", Axis::Y, -1, ry, out.error)) {
        return out;
    }
    if (rx < 0) rx = ry;  // SVG 2: a missing radius takes the other
    if (ry < 0) ry = rx;
    // With both radii missing they are still -1 here, so such an ellipse ends as an empty outline,
    // not as an error.
    if (!(rx > 0 && ry > 0)) return out;  // draws nothing
    // Two half turns are needed, since arcTo draws nothing when an arc ends where it starts. A
    // circle at (10, 10) with r=5 becomes "M 15 10 A 5 5 0 1 1 5 10 A 5 5 0 1 1 15 10 Z".
    out.d = "M ";
    for (double v : {cx + rx, cy}) appendNumber(out.d, v);
    out.d += "A ";
    for (double v : {rx, ry, 0.0, 1.0, 1.0, cx - rx, cy}) appendNumber(out.d, v);
    out.d += "A ";
    for (double v : {rx, ry, 0.0, 1.0, 1.0, cx + rx, cy}) appendNumber(out.d, v);
    out.d += "Z";
    return out;
}

Outline lineOutline(const XMLElement* e, const Context& c) {
    Outline out;
    double v[4];
    if (!lengthAttr(e, c, "x1", Axis::X, 0, v[0], out.error) || !lengthAttr(e, c, "y1", Axis::Y, 0, v[1], out.error) ||
        !lengthAttr(e, c, "x2", Axis::X, 0, v[2], out.error) || !lengthAttr(e, c, "y2", Axis::Y, 0, v[3], out.error))
        return out;
    out.d = "M ";
    appendNumber(out.d, v[0]);
    appendNumber(out.d, v[1]);
    out.d += "L ";
    appendNumber(out.d, v[2]);
    appendNumber(out.d, v[3]);
    return out;
}

}  // namespace

// Keep this list in step with outlineOf, which has no error for an unknown kind and reads it as a
// polyline.
bool isShapeKind(const std::string& kind) {
    return kind == "path" || kind == "polygon" || kind == "polyline" || kind == "rect" || kind == "circle" ||
           kind == "ellipse" || kind == "line";
}

Outline outlineOf(const XMLElement* e, const std::string& kind, const Context& c) {
    if (kind == "path") {
        const char* d = e->Attribute("d");
        return Outline{d ? d : "", ""};
    }
    if (kind == "rect") return rectOutline(e, c);
    if (kind == "circle" || kind == "ellipse") return ellipseOutline(e, c, kind == "circle");
    if (kind == "line") return lineOutline(e, c);
    return pointsOutline(e, kind == "polygon");
}

namespace {

// Subpaths of fewer than three distinct points enclose nothing.
std::vector<Ring> fillableRings(const std::vector<Ring>& subpaths) {
    std::vector<Ring> out;
    for (const Ring& ring : subpaths) {
        // Cleaned as a closed ring whether or not the path ended in Z, because a fill joins the
        // last point to the first anyway.
        Ring clean = withoutRepeats(ring);
        if (distinctPoints(clean) >= 3) out.push_back(std::move(clean));
    }
    return out;
}

}  // namespace

// 0 for the finish, n for gate n, -1 for any other element: by its id or its
// Inkscape label.
long goalMarkOf(const XMLElement* e) {
    // The label is also tried when there is an id that names no goal.
    for (const char* attribute : {"id", "inkscape:label"}) {
        const char* text = e->Attribute(attribute);
        if (!text) continue;
        const std::string name = text;
        if (name == "finish") return 0;
        // Accepts gate1 to gate9999. Four digits at most keep stol from overflowing, and barring a
        // leading zero rules out gate0, whose number would be taken for the finish, as well as
        // second spellings such as gate01.
        if (name.size() > 4 && name.size() <= 8 && name.compare(0, 4, "gate") == 0 && name[4] != '0' &&
            name.find_first_not_of("0123456789", 4) == std::string::npos)
            return std::stol(name.substr(4));
    }
    return -1;
}

namespace {

// A shape inside a finish or gate widens its box and paints nothing.
void readGoalShape(Walk& w, const XMLElement* e, const std::string& kind, const std::string& name, const Context& c) {
    const Outline outline = outlineOf(e, kind, c);
    if (!outline.error.empty()) {
        report(w, e, name, outline.error);
        return;
    }
    const PathOutlines read = readPathData(outline.d, c.toWorld, w.budget, PathVertices::Unmarked);
    if (!read.error.empty()) {
        report(w, e, name, read.error);
        // Malformed data costs only this shape; a spent point budget, which the shapes of the walk
        // share, also sets the stop flag.
        w.stopped = read.budgetExhausted;
        return;
    }
    GoalElement& goal = w.goals[static_cast<std::size_t>(c.goalIndex)];
    // The flattened points are measured, not the control points, which may lie far outside the
    // curve. Fill and stroke styles play no part, so an unpainted shape widens the box as well.
    for (const Ring& ring : read.subpaths)
        for (Point p : ring) {
            goal.minX = std::min(goal.minX, p.x);
            goal.maxX = std::max(goal.maxX, p.x);
            goal.minY = std::min(goal.minY, p.y);
            goal.maxY = std::max(goal.maxY, p.y);
        }
}

}  // namespace

void readShape(Walk& w, const XMLElement* e, const std::string& kind, const std::string& name, const Context& c) {
    if (c.goalIndex >= 0) {
        readGoalShape(w, e, kind, name, c);
        return;
    }
    // In a clip path only the geometry counts: the shape is filled whatever its style says, and
    // stroke and markers are ignored.
    const bool filled = c.inClip || (c.style.fill && kind != "line");
    // The square root of the area factor: scaling by 2 and 8 gives 4. It is 0 for a transform that
    // flattens the plane, which rules out a stroke and so keeps such a matrix from being inverted
    // below.
    const double scale = std::sqrt(std::fabs(c.toWorld.a * c.toWorld.d - c.toWorld.b * c.toWorld.c));
    const bool stroked = !c.inClip && c.style.stroke && c.style.strokeWidth > 0 && scale > 0;
    // SVG puts no markers on rect, circle and ellipse, though their outlines pass through the same
    // path reader.
    const bool marked = !c.inClip && kind != "rect" && kind != "circle" && kind != "ellipse" &&
                        !(c.style.markerStart.empty() && c.style.markerMid.empty() && c.style.markerEnd.empty());
    if (!filled && !stroked && !marked) return;
    Outline outline = outlineOf(e, kind, c);
    if (!outline.error.empty()) {
        report(w, e, name, outline.error);
        return;
    }
    PathOutlines read =
        readPathData(outline.d, c.toWorld, w.budget, marked ? PathVertices::Marked : PathVertices::Unmarked);
    if (!read.error.empty()) {
        report(w, e, name, read.error);
        w.stopped = read.budgetExhausted;
        return;
    }
    if (read.subpaths.size() > kMaxSubpaths) {
        report(w, e, name, "more than " + std::to_string(kMaxSubpaths) + " subpaths");
        return;
    }
    if (marked) drawMarkers(w, read, c);
    // A shape with markers alone needed its outline only for the vertices.
    if (!filled && !stroked) return;
    Paint paint;
    paint.origin = w.fileName + ": " + name;
    paint.clips = c.clips;
    paint.evenOdd = c.inClip ? c.style.clipEvenOdd : c.style.evenOdd;
    if (filled) paint.fill = fillableRings(read.subpaths);
    if (stroked) {
        const Affine& m = c.toWorld;
        // The tolerance is relative to the transform's own stretch, so that the test works alike
        // for tiny and huge scales.
        const double tiny = 1e-9 * stretch(m);
        // Rotations, uniform scales and mirrors keep a band a band of the scaled width.
        const bool conformal = (std::fabs(m.a - m.d) <= tiny && std::fabs(m.b + m.c) <= tiny) ||
                               (std::fabs(m.a + m.d) <= tiny && std::fabs(m.b - m.c) <= tiny);
        // Flattening was done in world units. Under an uneven scale or skew the points go back to
        // user space, where the band has one width all along.
        const Affine back = inverse(m);
        paint.linesLocal = !conformal;
        paint.lineSpace = m;
        // With a uniform scale of 3 a width of 2 is stored as 6 for lines in world units; with
        // scales of 4 and 1 it stays 2, and lineSpace carries the transform.
        paint.stroke = Stroke{c.style.strokeWidth * (conformal ? scale : 1), c.style.join, c.style.cap,
                              c.style.miterLimit};
        for (size_t i = 0; i < read.subpaths.size(); ++i) {
            Ring line = withoutRepeats(read.subpaths[i], read.closed[i]);
            if (!conformal)
                for (Point& p : line) p = apply(back, p);
            // A line whose points all coincide is dropped before either push, which keeps lines
            // and closed matched index by index.
            if (line.size() < 2) continue;
            paint.lines.push_back(std::move(line));
            paint.closed.push_back(read.closed[i]);
        }
    }
    if (paint.fill.empty() && paint.lines.empty()) return;
    // Only a mask read by luminance cares about colour; in an alpha mask black paint counts like
    // any other.
    if (c.inMask && !c.maskByAlpha) {
        // Black paint in a mask hides what the paint before it let through.
        const bool fillHides = !c.style.fillLuminous, strokeHides = !c.style.strokeLuminous;
        // One paint holds a single hides flag, so a white fill with a black stroke is split in
        // two. The fill is pushed first because the stroke lies over it.
        if (!paint.fill.empty() && !paint.lines.empty() && fillHides != strokeHides) {
            Paint stroke = paint;
            stroke.fill.clear();
            stroke.hides = strokeHides;
            paint.lines.clear();
            paint.closed.clear();
            paint.hides = fillHides;
            c.sink->push_back(std::move(paint));
            c.sink->push_back(std::move(stroke));
            return;
        }
        // If both parts are present here their flags agree, so the fill's serves for both.
        paint.hides = paint.fill.empty() ? strokeHides : fillHides;
    }
    c.sink->push_back(std::move(paint));
}

}  // namespace leveltool::svgwalk
