#include "tools/level/svg.h"

// The SVG reader walks the document element by element and hands on what
// each shape paints. Its parts, each in a file of its own:
//
//   svg.cpp          the walk: the document, its size, each element in turn,
//                    and readSvg, the entry
//   svg_walk.h       the walk's state and style, shared by the parts
//   svg_cascade.cpp  declared properties, inheritance, <switch> conditions
//   svg_shapes.cpp   basic shapes as path data; fills and strokes as paints
//   svg_clips.cpp    clip-path regions and viewport rectangles
//   svg_masks.cpp    masks
//   svg_markers.cpp  markers at the vertices of shapes
//   svg_use.cpp      nested viewports and <use> clones
//
// Below them: svg_syntax.h (numbers, lengths, transforms), svg_path.h (path
// data) and svg_style.h (style attributes and sheets).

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

// Inkscape may write elements with an explicit "svg:" prefix.
std::string kindOf(const XMLElement* e) {
    std::string name = e->Name();
    return name.compare(0, 4, "svg:") == 0 ? name.substr(4) : name;
}

namespace {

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
            std::vector<StyleRule> rules = parseStyleSheet(textOf(e), static_cast<int>(w.sheet.size()), isReadProperty);
            w.sheet.insert(w.sheet.end(), rules.begin(), rules.end());
        }
        std::vector<const XMLElement*> children;
        for (const XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) children.push_back(c);
        todo.insert(todo.end(), children.rbegin(), children.rend());
    }
    w.sheetIndex.build(w.sheet);
}

}  // namespace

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

void visitChildren(Walk& w, const XMLElement* parent, const Context& c) {
    for (const XMLElement* e = parent->FirstChildElement(); e && !w.stopped; e = e->NextSiblingElement())
        visitElement(w, e, c);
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

namespace {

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

}  // namespace leveltool::svgwalk

namespace leveltool {

using namespace svgwalk;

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
