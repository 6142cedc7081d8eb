// Masks: the area a mask's content paints brighter than black bounds what it
// masks.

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

// shapes within the area the mask paints, and within the mask's rectangle
// when that is given in user space. Masks in object bounding box units are
// read for shapes; for groups that box is not worked out, and the mask's
// content is taken in the group's user space with no rectangle (its default
// rectangle reaches a tenth past the box on every side).
void applyMask(Walk& w, const XMLElement* e, const Declarations& d, Context& c) {
    const std::string* value = property(d, "mask");
    if (!value || *value == "none") return;
    auto found = w.byId.find(urlTarget(*value));
    if (found == w.byId.end() || kindOf(found->second) != "mask") return;
    const XMLElement* mask = found->second;
    if (std::find(w.masking.begin(), w.masking.end(), mask) != w.masking.end()) return;  // renderers drop it
    const char* units = mask->Attribute("maskUnits");
    const char* contentUnits = mask->Attribute("maskContentUnits");
    if (units && std::strcmp(units, "userSpaceOnUse") == 0) {
        std::string error;
        double x, y, width, height;
        if (lengthAttr(mask, c, "x", Axis::X, -0.1 * c.viewportWidth, x, error) &&
            lengthAttr(mask, c, "y", Axis::Y, -0.1 * c.viewportHeight, y, error) &&
            lengthAttr(mask, c, "width", Axis::X, 1.2 * c.viewportWidth, width, error) &&
            lengthAttr(mask, c, "height", Axis::Y, 1.2 * c.viewportHeight, height, error))
            clipToRectangle(w, c, x, y, width, height);
    }
    Clip region;
    Context inner = c;
    if (contentUnits && std::strcmp(contentUnits, "objectBoundingBox") == 0) {
        Affine box;
        if (!boundingBoxOf(w, e, c, box)) return;
        inner.toWorld = compose(c.toWorld, box);
    }
    inner.clips.clear();
    inner.inMask = true;
    inner.sink = &region.parts;
    const Declarations own = declaredProperties(w, mask, "mask");
    const std::string* type = property(own, "mask-type");
    inner.maskByAlpha = type && *type == "alpha";
    inner.style = styleOfAncestors(w, mask);
    inner.depth = c.depth + 1;
    inner.via = c.via;
    w.masking.push_back(mask);
    visitChildren(w, mask, inner);
    w.masking.pop_back();
    w.result.clips.push_back(std::move(region));
    c.clips.push_back(static_cast<int>(w.result.clips.size()) - 1);
}

}  // namespace leveltool::svgwalk
