/*
 * Turns CSS text into declarations and rules, and narrows down which rules can apply to an
 * element. A sheet loses its comments and is cut into blocks; each selector in a block's comma
 * list that can be parsed becomes a rule of its own, with a copy of the declarations, a
 * specificity and a running order number. StyleSheetIndex files the rules by id, class or element
 * and returns candidates, on which selects is the exact test. Both lookups expect class lists as
 * classNames makes them. The index holds positions in the sheet, not rules, so it must be built
 * again when the sheet changes.
 */
#include "tools/level/svg_style.h"

#include <algorithm>
#include <sstream>

namespace leveltool {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b])) ++b;
    while (e > b && isSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string lowered(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string withoutComments(const std::string& css) {
    std::string out;
    for (size_t i = 0; i < css.size(); ++i) {
        if (css.compare(i, 2, "/*") == 0) {
            size_t end = css.find("*/", i + 2);
            // A comment that is never closed swallows the rest of the text.
            if (end == std::string::npos) break;
            i = end + 1;
            out += ' ';
        } else {
            out += css[i];
        }
    }
    return out;
}

bool isNameChar(char c) {
    // Bytes from 0x80 up belong to non-ASCII characters in UTF-8 and are allowed in names; the
    // cast is needed where char is signed.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// A compound selector such as "rect.a.b#c"; false for anything else.
bool parseSelector(const std::string& text, Selector& out) {
    // The parts are written to out as they are read, so after a false result it may be half filled
    // and must be thrown away. "rect.a.b#c" adds 1 + 100 + 100 + 10000 = 10201 to the specificity.
    const std::string t = trimmed(text);
    if (t.empty()) return false;
    size_t i = 0;
    if (t[0] == '*') {
        out.element = "*";
        i = 1;
    } else {
        while (i < t.size() && isNameChar(t[i])) ++i;
        // Empty for a selector such as ".a", which selects treats like "*".
        out.element = t.substr(0, i);
        if (!out.element.empty()) out.specificity += 1;
    }
    while (i < t.size()) {
        const char kind = t[i++];
        size_t start = i;
        while (i < t.size() && isNameChar(t[i])) ++i;
        const std::string name = t.substr(start, i - start);
        if (name.empty()) return false;
        if (kind == '.') {
            out.classes.push_back(name);
            out.specificity += 100;
        } else if (kind == '#') {
            out.id = name;
            out.specificity += 10000;
        } else {
            // The space in "g rect" lands here, being neither a dot nor a hash.
            return false;  // combinators, pseudo-classes, attribute selectors
        }
    }
    return true;
}

}  // namespace

Declarations parseDeclarations(const std::string& text, PropertyFilter keep) {
    Declarations out;
    std::istringstream parts(withoutComments(text));
    std::string part;
    while (std::getline(parts, part, ';')) {
        const size_t colon = part.find(':');
        if (colon == std::string::npos) continue;
        std::string name = lowered(trimmed(part.substr(0, colon)));
        std::string value = trimmed(part.substr(colon + 1));
        const size_t bang = value.find('!');
        // "red !important" is stored as plain "red"; the mark leaves no trace in the result.
        if (bang != std::string::npos) value = trimmed(value.substr(0, bang));
        // A later declaration of the same property replaces an earlier one. Without a filter every
        // named property is kept; the filter sees the name in lower case.
        if (!name.empty() && (!keep || keep(name))) out[name] = value;
    }
    return out;
}

// Numbering starts at firstOrder, so that a caller with several sheets can let one carry on from
// another.
std::vector<StyleRule> parseStyleSheet(const std::string& cssText, int firstOrder, PropertyFilter keep) {
    const std::string css = withoutComments(cssText);
    std::vector<StyleRule> rules;
    int order = firstOrder;
    size_t i = 0;
    while (i < css.size()) {
        const size_t open = css.find('{', i);
        if (open == std::string::npos) break;
        std::string prelude = trimmed(css.substr(i, open - i));
        // Skip a block, nested blocks included (at-rules such as @media).
        size_t depth = 1, close = open + 1;
        while (close < css.size() && depth > 0) {
            if (css[close] == '{') ++depth;
            if (css[close] == '}') --depth;
            ++close;
        }
        // "@import url(x);" and similar statements end in ';' before any block
        // (passed over in place: a run of a million of them is one pass).
        size_t statement = 0;
        // "@import url(x); rect" is moved on to "rect", whereas "@media print" has no semicolon
        // and keeps its '@', which makes the code below pass over its whole block.
        while (statement < prelude.size() && prelude[statement] == '@') {
            const size_t semicolon = prelude.find(';', statement);
            if (semicolon == std::string::npos) break;
            statement = semicolon + 1;
            while (statement < prelude.size() && isSpace(prelude[statement])) ++statement;
        }
        prelude.erase(0, statement);
        // close is one past the matching brace: in "a{b:c}" open is 1 and close 6, so the body is
        // the 3 characters from position 2.
        const Declarations body = !prelude.empty() && prelude[0] != '@'
                                      ? parseDeclarations(css.substr(open + 1, close - open - 2), keep)
                                      : Declarations{};
        if (!body.empty()) {  // a rule that declares nothing changes nothing
            std::istringstream selectors(prelude);
            std::string one;
            // A selector that is not supported costs only itself: "rect, g > path" still yields
            // the rule for rect, and the failed one uses up no order number.
            while (std::getline(selectors, one, ',')) {
                StyleRule rule;
                if (parseSelector(one, rule.selector)) {
                    rule.declarations = body;
                    rule.order = order++;
                    rules.push_back(std::move(rule));
                }
            }
        }
        i = close;
    }
    return rules;
}

std::vector<std::string> classNames(const std::string& classAttr) {
    std::vector<std::string> names;
    std::istringstream words(classAttr);
    std::string name;
    while (words >> name) names.push_back(name);
    // Sorted for the binary search in selects, and without duplicates so that candidates does not
    // add the same class's rules twice.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

bool selects(const Selector& s, const std::string& element, const std::vector<std::string>& classes,
             const std::string& id) {
    // An empty part of the selector demands nothing; the parts that are given must all match,
    // every class included.
    if (!s.element.empty() && s.element != "*" && s.element != element) return false;
    if (!s.id.empty() && s.id != id) return false;
    for (const std::string& wanted : s.classes)
        if (!std::binary_search(classes.begin(), classes.end(), wanted)) return false;
    return true;
}

void StyleSheetIndex::build(const std::vector<StyleRule>& sheet) {
    *this = StyleSheetIndex{};
    for (std::size_t i = 0; i < sheet.size(); ++i) {
        const Selector& s = sheet[i].selector;
        // Each rule is filed under one name that it requires, the id before a class before the
        // element, so a lookup by an element's own names cannot miss it. "rect.a.b" is found under
        // class "a" alone.
        if (!s.id.empty())
            byId_[s.id].push_back(i);
        else if (!s.classes.empty())
            byClass_[s.classes.front()].push_back(i);
        else if (!s.element.empty() && s.element != "*")
            byElement_[s.element].push_back(i);
        else
            anyElement_.push_back(i);
    }
}

// The result may hold too much but leaves out no match: "rect.a" also comes back for a circle of
// class "a", so the other parts remain to be tested.
std::vector<std::size_t> StyleSheetIndex::candidates(const std::string& element, const std::vector<std::string>& classes,
                                                     const std::string& id) const {
    // Each list is in sheet order and every rule is filed once: one list
    // alone is already in order.
    std::vector<std::size_t> found = anyElement_;
    int lists = found.empty() ? 0 : 1;
    auto add = [&](const std::map<std::string, std::vector<std::size_t>>& filed, const std::string& key) {
        const auto rules = filed.find(key);
        if (rules == filed.end()) return;
        found.insert(found.end(), rules->second.begin(), rules->second.end());
        ++lists;
    };
    if (!id.empty()) add(byId_, id);
    add(byElement_, element);
    for (const std::string& name : classes) add(byClass_, name);
    // Positions from several lists are sorted back into sheet order.
    if (lists > 1) std::sort(found.begin(), found.end());
    return found;
}

}  // namespace leveltool
