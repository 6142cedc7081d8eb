// Markers: marker-start, marker-mid and marker-end painted at the vertices of
// a shape, turned with its tangents and scaled by its stroke.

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

Affine translation(Point p) { return Affine{1, 0, 0, 1, p.x, p.y}; }

// One marker at a vertex (in the shape's user space), turned by angle
// (radians) unless the marker gives its own orient.
void placeMarker(Walk& w, const XMLElement* marker, Point at, double angle, bool start, const Context& c) {
    std::string error;
    double width, height, refX, refY;
    // Missing attributes fall back to a 3 by 3 marker with its reference point at 0, 0. A length
    // that cannot be read, or a size that is not above zero (NaN included), leaves this marker
    // undrawn.
    if (!lengthAttr(marker, c, "markerWidth", Axis::X, 3, width, error) ||
        !lengthAttr(marker, c, "markerHeight", Axis::Y, 3, height, error) ||
        !lengthAttr(marker, c, "refX", Axis::X, 0, refX, error) || !lengthAttr(marker, c, "refY", Axis::Y, 0, refY, error) ||
        !(width > 0 && height > 0))
        return;
    // The vertex's angle survives only for auto and auto-start-reverse, the latter adding half a
    // turn at the first vertex alone. A missing orient means 0, and a number in degrees replaces
    // the angle.
    const char* orient = marker->Attribute("orient");
    if (!orient) {
        angle = 0;
    } else if (std::strcmp(orient, "auto-start-reverse") == 0) {
        if (start) angle += kPi;
    } else if (std::strcmp(orient, "auto") != 0) {
        std::string text = orient;
        Scanner sc = scannerOf(text);
        double degrees = 0;
        angle = readNumber(sc, degrees) ? degrees * kPi / 180 : 0;
    }
    const char* units = marker->Attribute("markerUnits");
    // By default the marker grows with the stroke: a markerWidth of 3 on a stroke of width 2 spans
    // 6 user units.
    const double scale = units && std::strcmp(units, "userSpaceOnUse") == 0 ? 1 : c.style.strokeWidth;
    ViewBox box;
    const char* vb = marker->Attribute("viewBox");
    const bool hasBox = vb && parseViewBox(vb, box);
    const Affine content =
        hasBox ? viewBoxTransform(box, 0, 0, width, height, marker->Attribute("preserveAspectRatio")) : Affine{};
    // The last transform composed acts first: a point is moved by the reference point, scaled,
    // turned, then carried to the vertex. With reference (3, 0), scale 2, a quarter turn and
    // vertex (10, 10), (5, 0) goes to (2, 0), (4, 0), (0, 4) and (10, 14).
    Affine place = compose(c.toWorld, translation(at));
    place = compose(place, Affine{std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), 0, 0});
    place = compose(place, Affine{scale, 0, 0, scale, 0, 0});
    // refX and refY are in the content's coordinates, so they pass through the viewBox mapping
    // before being subtracted.
    const Point ref = apply(content, Point{refX, refY});
    place = compose(place, translation(Point{-ref.x, -ref.y}));
    const Declarations d = declaredProperties(w, marker, "marker");
    Context inner = c;
    inner.toWorld = place;
    const std::string* overflow = property(d, "overflow");
    // This must precede the switch to content coordinates below, because width and height measure
    // the marker's viewport and not its viewBox.
    if (!(overflow && (*overflow == "visible" || *overflow == "auto"))) clipToRectangle(w, inner, 0, 0, width, height);
    inner.toWorld = compose(place, content);
    inner.viewportWidth = hasBox ? box.width : width;
    inner.viewportHeight = hasBox ? box.height : height;
    // Content inherits from the marker's own ancestors, not from the shape that carries it.
    inner.style = styleOfAncestors(w, marker);
    inner.depth = c.depth + 1;
    // While its content is visited the marker stays on this stack, where markerNamed looks, so a
    // marker that refers to itself does not recurse.
    w.marking.push_back(marker);
    visitChildren(w, marker, inner);
    w.marking.pop_back();
}

}  // namespace

// Markers are drawn at the vertices of paths, lines, polylines and
// polygons: marker-start at the first, marker-end at the last, marker-mid
// at every other (a subpath closed by Z ends again at its start). They turn
// with the bisector of the path's directions in and out of the vertex.
void drawMarkers(Walk& w, const PathOutlines& read, const Context& c) {
    const Affine& m = c.toWorld;
    const double det = m.a * m.d - m.b * m.c;
    // A flattened transform has no inverse to bring the vertices back to user space.
    if (!(std::fabs(det) > 0)) return;
    const Affine back = inverse(m);
    struct Vertex {
        Point at;
        double angle;
    };
    // Directions go through the linear part only; the translation would bend them.
    auto userAngle = [&back](Point world) {
        return std::atan2(back.b * world.x + back.d * world.y, back.a * world.x + back.c * world.y);
    };
    // All subpaths share one list, so the start and end markers belong to the whole path.
    std::vector<Vertex> vertices;
    for (size_t s = 0; s < read.subpaths.size(); ++s) {
        for (const PathOutlines::Vertex& v : read.vertices[s]) {
            const bool hasIn = !(v.in.x == 0 && v.in.y == 0), hasOut = !(v.out.x == 0 && v.out.y == 0);
            const double in = hasIn ? userAngle(v.in) : 0, out = hasOut ? userAngle(v.out) : in;
            double angle = hasIn ? in : out;
            if (hasIn && hasOut) {
                // Summing unit vectors avoids the wrap at half a turn: 170 and -170 degrees give
                // 180, where a plain mean gives 0. Opposite directions cancel, and the incoming
                // one is kept.
                const double x = std::cos(in) + std::cos(out), y = std::sin(in) + std::sin(out);
                if (std::hypot(x, y) > 1e-9) angle = std::atan2(y, x);
            }
            vertices.push_back({apply(back, read.subpaths[s][v.index]), angle});
        }
    }
    auto markerNamed = [&](const std::string& id) -> const XMLElement* {
        if (id.empty()) return nullptr;
        auto found = w.byId.find(id);
        if (found == w.byId.end() || kindOf(found->second) != "marker") return nullptr;
        if (std::find(w.marking.begin(), w.marking.end(), found->second) != w.marking.end()) return nullptr;
        return found->second;
    };
    const XMLElement* start = markerNamed(c.style.markerStart);
    const XMLElement* mid = markerNamed(c.style.markerMid);
    const XMLElement* end = markerNamed(c.style.markerEnd);
    for (size_t k = 0; k < vertices.size() && !w.stopped; ++k) {
        const XMLElement* marker = k == 0 ? start : k + 1 == vertices.size() ? end : mid;
        if (marker) placeMarker(w, marker, vertices[k].at, vertices[k].angle, k == 0, c);
    }
}

}  // namespace leveltool::svgwalk
