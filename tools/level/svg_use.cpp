// Viewports and clones: nested svg and symbol viewports (viewBox,
// preserveAspectRatio) and <use>, which clones elements and symbols.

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

// Maps a viewBox into the viewport (x, y, width, height) of a nested svg, a
// symbol or the document, and clips to it unless overflow is visible.
void enterViewport(Walk& w, const XMLElement* e, const Declarations& d, Context& c, double x, double y, double width,
                   double height, bool clip) {
    ViewBox box;
    const char* vb = e->Attribute("viewBox");
    const std::string* overflow = property(d, "overflow");
    if (clip && !(overflow && (*overflow == "visible" || *overflow == "auto")))
        clipToRectangle(w, c, x, y, width, height);
    if (vb && parseViewBox(vb, box)) {
        c.toWorld = compose(c.toWorld, viewBoxTransform(box, x, y, width, height, e->Attribute("preserveAspectRatio")));
        c.viewportWidth = box.width;
        c.viewportHeight = box.height;
    } else {
        c.toWorld = compose(c.toWorld, Affine{1, 0, 0, 1, x, y});
        c.viewportWidth = width;
        c.viewportHeight = height;
    }
}

// A nested svg (or a clone of one, or of a symbol): its own viewport and viewBox.
bool placeViewport(Walk& w, const XMLElement* e, const std::string& name, const Declarations& d, Context& c,
                   const XMLElement* sizeFrom) {
    std::string error;
    double x, y, width, height;
    if (!lengthAttr(sizeFrom, c, "x", Axis::X, 0, x, error) || !lengthAttr(sizeFrom, c, "y", Axis::Y, 0, y, error) ||
        !lengthAttr(sizeFrom, c, "width", Axis::X, c.viewportWidth, width, error) ||
        !lengthAttr(sizeFrom, c, "height", Axis::Y, c.viewportHeight, height, error)) {
        report(w, e, name, error);
        return false;
    }
    if (sizeFrom != e) {
        // A use sizes the svg or symbol it clones; the use's x and y are already applied.
        x = y = 0;
        if (!sizeFrom->Attribute("width") && e->Attribute("width"))
            lengthAttr(e, c, "width", Axis::X, c.viewportWidth, width, error);
        if (!sizeFrom->Attribute("height") && e->Attribute("height"))
            lengthAttr(e, c, "height", Axis::Y, c.viewportHeight, height, error);
    }
    if (!(width > 0 && height > 0)) return false;  // draws nothing
    enterViewport(w, e, d, c, x, y, width, height, true);
    return true;
}

// A use (an Inkscape clone) draws its target again, moved by x and y, with
// the styles the use passes down.
void expandUse(Walk& w, const XMLElement* use, const std::string& name, const Context& c) {
    const char* href = referenceOf(use);
    if (!href || href[0] != '#') {
        report(w, use, name, "a use needs href='#id' naming an element of this drawing");
        return;
    }
    auto found = w.byId.find(href + 1);
    if (found == w.byId.end()) {
        report(w, use, name, "refers to no element with id '" + excerpt(href + 1) + "'");
        return;
    }
    if (std::find(w.expanding.begin(), w.expanding.end(), use) != w.expanding.end()) {
        report(w, use, nameOf(w, use, "use"), "refers to an element that contains this use");
        w.stopped = true;  // every use on the cycle would report it again
        return;
    }
    std::string why;
    double x, y;
    if (!lengthAttr(use, c, "x", Axis::X, 0, x, why) || !lengthAttr(use, c, "y", Axis::Y, 0, y, why)) {
        report(w, use, name, why);
        return;
    }
    Context placed = c;
    placed.toWorld = compose(c.toWorld, Affine{1, 0, 0, 1, x, y});
    placed.via = " in " + name;
    const XMLElement* target = found->second;
    w.expanding.push_back(use);
    if (kindOf(target) == "symbol") {
        const Declarations d = declaredProperties(w, target, "symbol");
        const std::string* display = property(d, "display");
        if (!display || *display != "none") {
            placed.style = inheritedStyle(w, placed.style, d, percentBase(c, Axis::Both));
            applyClipPath(w, target, d, placed);
            Context inner = placed;
            // A symbol fills the use's width and height (the whole viewport by default).
            double width = c.viewportWidth, height = c.viewportHeight;
            std::string error;
            lengthAttr(use, c, "width", Axis::X, width, width, error);
            lengthAttr(use, c, "height", Axis::Y, height, height, error);
            if (width > 0 && height > 0) {
                enterViewport(w, target, d, inner, 0, 0, width, height, target->Attribute("viewBox") != nullptr);
                inner.depth = c.depth + 1;
                visitChildren(w, target, inner);
            }
        }
    } else {
        visitElement(w, target, placed);
    }
    w.expanding.pop_back();
}

}  // namespace leveltool::svgwalk
