#include "tools/level/svg.h"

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

namespace leveltool {

namespace {

using tinyxml2::XMLElement;

// A level holds maxTriangles triangles, so no buildable drawing comes near
// these; they only keep hostile or broken files from eating memory and time.
const long kPointBudget = 400000;
const size_t kMaxSubpaths = maxTriangles;
const int kMaxNesting = 256;
// Clones of clones multiply: this many element visits end the walk.
const long kVisitBudget = 1000000;
const size_t kMaxErrors = 50;

// What a shape inherits from its ancestors (or from the use that clones it).
struct Style {
    bool fill = true;
    bool evenOdd = false;
    bool stroke = false;
    double strokeWidth = 1;  // user units
    LineJoin join = LineJoin::Miter;
    LineCap cap = LineCap::Butt;
    double miterLimit = 4;
    bool visible = true;
    bool clipEvenOdd = false;
    // Inside a mask only paint brighter than black shows what it masks.
    bool fillLuminous = false;
    bool strokeLuminous = false;
    std::string markerStart, markerMid, markerEnd;  // ids of marker elements, "" for none
};

struct Context {
    Affine toWorld;
    Style style;
    std::vector<int> clips;
    double viewportWidth = 100, viewportHeight = 100;  // for percentages
    int depth = 0;
    std::string via;         // " in use 'u'" for cloned elements
    bool inClip = false;     // reading a clipPath's geometry
    bool inMask = false;     // reading a mask's content
    bool maskByAlpha = false;  // mask-type alpha: any paint shows, whatever its colour
    std::vector<Paint>* sink = nullptr;
    int goalIndex = -1;  // inside a finish or gate element: its entry in Walk::goals
};

// A finish or gate element being read: the box around what it draws.
struct GoalElement {
    std::string name;
    long mark = 0;  // 0 the finish, n gate n
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
};

struct Walk {
    std::string fileName;
    SvgDrawing result;
    PointBudget budget{kPointBudget};
    long visitsLeft = kVisitBudget;
    std::map<std::string, const XMLElement*> byId;
    std::map<const XMLElement*, int> ordinal;  // place among the elements of its kind, from 1
    std::vector<const XMLElement*> expanding;  // use elements being expanded, to catch cycles
    std::vector<const XMLElement*> masking;    // masks being read, to catch masks that mask themselves
    std::vector<const XMLElement*> marking;    // markers being drawn, likewise
    std::map<const XMLElement*, Style> ancestorStyles;
    std::vector<StyleRule> sheet;
    std::set<const XMLElement*> reported;  // one message per element, however often it is cloned
    size_t suppressed = 0;
    std::map<std::tuple<const XMLElement*, double, double, double, double, double, double>, int> clipCache;
    bool stopped = false;
    std::vector<GoalElement> goals;
};

// Inkscape may write elements with an explicit "svg:" prefix.
std::string kindOf(const XMLElement* e) {
    std::string name = e->Name();
    return name.compare(0, 4, "svg:") == 0 ? name.substr(4) : name;
}

std::string textOf(const XMLElement* e) {
    std::string text;
    for (const tinyxml2::XMLNode* n = e->FirstChild(); n; n = n->NextSibling())
        if (const tinyxml2::XMLText* t = n->ToText()) text += t->Value();
    return text;
}

// Looks up ids, numbers the elements of each kind in document order (so an
// element without id is named the same wherever the walk meets it) and
// gathers the style sheets.
void indexDocument(Walk& w, const XMLElement* root) {
    std::map<std::string, int> count;
    std::vector<const XMLElement*> todo{root};
    while (!todo.empty()) {
        const XMLElement* e = todo.back();
        todo.pop_back();
        const std::string kind = kindOf(e);
        w.ordinal[e] = ++count[kind];
        if (const char* id = e->Attribute("id")) w.byId.emplace(id, e);
        if (kind == "style") {
            std::vector<StyleRule> rules = parseStyleSheet(textOf(e), static_cast<int>(w.sheet.size()));
            w.sheet.insert(w.sheet.end(), rules.begin(), rules.end());
        }
        std::vector<const XMLElement*> children;
        for (const XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) children.push_back(c);
        todo.insert(todo.end(), children.rbegin(), children.rend());
    }
}

std::string nameOf(Walk& w, const XMLElement* e, const std::string& kind) {
    if (const char* id = e->Attribute("id")) return kind + " '" + excerpt(id) + "'";
    return kind + " #" + std::to_string(w.ordinal[e]) + " (line " + std::to_string(e->GetLineNum()) + ")";
}

void report(Walk& w, const XMLElement* e, const std::string& element, const std::string& what) {
    if (!w.reported.insert(e).second) return;
    if (w.result.errors.size() >= kMaxErrors) {
        ++w.suppressed;
        return;
    }
    w.result.errors.push_back(SourceError{w.fileName + ": " + element, what});
}

// The properties that decide whether and how a shape paints.
const char* const kProperties[] = {"fill",           "fill-rule",         "fill-opacity",    "stroke",
                                   "stroke-width",   "stroke-linejoin",   "stroke-linecap",  "stroke-miterlimit",
                                   "stroke-opacity", "visibility",        "display",         "opacity",
                                   "clip-path",      "clip-rule",         "overflow",        "mask",
                                   "mask-type",      "marker-start",      "marker-mid",      "marker-end"};

// Presentation attributes, then the sheet's rules by specificity and order,
// then the style attribute, each overriding the one before.
Declarations declaredProperties(const Walk& w, const XMLElement* e, const std::string& kind) {
    Declarations out;
    for (const char* name : kProperties)
        if (const char* v = e->Attribute(name)) out[name] = v;
    if (!w.sheet.empty()) {
        const char* cls = e->Attribute("class");
        const char* id = e->Attribute("id");
        std::vector<const StyleRule*> matching;
        for (const StyleRule& rule : w.sheet)
            if (selects(rule.selector, kind, cls ? cls : "", id ? id : "")) matching.push_back(&rule);
        std::stable_sort(matching.begin(), matching.end(), [](const StyleRule* a, const StyleRule* b) {
            return std::tie(a->selector.specificity, a->order) < std::tie(b->selector.specificity, b->order);
        });
        for (const StyleRule* rule : matching)
            for (const auto& d : rule->declarations) out[d.first] = d.second;
    }
    if (const char* style = e->Attribute("style"))
        for (const auto& d : parseDeclarations(style)) out[d.first] = d.second;
    return out;
}

const std::string* property(const Declarations& d, const char* name) {
    auto found = d.find(name);
    if (found == d.end() || found->second == "inherit") return nullptr;
    return &found->second;
}

// Black has no luminance, so inside a mask it hides what the mask covers.
// Gradients and other servers count as bright: their stops rarely are all black.
bool isBlack(std::string value) {
    value.erase(std::remove(value.begin(), value.end(), ' '), value.end());
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return value == "black" || value == "#000" || value == "#000000" || value == "rgb(0,0,0)" ||
           value == "rgb(0%,0%,0%)";
}

bool numberIsZero(const std::string& text) {
    double v = 1;
    std::string t = text;
    Scanner s = scannerOf(t);
    return readNumber(s, v) && v <= 0;
}

// "none" paints nothing; a url() paints when it names an element of the
// drawing, else its fallback decides.
bool paints(const Walk& w, const std::string& value) {
    if (value == "none" || value == "transparent") return false;
    if (value.compare(0, 4, "url(") != 0) return true;
    const size_t close = value.find(')');
    if (close == std::string::npos) return false;
    std::string ref = value.substr(4, close - 4);
    ref.erase(std::remove_if(ref.begin(), ref.end(), [](char c) { return c == ' ' || c == '"' || c == '\''; }),
              ref.end());
    if (!ref.empty() && ref[0] == '#' && w.byId.count(ref.substr(1))) return true;
    std::string fallback = value.substr(close + 1);
    fallback.erase(std::remove(fallback.begin(), fallback.end(), ' '), fallback.end());
    return !fallback.empty() && fallback != "none";
}

std::string urlTarget(const std::string& value);

Style inheritedStyle(const Walk& w, const Style& parent, const Declarations& d, double diagonal) {
    Style s = parent;
    // The marker shorthand exists in CSS only, so it is never an attribute.
    if (const std::string* v = property(d, "marker")) s.markerStart = s.markerMid = s.markerEnd = urlTarget(*v);
    if (const std::string* v = property(d, "marker-start")) s.markerStart = urlTarget(*v);
    if (const std::string* v = property(d, "marker-mid")) s.markerMid = urlTarget(*v);
    if (const std::string* v = property(d, "marker-end")) s.markerEnd = urlTarget(*v);
    if (const std::string* v = property(d, "fill")) {
        s.fill = paints(w, *v);
        s.fillLuminous = !isBlack(*v);
    }
    if (const std::string* v = property(d, "fill-opacity"); v && numberIsZero(*v)) s.fill = false;
    if (const std::string* v = property(d, "fill-rule")) s.evenOdd = *v == "evenodd";
    if (const std::string* v = property(d, "clip-rule")) s.clipEvenOdd = *v == "evenodd";
    if (const std::string* v = property(d, "stroke")) {
        s.stroke = paints(w, *v);
        s.strokeLuminous = !isBlack(*v);
    }
    if (const std::string* v = property(d, "stroke-opacity"); v && numberIsZero(*v)) s.stroke = false;
    if (const std::string* v = property(d, "stroke-width")) {
        double width;
        std::string why;
        if (parseLength(v->c_str(), width, why, diagonal)) s.strokeWidth = width;
    }
    if (const std::string* v = property(d, "stroke-linejoin"))
        s.join = *v == "round" ? LineJoin::Round : *v == "bevel" ? LineJoin::Bevel : LineJoin::Miter;
    if (const std::string* v = property(d, "stroke-linecap"))
        s.cap = *v == "round" ? LineCap::Round : *v == "square" ? LineCap::Square : LineCap::Butt;
    if (const std::string* v = property(d, "stroke-miterlimit")) {
        double limit;
        std::string t = *v;
        Scanner sc = scannerOf(t);
        if (readNumber(sc, limit) && limit >= 1) s.miterLimit = limit;
    }
    if (const std::string* v = property(d, "visibility")) s.visible = *v != "hidden" && *v != "collapse";
    return s;
}

// Conditional processing: no extensions are supported, every feature string
// is taken as met, and the language is English.
bool conditionsHold(const XMLElement* e) {
    if (e->Attribute("requiredExtensions")) return false;
    const char* languages = e->Attribute("systemLanguage");
    if (!languages) return true;
    std::string list = languages;
    size_t at = 0;
    while (at < list.size()) {
        while (at < list.size() && (list[at] == ' ' || list[at] == ',')) ++at;
        if (list.compare(at, 2, "en") == 0 && (at + 2 == list.size() || list[at + 2] == '-' || list[at + 2] == ',' ||
                                               list[at + 2] == ' '))
            return true;
        at = list.find(',', at);
        if (at == std::string::npos) break;
    }
    return false;
}

void appendNumber(std::string& out, double v) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);  // shortest text that reads back exactly
    out.append(buf, res.ptr);
    out += ' ';
}

// The shapes other than path are restated as path data, so that one reader
// checks coordinates and flattens their curves. An empty d with no error is a
// shape that draws nothing (a rect of no size).
struct Outline {
    std::string d;
    std::string error;
};

enum class Axis { X, Y, Both };

double percentBase(const Context& c, Axis axis) {
    if (axis == Axis::X) return c.viewportWidth;
    if (axis == Axis::Y) return c.viewportHeight;
    return std::sqrt((c.viewportWidth * c.viewportWidth + c.viewportHeight * c.viewportHeight) / 2);
}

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

Outline pointsOutline(const XMLElement* e, bool closed) {
    const char* text = e->Attribute("points");
    std::string t = text ? text : "";
    Scanner s = scannerOf(t);
    std::vector<double> v;
    double x = 0;
    while (readNumber(s, x)) v.push_back(x);
    if (!atEnd(s)) return Outline{"", "malformed number in 'points' near '" + excerpt(std::string(s.pos, s.end)) + "'"};
    if (v.size() % 2 != 0) return Outline{"", "odd number of coordinates in 'points'"};
    Outline out;
    for (size_t i = 0; i < v.size(); i += 2) {
        out.d += i == 0 ? "M " : "L ";
        appendNumber(out.d, v[i]);
        appendNumber(out.d, v[i + 1]);
    }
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
    if (!(w > 0 && h > 0)) return out;  // draws nothing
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

Outline ellipseOutline(const XMLElement* e, const Context& c, bool circle) {
    Outline out;
    double cx, cy, rx, ry;
    if (!lengthAttr(e, c, "cx", Axis::X, 0, cx, out.error) || !lengthAttr(e, c, "cy", Axis::Y, 0, cy, out.error))
        return out;
    if (circle) {
        if (!lengthAttr(e, c, "r", Axis::Both, 0, rx, out.error)) return out;
        ry = rx;
    } else if (!lengthAttr(e, c, "rx", Axis::X, -1, rx, out.error) || !lengthAttr(e, c, "ry", Axis::Y, -1, ry, out.error)) {
        return out;
    }
    if (rx < 0) rx = ry;  // SVG 2: a missing radius takes the other
    if (ry < 0) ry = rx;
    if (!(rx > 0 && ry > 0)) return out;  // draws nothing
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

// Subpaths of fewer than three distinct points enclose nothing.
std::vector<Ring> fillableRings(const std::vector<Ring>& subpaths) {
    std::vector<Ring> out;
    for (const Ring& ring : subpaths) {
        Ring clean = withoutRepeats(ring);
        if (distinctPoints(clean) >= 3) out.push_back(std::move(clean));
    }
    return out;
}

void drawMarkers(Walk& w, const PathOutlines& read, const Context& c);

// 0 for the finish, n for gate n, -1 for any other element: by its id or its
// Inkscape label.
long goalMarkOf(const XMLElement* e) {
    for (const char* attribute : {"id", "inkscape:label"}) {
        const char* text = e->Attribute(attribute);
        if (!text) continue;
        const std::string name = text;
        if (name == "finish") return 0;
        if (name.size() > 4 && name.size() <= 8 && name.compare(0, 4, "gate") == 0 && name[4] != '0' &&
            name.find_first_not_of("0123456789", 4) == std::string::npos)
            return std::stol(name.substr(4));
    }
    return -1;
}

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
        w.stopped = read.budgetExhausted;
        return;
    }
    GoalElement& goal = w.goals[static_cast<std::size_t>(c.goalIndex)];
    for (const Ring& ring : read.subpaths)
        for (Point p : ring) {
            goal.minX = std::min(goal.minX, p.x);
            goal.maxX = std::max(goal.maxX, p.x);
            goal.minY = std::min(goal.minY, p.y);
            goal.maxY = std::max(goal.maxY, p.y);
        }
}

void readShape(Walk& w, const XMLElement* e, const std::string& kind, const std::string& name, const Context& c) {
    if (c.goalIndex >= 0) {
        readGoalShape(w, e, kind, name, c);
        return;
    }
    const bool filled = c.inClip || (c.style.fill && kind != "line");
    const double scale = std::sqrt(std::fabs(c.toWorld.a * c.toWorld.d - c.toWorld.b * c.toWorld.c));
    const bool stroked = !c.inClip && c.style.stroke && c.style.strokeWidth > 0 && scale > 0;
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
    if (!filled && !stroked) return;
    Paint paint;
    paint.origin = w.fileName + ": " + name;
    paint.clips = c.clips;
    paint.evenOdd = c.inClip ? c.style.clipEvenOdd : c.style.evenOdd;
    if (filled) paint.fill = fillableRings(read.subpaths);
    if (stroked) {
        const Affine& m = c.toWorld;
        const double tiny = 1e-9 * stretch(m);
        // Rotations, uniform scales and mirrors keep a band a band of the scaled width.
        const bool conformal = (std::fabs(m.a - m.d) <= tiny && std::fabs(m.b + m.c) <= tiny) ||
                               (std::fabs(m.a + m.d) <= tiny && std::fabs(m.b - m.c) <= tiny);
        const Affine back = inverse(m);
        paint.linesLocal = !conformal;
        paint.lineSpace = m;
        paint.stroke = Stroke{c.style.strokeWidth * (conformal ? scale : 1), c.style.join, c.style.cap,
                              c.style.miterLimit};
        for (size_t i = 0; i < read.subpaths.size(); ++i) {
            Ring line = withoutRepeats(read.subpaths[i], read.closed[i]);
            if (!conformal)
                for (Point& p : line) p = apply(back, p);
            if (line.size() < 2) continue;
            paint.lines.push_back(std::move(line));
            paint.closed.push_back(read.closed[i]);
        }
    }
    if (paint.fill.empty() && paint.lines.empty()) return;
    if (c.inMask && !c.maskByAlpha) {
        // Black paint in a mask hides what the paint before it let through.
        const bool fillHides = !c.style.fillLuminous, strokeHides = !c.style.strokeLuminous;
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
        paint.hides = paint.fill.empty() ? strokeHides : fillHides;
    }
    c.sink->push_back(std::move(paint));
}

void visitElement(Walk& w, const XMLElement* e, const Context& parent);

void visitChildren(Walk& w, const XMLElement* parent, const Context& c) {
    for (const XMLElement* e = parent->FirstChildElement(); e && !w.stopped; e = e->NextSiblingElement())
        visitElement(w, e, c);
}

const char* referenceOf(const XMLElement* e) {
    const char* href = e->Attribute("href");
    return href ? href : e->Attribute("xlink:href");
}

// The id in "url(#id)" (quotes and spaces allowed), or "".
std::string urlTarget(const std::string& value) {
    if (value.compare(0, 4, "url(") != 0) return "";
    const size_t close = value.find(')');
    if (close == std::string::npos) return "";
    std::string ref = value.substr(4, close - 4);
    ref.erase(std::remove_if(ref.begin(), ref.end(), [](char ch) { return ch == ' ' || ch == '"' || ch == '\''; }),
              ref.end());
    return !ref.empty() && ref[0] == '#' ? ref.substr(1) : "";
}

// A rectangle of the current user space that bounds everything drawn after
// it (the viewport of a nested svg, a symbol or a clone of one).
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

// What a mask's or a marker's content inherits: the styles of the element
// and its ancestors in the document, not those of the shape it serves.
Style styleOfAncestors(Walk& w, const XMLElement* e) {
    auto known = w.ancestorStyles.find(e);
    if (known != w.ancestorStyles.end()) return known->second;
    std::vector<const XMLElement*> chain;
    for (const XMLElement* a = e; a; a = a->Parent() ? a->Parent()->ToElement() : nullptr) chain.push_back(a);
    Style s;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        s = inheritedStyle(w, s, declaredProperties(w, *it, kindOf(*it)), 100);
    w.ancestorStyles.emplace(e, s);
    return s;
}

// A mask shows what it covers where its content paints anything brighter
// than black (any paint for mask-type alpha): the ground keeps the masked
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

Affine translation(Point p) { return Affine{1, 0, 0, 1, p.x, p.y}; }

// One marker at a vertex (in the shape's user space), turned by angle
// (radians) unless the marker gives its own orient.
void placeMarker(Walk& w, const XMLElement* marker, Point at, double angle, bool start, const Context& c) {
    std::string error;
    double width, height, refX, refY;
    if (!lengthAttr(marker, c, "markerWidth", Axis::X, 3, width, error) ||
        !lengthAttr(marker, c, "markerHeight", Axis::Y, 3, height, error) ||
        !lengthAttr(marker, c, "refX", Axis::X, 0, refX, error) || !lengthAttr(marker, c, "refY", Axis::Y, 0, refY, error) ||
        !(width > 0 && height > 0))
        return;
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
    const double scale = units && std::strcmp(units, "userSpaceOnUse") == 0 ? 1 : c.style.strokeWidth;
    ViewBox box;
    const char* vb = marker->Attribute("viewBox");
    const bool hasBox = vb && parseViewBox(vb, box);
    const Affine content =
        hasBox ? viewBoxTransform(box, 0, 0, width, height, marker->Attribute("preserveAspectRatio")) : Affine{};
    Affine place = compose(c.toWorld, translation(at));
    place = compose(place, Affine{std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), 0, 0});
    place = compose(place, Affine{scale, 0, 0, scale, 0, 0});
    const Point ref = apply(content, Point{refX, refY});
    place = compose(place, translation(Point{-ref.x, -ref.y}));
    const Declarations d = declaredProperties(w, marker, "marker");
    Context inner = c;
    inner.toWorld = place;
    const std::string* overflow = property(d, "overflow");
    if (!(overflow && (*overflow == "visible" || *overflow == "auto"))) clipToRectangle(w, inner, 0, 0, width, height);
    inner.toWorld = compose(place, content);
    inner.viewportWidth = hasBox ? box.width : width;
    inner.viewportHeight = hasBox ? box.height : height;
    inner.style = styleOfAncestors(w, marker);
    inner.depth = c.depth + 1;
    w.marking.push_back(marker);
    visitChildren(w, marker, inner);
    w.marking.pop_back();
}

// Markers are drawn at the vertices of paths, lines, polylines and
// polygons: marker-start at the first, marker-end at the last, marker-mid
// at every other (a subpath closed by Z ends again at its start). They turn
// with the bisector of the path's directions in and out of the vertex.
void drawMarkers(Walk& w, const PathOutlines& read, const Context& c) {
    const Affine& m = c.toWorld;
    const double det = m.a * m.d - m.b * m.c;
    if (!(std::fabs(det) > 0)) return;
    const Affine back = inverse(m);
    struct Vertex {
        Point at;
        double angle;
    };
    auto userAngle = [&back](Point world) {
        return std::atan2(back.b * world.x + back.d * world.y, back.a * world.x + back.c * world.y);
    };
    std::vector<Vertex> vertices;
    for (size_t s = 0; s < read.subpaths.size(); ++s) {
        for (const PathOutlines::Vertex& v : read.vertices[s]) {
            const bool hasIn = !(v.in.x == 0 && v.in.y == 0), hasOut = !(v.out.x == 0 && v.out.y == 0);
            const double in = hasIn ? userAngle(v.in) : 0, out = hasOut ? userAngle(v.out) : in;
            double angle = hasIn ? in : out;
            if (hasIn && hasOut) {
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

// Only what renders is descended: definitions, clip paths, masks, markers,
// patterns, symbols (unless cloned), text, images and metadata hold no ground.
void visitElement(Walk& w, const XMLElement* e, const Context& parent) {
    const std::string kind = kindOf(e);
    const bool container = kind == "g" || kind == "a" || kind == "switch" || kind == "svg";
    if (!container && kind != "use" && !isShapeKind(kind)) return;
    if (parent.inClip && !(kind == "use" || isShapeKind(kind))) return;
    if (!conditionsHold(e)) return;
    const std::string name = nameOf(w, e, kind) + parent.via;
    if (parent.depth + 1 > kMaxNesting) {
        report(w, e, name, "the drawing nests or clones elements too deeply to be a level (more than " +
                               std::to_string(kMaxNesting) + " levels)");
        w.stopped = true;
        return;
    }
    if (--w.visitsLeft < 0) {
        report(w, e, name, "the drawing has too many elements, clones counted (more than " +
                               std::to_string(kVisitBudget) + "), far more than a level can hold");
        w.stopped = true;
        return;
    }
    const Declarations d = declaredProperties(w, e, kind);
    if (const std::string* display = property(d, "display"); display && *display == "none") return;
    if (const std::string* opacity = property(d, "opacity"); opacity && numberIsZero(*opacity)) return;

    Context c = parent;
    c.depth = parent.depth + 1;
    c.style = inheritedStyle(w, parent.style, d, percentBase(parent, Axis::Both));
    Affine own;
    std::string why;
    if (const char* t = e->Attribute("transform"); t && !parseTransform(t, own, why)) {
        report(w, e, name, why);
        return;
    }
    c.toWorld = compose(parent.toWorld, own);
    if (c.goalIndex < 0 && !parent.inClip && !parent.inMask) {
        if (const long mark = goalMarkOf(e); mark >= 0) {
            c.goalIndex = static_cast<int>(w.goals.size());
            w.goals.push_back({name, mark});
        }
    }
    if (!parent.inClip) {
        applyClipPath(w, e, d, c);
        applyMask(w, e, d, c);
    }

    if (kind == "svg") {
        if (placeViewport(w, e, name, d, c, e)) visitChildren(w, e, c);
    } else if (kind == "switch") {
        for (const XMLElement* child = e->FirstChildElement(); child; child = child->NextSiblingElement()) {
            if (!conditionsHold(child)) continue;
            visitElement(w, child, c);
            break;
        }
    } else if (container) {
        visitChildren(w, e, c);
    } else if (kind == "use") {
        expandUse(w, e, name, c);
    } else if (c.style.visible || parent.inClip) {
        readShape(w, e, kind, name, c);
    }
}

// tinyxml2's messages name its own error codes; these say what is wrong.
std::string xmlProblem(tinyxml2::XMLError error) {
    switch (error) {
        case tinyxml2::XML_ERROR_PARSING_ELEMENT: return "a tag is not written properly or not closed";
        case tinyxml2::XML_ERROR_PARSING_ATTRIBUTE:
            return "an attribute is not written properly (name=\"value\" expected, each name once per element)";
        case tinyxml2::XML_ERROR_PARSING_TEXT: return "text between tags cannot be read";
        case tinyxml2::XML_ERROR_PARSING_CDATA: return "a CDATA section is not closed";
        case tinyxml2::XML_ERROR_PARSING_COMMENT: return "a comment is not closed (<!-- without -->)";
        case tinyxml2::XML_ERROR_PARSING_DECLARATION: return "a <?...?> declaration is not closed";
        case tinyxml2::XML_ERROR_PARSING_UNKNOWN: return "a <!...> section is not closed";
        case tinyxml2::XML_ERROR_EMPTY_DOCUMENT: return "the file holds no XML element";
        case tinyxml2::XML_ERROR_MISMATCHED_ELEMENT: return "an end tag does not match the element it closes";
        case tinyxml2::XML_ELEMENT_DEPTH_EXCEEDED: return "elements are nested too deeply";
        default: return "the file is not well-formed XML";
    }
}

// The most attributes any one start tag carries, counted without parsing:
// '=' signs inside a tag, outside quoted values, comments and CDATA.
struct AttributeScan {
    int most = 0;
    int line = 1;  // of the tag with the most
};

AttributeScan countAttributes(const std::string& text) {
    AttributeScan scan;
    int line = 1, tagLine = 1, count = 0;
    bool inTag = false;
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\n') ++line;
        if (!inTag) {
            if (ch != '<') continue;
            const char* skipTo = nullptr;
            if (text.compare(i, 4, "<!--") == 0) skipTo = "-->";
            else if (text.compare(i, 9, "<![CDATA[") == 0) skipTo = "]]>";
            if (skipTo) {
                size_t end = text.find(skipTo, i);
                if (end == std::string::npos) break;
                line += static_cast<int>(std::count(text.begin() + static_cast<std::ptrdiff_t>(i),
                                                    text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
                i = end;
                continue;
            }
            inTag = true;
            tagLine = line;
            count = 0;
        } else if (quote) {
            if (ch == quote) quote = 0;
        } else if (ch == '"' || ch == '\'') {
            quote = ch;
        } else if (ch == '=') {
            if (++count > scan.most) {
                scan.most = count;
                scan.line = tagLine;
            }
        } else if (ch == '>') {
            inTag = false;
        }
    }
    return scan;
}

// The document's own size, in CSS pixels, and what maps its user units there.
void enterDocument(Walk& w, const XMLElement* root, Context& c) {
    ViewBox box;
    const bool hasBox = root->Attribute("viewBox") && parseViewBox(root->Attribute("viewBox"), box);
    double width = hasBox ? box.width : 0, height = hasBox ? box.height : 0;
    std::string why;
    for (auto [attr, out] : {std::pair<const char*, double*>{"width", &width}, {"height", &height}}) {
        const char* text = root->Attribute(attr);
        if (!text || std::strchr(text, '%')) continue;  // a share of a page we do not have
        double v;
        if (parseLength(text, v, why) && v > 0) *out = v;
    }
    w.result.width = width;
    w.result.height = height;
    const Declarations d = declaredProperties(w, root, "svg");
    c.style = inheritedStyle(w, c.style, d, 100);
    if (hasBox && width > 0 && height > 0) {
        enterViewport(w, root, d, c, 0, 0, width, height, false);
    } else {
        c.viewportWidth = width > 0 ? width : 100;
        c.viewportHeight = height > 0 ? height : 100;
    }
    Affine own;
    if (const char* t = root->Attribute("transform"); t && parseTransform(t, own, why)) c.toWorld = compose(c.toWorld, own);
}

}  // namespace

SvgDrawing readSvg(const std::string& svgText, const std::string& fileName, double scale) {
    Walk w;
    w.fileName = fileName;
    if (svgText.size() > maxInputBytes) {
        w.result.errors.push_back(SourceError{fileName, "the drawing is larger than " +
                                                            std::to_string(maxInputBytes >> 20) + " MiB"});
        return w.result;
    }
    const AttributeScan attributes = countAttributes(svgText);
    if (attributes.most > kMaxAttributesPerElement) {
        w.result.errors.push_back(SourceError{
            fileName + ":" + std::to_string(attributes.line),
            "an element has " + std::to_string(attributes.most) + " attributes, more than the " +
                std::to_string(kMaxAttributesPerElement) + " a drawing may give one element"});
        return w.result;
    }
    tinyxml2::XMLDocument doc;
    if (doc.Parse(svgText.data(), svgText.size()) != tinyxml2::XML_SUCCESS) {
        w.result.errors.push_back(SourceError{fileName + ":" + std::to_string(doc.ErrorLineNum()),
                                              "XML error: " + xmlProblem(doc.ErrorID())});
        return w.result;
    }
    const XMLElement* root = doc.RootElement();
    if (!root || kindOf(root) != "svg") {
        std::string found = root ? excerpt(root->Name()) : "nothing";
        w.result.errors.push_back(SourceError{fileName, "not an SVG drawing: the root element is " + found});
        return w.result;
    }
    indexDocument(w, root);
    Context c;
    c.toWorld = Affine{scale, 0, 0, scale, 0, 0};
    c.sink = &w.result.paints;
    enterDocument(w, root, c);
    visitChildren(w, root, c);
    for (const GoalElement& goal : w.goals) {
        GoalMark mark{w.fileName + ": " + goal.name, goal.mark == 0, goal.mark, {}};
        const std::string why = goal.minX <= goal.maxX
                                    ? fileBoxOf(goal.minX, goal.minY, goal.maxX, goal.maxY, mark.box)
                                    : "draws nothing to take a box from";
        if (why.empty())
            w.result.goalMarks.push_back(mark);
        else
            w.result.errors.push_back(SourceError{mark.where, why});
    }
    if (w.suppressed > 0)
        w.result.errors.push_back(SourceError{fileName, "and " + std::to_string(w.suppressed) + " more errors"});
    return w.result;
}

}  // namespace leveltool
