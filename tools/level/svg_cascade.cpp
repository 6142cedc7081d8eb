// The cascade: which properties an element declares (presentation attributes,
// the style sheet, the style attribute), what a shape inherits from them, and
// the conditions of <switch>.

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

// The properties that decide whether and how a shape paints.
const char* const kProperties[] = {"fill",           "fill-rule",         "fill-opacity",    "stroke",
                                   "stroke-width",   "stroke-linejoin",   "stroke-linecap",  "stroke-miterlimit",
                                   "stroke-opacity", "visibility",        "display",         "opacity",
                                   "clip-path",      "clip-rule",         "overflow",        "mask",
                                   "mask-type",      "marker-start",      "marker-mid",      "marker-end"};

// The properties of an element whose class or style attribute is longer
// than this are worked out once, however often the element is cloned.
const std::size_t kLongAttribute = 256;

bool hasLongAttribute(const XMLElement* e, const char* name) {
    const char* value = e->Attribute(name);
    return value && strnlen(value, kLongAttribute + 1) > kLongAttribute;
}

}  // namespace

bool isReadProperty(const std::string& name) {
    return name == "marker" ||
           std::any_of(std::begin(kProperties), std::end(kProperties), [&name](const char* p) { return name == p; });
}

Declarations declaredProperties(Walk& w, const XMLElement* e, const std::string& kind) {
    if (!hasLongAttribute(e, "class") && !hasLongAttribute(e, "style")) return cascadeOf(w, e, kind);
    const auto key = std::make_pair(e, kind);
    auto known = w.longDeclarations.find(key);
    if (known == w.longDeclarations.end()) known = w.longDeclarations.emplace(key, cascadeOf(w, e, kind)).first;
    return known->second;
}

// Presentation attributes, then the sheet's rules by specificity and order,
// then the style attribute, each overriding the one before.
Declarations cascadeOf(Walk& w, const XMLElement* e, const std::string& kind) {
    Declarations out;
    for (const char* name : kProperties)
        if (const char* v = e->Attribute(name)) out[name] = v;
    if (!w.sheet.empty() && w.sheetTriesLeft >= 0) {
        const char* cls = e->Attribute("class");
        const char* idAttr = e->Attribute("id");
        const std::string id = idAttr ? idAttr : "";
        const std::vector<std::string> classes = classNames(cls ? cls : "");
        const std::vector<std::size_t> candidates = w.sheetIndex.candidates(kind, classes, id);
        // A try costs a search for each class its selector asks for.
        for (std::size_t i : candidates) w.sheetTriesLeft -= 1 + static_cast<long>(w.sheet[i].selector.classes.size());
        if (w.sheetTriesLeft < 0) {
            w.result.errors.push_back(SourceError{
                w.fileName, "its style sheet's rules would be tried on its elements more than " +
                                std::to_string(kSheetTryBudget) +
                                " times (many rules selecting the same element name, class or *), far more than "
                                "a drawing needs"});
            w.stopped = true;
            return out;
        }
        // Each property from the most specific rule, the last of equals:
        // the candidates come in sheet order.
        std::map<std::string, const StyleRule*> winner;
        for (std::size_t i : candidates) {
            const StyleRule& rule = w.sheet[i];
            if (!selects(rule.selector, kind, classes, id)) continue;
            for (const auto& d : rule.declarations) {
                const StyleRule*& won = winner[d.first];
                if (!won || rule.selector.specificity >= won->selector.specificity) won = &rule;
            }
        }
        for (const auto& [name, rule] : winner) out[name] = rule->declarations.at(name);
    }
    if (const char* style = e->Attribute("style"))
        for (const auto& d : parseDeclarations(style, isReadProperty)) out[d.first] = d.second;
    return out;
}

const std::string* property(const Declarations& d, const char* name) {
    auto found = d.find(name);
    if (found == d.end() || found->second == "inherit") return nullptr;
    return &found->second;
}

namespace {

// Black has no luminance, so inside a mask it hides what the mask covers.
// Gradients and other servers count as bright: their stops rarely are all black.
bool isBlack(std::string value) {
    value.erase(std::remove(value.begin(), value.end(), ' '), value.end());
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return value == "black" || value == "#000" || value == "#000000" || value == "rgb(0,0,0)" ||
           value == "rgb(0%,0%,0%)";
}

}  // namespace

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

}  // namespace leveltool::svgwalk
