#include "tools/level/svg.h"

#include <tinyxml2.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>

#include "level/level_format.h"
#include "tools/level/svg_holes.h"
#include "tools/level/svg_path.h"
#include "tools/level/svg_syntax.h"

namespace leveltool {

namespace {

using tinyxml2::XMLElement;

// A level holds maxTriangles triangles, so no buildable drawing comes near
// these; they only keep hostile or broken files from eating memory and time.
const long kPointBudget = 200000;
const size_t kMaxSubpaths = maxTriangles;
const int kMaxNesting = 256;
// Clones of clones multiply: this many element visits end the walk.
const long kVisitBudget = 100000;

struct Walk {
    std::string fileName;
    SvgShapes result;
    PointBudget budget{kPointBudget};
    long visitsLeft = kVisitBudget;
    std::map<std::string, const XMLElement*> byId;
    std::map<const XMLElement*, int> ordinal;   // place among the elements of its kind, from 1
    std::vector<const XMLElement*> expanding;  // use elements being expanded, to catch cycles
    bool stopped = false;
};

// Inkscape may write elements with an explicit "svg:" prefix.
std::string kindOf(const XMLElement* e) {
    std::string name = e->Name();
    return name.compare(0, 4, "svg:") == 0 ? name.substr(4) : name;
}

// Looks up ids and numbers the elements of each kind in document order, so
// an element without id is named the same wherever the walk meets it.
void indexDocument(Walk& w, const XMLElement* root) {
    std::map<std::string, int> count;
    std::vector<const XMLElement*> todo{root};
    while (!todo.empty()) {
        const XMLElement* e = todo.back();
        todo.pop_back();
        w.ordinal[e] = ++count[kindOf(e)];
        if (const char* id = e->Attribute("id")) w.byId.emplace(id, e);
        std::vector<const XMLElement*> children;
        for (const XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) children.push_back(c);
        todo.insert(todo.end(), children.rbegin(), children.rend());
    }
}

std::string nameOf(Walk& w, const XMLElement* e, const std::string& kind) {
    if (const char* id = e->Attribute("id")) return kind + " '" + id + "'";
    return kind + " #" + std::to_string(w.ordinal[e]) + " (line " + std::to_string(e->GetLineNum()) + ")";
}

void report(Walk& w, const std::string& element, const std::string& what) {
    w.result.errors.push_back(SourceError{w.fileName + ": " + element, what});
}

std::string withoutSpaces(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') out += *p;
    return out;
}

// Hidden layers (Inkscape's "display:none") are guides, not ground.
bool hidden(const XMLElement* e) {
    const char* display = e->Attribute("display");
    if (display && withoutSpaces(display) == "none") return true;
    const char* style = e->Attribute("style");
    if (!style) return false;
    std::string s = ";" + withoutSpaces(style) + ";";
    return s.find(";display:none;") != std::string::npos;
}

void appendNumber(std::string& out, double v) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);  // shortest text that reads back exactly
    out.append(buf, res.ptr);
    out += ' ';
}

// The shapes other than path are restated as path data, so that one reader
// checks coordinates and flattens their curves.
struct Outline {
    std::string d;
    std::string error;
};

bool lengthAttr(const XMLElement* e, const char* name, double fallback, double& out, std::string& error) {
    const char* text = e->Attribute(name);
    if (!text) {
        out = fallback;
        return true;
    }
    std::string why;
    if (parseLength(text, out, why)) return true;
    error = std::string("attribute '") + name + "': " + why;
    return false;
}

Outline pointsOutline(const XMLElement* e) {
    const char* text = e->Attribute("points");
    std::string t = text ? text : "";
    Scanner s = scannerOf(t);
    std::vector<double> v;
    double x = 0;
    while (readNumber(s, x)) v.push_back(x);
    if (!atEnd(s)) return Outline{"", "malformed number in 'points' near '" + std::string(s.pos).substr(0, 20) + "'"};
    if (v.size() % 2 != 0) return Outline{"", "odd number of coordinates in 'points'"};
    Outline out;
    for (size_t i = 0; i < v.size(); i += 2) {
        out.d += i == 0 ? "M " : "L ";
        appendNumber(out.d, v[i]);
        appendNumber(out.d, v[i + 1]);
    }
    return out;
}

// Rounded corners are drawn as quarter ellipses.
Outline rectOutline(const XMLElement* e) {
    Outline out;
    double x, y, w, h, rx, ry;
    if (!lengthAttr(e, "x", 0, x, out.error) || !lengthAttr(e, "y", 0, y, out.error) ||
        !lengthAttr(e, "width", 0, w, out.error) || !lengthAttr(e, "height", 0, h, out.error) ||
        !lengthAttr(e, "rx", -1, rx, out.error) || !lengthAttr(e, "ry", -1, ry, out.error))
        return out;
    if (!(w > 0 && h > 0)) {
        out.error = "a rect needs a positive width and height";
        return out;
    }
    if (rx < 0) rx = ry;
    if (ry < 0) ry = rx;
    rx = std::min(std::max(rx, 0.0), w / 2);
    ry = std::min(std::max(ry, 0.0), h / 2);
    auto add = [&](const char* cmd, std::initializer_list<double> nums) {
        out.d += cmd;
        out.d += ' ';
        for (double n : nums) appendNumber(out.d, n);
    };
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

Outline ellipseOutline(const XMLElement* e, bool circle) {
    Outline out;
    double cx, cy, rx, ry;
    if (!lengthAttr(e, "cx", 0, cx, out.error) || !lengthAttr(e, "cy", 0, cy, out.error)) return out;
    if (circle) {
        if (!lengthAttr(e, "r", 0, rx, out.error)) return out;
        ry = rx;
    } else if (!lengthAttr(e, "rx", 0, rx, out.error) || !lengthAttr(e, "ry", 0, ry, out.error)) {
        return out;
    }
    if (!(rx > 0 && ry > 0)) {
        out.error = circle ? "a circle needs a positive r" : "an ellipse needs a positive rx and ry";
        return out;
    }
    out.d = "M ";
    for (double v : {cx + rx, cy}) appendNumber(out.d, v);
    out.d += "A ";
    for (double v : {rx, ry, 0.0, 1.0, 1.0, cx - rx, cy}) appendNumber(out.d, v);
    out.d += "A ";
    for (double v : {rx, ry, 0.0, 1.0, 1.0, cx + rx, cy}) appendNumber(out.d, v);
    out.d += "Z";
    return out;
}

bool isShapeKind(const std::string& kind) {
    return kind == "path" || kind == "polygon" || kind == "polyline" || kind == "rect" || kind == "circle" ||
           kind == "ellipse";
}

Outline outlineOf(const XMLElement* e, const std::string& kind) {
    if (kind == "path") {
        const char* d = e->Attribute("d");
        return Outline{d ? d : "", ""};
    }
    if (kind == "rect") return rectOutline(e);
    if (kind == "circle" || kind == "ellipse") return ellipseOutline(e, kind == "circle");
    return pointsOutline(e);
}

// Cleans the subpaths and refuses those that enclose nothing.
bool cleanRings(Walk& w, const std::string& name, std::vector<Ring>& rings) {
    if (rings.empty()) {
        report(w, name, "too few points: no outline to fill");
        return false;
    }
    bool ok = true;
    for (size_t i = 0; i < rings.size(); ++i) {
        rings[i] = withoutRepeats(rings[i]);
        size_t distinct = distinctPoints(rings[i]);
        if (distinct < 3) {
            std::string which = rings.size() > 1 ? "subpath " + std::to_string(i + 1) + ": " : "";
            report(w, name, which + "too few points (" + std::to_string(distinct) + " distinct, at least 3 needed)");
            ok = false;
        }
    }
    return ok;
}

void readShape(Walk& w, const XMLElement* e, const std::string& kind, const std::string& name, const Affine& toWorld) {
    Outline outline = outlineOf(e, kind);
    if (!outline.error.empty()) {
        report(w, name, outline.error);
        return;
    }
    PathOutlines read = readPathData(outline.d, toWorld, w.budget);
    if (!read.error.empty()) {
        report(w, name, read.error);
        w.stopped = read.budgetExhausted;
        return;
    }
    if (read.subpaths.size() > kMaxSubpaths) {
        report(w, name, "more than " + std::to_string(kMaxSubpaths) + " subpaths");
        return;
    }
    if (!cleanRings(w, name, read.subpaths)) return;
    for (Shape& shape : groundAndHoles(read.subpaths)) {
        shape.origin = w.fileName + ": " + name;
        w.result.shapes.push_back(std::move(shape));
    }
}

void visitElement(Walk& w, const XMLElement* e, const Affine& parentToWorld, int depth, const std::string& via);

void visitChildren(Walk& w, const XMLElement* parent, const Affine& toWorld, int depth, const std::string& via) {
    for (const XMLElement* e = parent->FirstChildElement(); e && !w.stopped; e = e->NextSiblingElement())
        visitElement(w, e, toWorld, depth + 1, via);
}

const char* referenceOf(const XMLElement* use) {
    const char* href = use->Attribute("href");
    return href ? href : use->Attribute("xlink:href");
}

// A use (an Inkscape clone) draws its target again, moved by x and y.
void expandUse(Walk& w, const XMLElement* use, const std::string& name, const Affine& toWorld, int depth) {
    const char* href = referenceOf(use);
    if (!href || href[0] != '#') {
        report(w, name, "a use needs href='#id' naming an element of this drawing");
        return;
    }
    auto found = w.byId.find(href + 1);
    if (found == w.byId.end()) {
        report(w, name, std::string("refers to no element with id '") + (href + 1) + "'");
        return;
    }
    if (std::find(w.expanding.begin(), w.expanding.end(), use) != w.expanding.end()) {
        report(w, nameOf(w, use, "use"), "refers to an element that contains this use");
        w.stopped = true;  // every use on the cycle would report it again
        return;
    }
    std::string why;
    double x, y;
    if (!lengthAttr(use, "x", 0, x, why) || !lengthAttr(use, "y", 0, y, why)) {
        report(w, name, why);
        return;
    }
    Affine placed = compose(toWorld, Affine{1, 0, 0, 1, x, y});
    const XMLElement* target = found->second;
    std::string via = " in " + name;
    w.expanding.push_back(use);
    if (kindOf(target) == "symbol") {
        if (target->Attribute("viewBox"))
            report(w, name, "symbols with a viewBox are not supported; unlink the clone");
        else
            visitChildren(w, target, placed, depth, via);
    } else {
        visitElement(w, target, placed, depth + 1, via);
    }
    w.expanding.pop_back();
}

// Only groups, links and clones are descended: definitions, clip paths,
// masks, markers, patterns, symbols and metadata hold no ground of their own.
void visitElement(Walk& w, const XMLElement* e, const Affine& parentToWorld, int depth, const std::string& via) {
    std::string kind = kindOf(e);
    bool group = kind == "g" || kind == "a";
    if ((!group && kind != "use" && !isShapeKind(kind)) || hidden(e)) return;
    std::string name = nameOf(w, e, kind) + via;
    if (--w.visitsLeft < 0 || depth > kMaxNesting) {
        report(w, name, "the drawing nests or clones elements too deeply to be a level");
        w.stopped = true;
        return;
    }
    Affine own;
    std::string why;
    if (const char* t = e->Attribute("transform"); t && !parseTransform(t, own, why)) {
        report(w, name, why);
        return;
    }
    Affine toWorld = compose(parentToWorld, own);
    if (group)
        visitChildren(w, e, toWorld, depth, via);
    else if (kind == "use")
        expandUse(w, e, name, toWorld, depth);
    else
        readShape(w, e, kind, name, toWorld);
}

}  // namespace

SvgShapes parseSvg(const std::string& svgText, const std::string& fileName) {
    Walk w;
    w.fileName = fileName;
    tinyxml2::XMLDocument doc;
    if (doc.Parse(svgText.data(), svgText.size()) != tinyxml2::XML_SUCCESS) {
        w.result.errors.push_back(
            SourceError{fileName + ":" + std::to_string(doc.ErrorLineNum()), std::string("XML: ") + doc.ErrorStr()});
        return w.result;
    }
    const XMLElement* root = doc.RootElement();
    if (!root || kindOf(root) != "svg") {
        std::string found = root ? root->Name() : "nothing";
        w.result.errors.push_back(SourceError{fileName, "not an SVG drawing: the root element is " + found});
        return w.result;
    }
    indexDocument(w, root);
    visitChildren(w, root, Affine{}, 0, "");
    return w.result;
}

}  // namespace leveltool
