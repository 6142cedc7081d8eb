#pragma once
// The CSS side of SVG: style declarations ("fill:none; stroke:#000") and
// <style> sheets whose rules select elements by name, class and id.

#include <map>
#include <map>
#include <string>
#include <vector>

namespace leveltool {

using Declarations = std::map<std::string, std::string>;  // property -> value, both trimmed

// "a:b; c : d" -> {a: b, c: d}; a declaration without ':' is skipped, and a
// trailing "!important" is dropped.
// Which properties a reader keeps (nullptr: all); the rest are dropped as
// they are read, so declarations nobody reads cost nothing afterwards.
using PropertyFilter = bool (*)(const std::string& name);

Declarations parseDeclarations(const std::string& text, PropertyFilter keep = nullptr);

// One compound selector: an optional element name, classes and an id, all
// of which must match ("rect.guide#g1", ".hidden", "*").
struct Selector {
    std::string element;  // "" or "*" for any
    std::vector<std::string> classes;
    std::string id;
    int specificity = 0;
};

struct StyleRule {
    Selector selector;
    Declarations declarations;
    int order = 0;  // place in the sheet, for equal specificity
};

// The rules of a style sheet; at-rules, comments and rules whose selectors
// need more than one element (combinators, pseudo-classes, attributes) are
// left out, as none of them hide or show ground in drawings seen so far.
// Rules left without declarations are left out.
std::vector<StyleRule> parseStyleSheet(const std::string& css, int firstOrder = 0, PropertyFilter keep = nullptr);

// The rules of a sheet filed by what an element must have for them to apply
// (an id, else a class, else an element name; the rest apply to any element),
// so that matching an element looks at the few rules that can select it, not
// at every rule of a sheet of thousands.
class StyleSheetIndex {
public:
    void build(const std::vector<StyleRule>& sheet);
    // The places in the sheet, in order, of the rules that may select an
    // element of this kind, classes (classNames) and id (selects() decides).
    std::vector<std::size_t> candidates(const std::string& element, const std::vector<std::string>& classes,
                                        const std::string& id) const;

private:
    std::map<std::string, std::vector<std::size_t>> byId_, byClass_, byElement_;
    std::vector<std::size_t> anyElement_;
};

// The names of a class attribute, split at white space, sorted and each once.
std::vector<std::string> classNames(const std::string& classAttr);

// classes: the element's, as classNames gives them, so that a selector of
// many classes costs a search for each, whatever the element's number.
bool selects(const Selector& s, const std::string& element, const std::vector<std::string>& classes,
             const std::string& id);

}  // namespace leveltool
