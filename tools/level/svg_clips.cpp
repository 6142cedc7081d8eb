// Clips: clip-path regions (in user space or the bounding box of what they
// clip) and the rectangles of viewports that bound what is drawn after them.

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

// The part of a convex ring inside the square of world coordinates a level
// file holds: a clip reaching past it (a marker or mask rectangle of 10^23
// units) bounds nothing more there, and its corners stay numbers the polygon
// library takes. Empty when a corner is not a finite number.
Ring withinFileRange(Ring ring) {
    for (const Point& p : ring)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {};
    const double limit = 2147483647.0 * levelScale;
    for (int side = 0; side < 4 && !ring.empty(); ++side) {
        const bool alongX = side < 2;
        const double sign = side % 2 == 0 ? 1 : -1;  // keep coordinate * sign <= limit
        auto inside = [&](Point p) { return (alongX ? p.x : p.y) * sign <= limit; };
        Ring kept;
        for (size_t i = 0; i < ring.size(); ++i) {
            const Point a = ring[i], b = ring[(i + 1) % ring.size()];
            if (inside(a)) kept.push_back(a);
            if (inside(a) != inside(b)) {
                const double va = alongX ? a.x : a.y, vb = alongX ? b.x : b.y;
                const double t = (sign * limit - va) / (vb - va);
                kept.push_back(alongX ? Point{sign * limit, a.y + t * (b.y - a.y)}
                                      : Point{a.x + t * (b.x - a.x), sign * limit});
            }
        }
        ring.swap(kept);
    }
    return ring;
}

}  // namespace

// A rectangle of the current user space that bounds everything drawn after
// it (the viewport of a nested svg, a symbol or a clone of one).
void clipToRectangle(Walk& w, Context& c, double x, double y, double width, double height) {
    Paint rect;
    Ring ring;
    for (Point p : {Point{x, y}, Point{x + width, y}, Point{x + width, y + height}, Point{x, y + height}})
        ring.push_back(apply(c.toWorld, p));
    ring = withinFileRange(ring);
    if (!ring.empty()) rect.fill.push_back(ring);
    w.result.clips.push_back(Clip{{rect}});
    c.clips.push_back(static_cast<int>(w.result.clips.size()) - 1);
}

// The bounding box of a shape in its own user space, as the transform that
// maps the unit square onto it.
bool boundingBoxOf(Walk& w, const XMLElement* e, const Context& c, Affine& box) {
    const std::string kind = kindOf(e);
    if (!isShapeKind(kind)) return false;
    const Outline outline = outlineOf(e, kind, c);
    if (!outline.error.empty()) return false;
    const PathOutlines local = readPathData(outline.d, Affine{}, w.budget, PathVertices::Unmarked);
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const Ring& ring : local.subpaths)
        for (const Point& p : ring) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
    if (!(maxX > minX && maxY > minY)) return false;
    box = Affine{maxX - minX, 0, 0, maxY - minY, minX, minY};
    return true;
}

// Reads a clipPath's shapes in the user space of the element it clips.
// Clips referring to missing elements are ignored, as renderers do.
void applyClipPath(Walk& w, const XMLElement* e, const Declarations& d, Context& c) {
    const std::string* value = property(d, "clip-path");
    if (!value || *value == "none") return;
    const std::string id = urlTarget(*value);
    auto found = w.byId.find(id);
    if (found == w.byId.end() || kindOf(found->second) != "clipPath") return;
    const XMLElement* clip = found->second;
    Affine space = c.toWorld;
    if (const char* units = clip->Attribute("clipPathUnits"); units && std::strcmp(units, "objectBoundingBox") == 0) {
        // In units of the clipped shape's bounding box; for groups that box
        // is not worked out, and the clip is left out.
        Affine box;
        if (!boundingBoxOf(w, e, c, box)) return;
        space = compose(space, box);
    }
    std::string why;
    Affine own;
    if (const char* t = clip->Attribute("transform"); t && !parseTransform(t, own, why)) {
        report(w, clip, nameOf(w, clip, "clipPath"), why);
        return;
    }
    space = compose(space, own);
    const auto key = std::make_tuple(clip, space.a, space.b, space.c, space.d, space.e, space.f);
    auto cached = w.clipCache.find(key);
    if (cached != w.clipCache.end()) {
        c.clips.push_back(cached->second);
        return;
    }
    Clip region;
    Context inner = c;
    inner.toWorld = space;
    inner.clips.clear();
    inner.inClip = true;
    inner.sink = &region.parts;
    inner.style = Style{};
    visitChildren(w, clip, inner);
    w.result.clips.push_back(std::move(region));
    const int index = static_cast<int>(w.result.clips.size()) - 1;
    w.clipCache.emplace(key, index);
    c.clips.push_back(index);
}

}  // namespace leveltool::svgwalk
