#pragma once
// The SVG reader's parts (listed at the top of svg.cpp) share the walk's
// state through this header; nothing outside the reader uses it.

#include <tinyxml2.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "level/level_format.h"
#include "tools/level/svg.h"
#include "tools/level/svg_path.h"
#include "tools/level/svg_style.h"
#include "tools/level/svg_syntax.h"

namespace leveltool::svgwalk {

using tinyxml2::XMLElement;

// A level holds maxTriangles triangles, so no buildable drawing comes near
// these; they only keep hostile or broken files from eating memory and time.
const long kPointBudget = 400000;
const size_t kMaxSubpaths = maxTriangles;
const int kMaxNesting = 256;
// Clones of clones multiply: this many element visits end the walk.
const long kVisitBudget = 1000000;
// A sheet's rules that an index cannot tell apart (200,000 rules on `rect`,
// or on `*`) are each tried on every element they may select, each try a
// tenth of a microsecond or more: rules times elements (clones counted)
// past this end the walk, as 200,000 such rules over 20,000 elements took
// minutes.
const long kSheetTryBudget = 20000000;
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
    long sheetTriesLeft = kSheetTryBudget;
    std::map<std::string, const XMLElement*> byId;
    std::map<const XMLElement*, int> ordinal;  // place among the elements of its kind, from 1
    std::vector<const XMLElement*> expanding;  // use elements being expanded, to catch cycles
    std::vector<const XMLElement*> masking;    // masks being read, to catch masks that mask themselves
    std::vector<const XMLElement*> marking;    // markers being drawn, likewise
    std::map<const XMLElement*, Style> ancestorStyles;
    std::vector<StyleRule> sheet;  // only the properties the reader reads
    // Of elements with a long class or style attribute, by element and kind.
    std::map<std::pair<const XMLElement*, std::string>, Declarations> longDeclarations;
    StyleSheetIndex sheetIndex;  // of sheet
    std::set<const XMLElement*> reported;  // one message per element, however often it is cloned
    size_t suppressed = 0;
    std::map<std::tuple<const XMLElement*, double, double, double, double, double, double>, int> clipCache;
    bool stopped = false;
    std::vector<GoalElement> goals;
};

// The shapes other than path are restated as path data, so that one reader
// checks coordinates and flattens their curves. An empty d with no error is a
// shape that draws nothing (a rect of no size).
struct Outline {
    std::string d;
    std::string error;
};

enum class Axis { X, Y, Both };

// svg.cpp
std::string kindOf(const XMLElement* e);
std::string nameOf(Walk& w, const XMLElement* e, const std::string& kind);
void report(Walk& w, const XMLElement* e, const std::string& element, const std::string& what);
void visitChildren(Walk& w, const XMLElement* parent, const Context& c);
void visitElement(Walk& w, const XMLElement* e, const Context& parent);

// svg_cascade.cpp
Declarations cascadeOf(Walk& w, const XMLElement* e, const std::string& kind);
// cascadeOf, kept for elements that are slow to work out.
Declarations declaredProperties(Walk& w, const XMLElement* e, const std::string& kind);
const std::string* property(const Declarations& d, const char* name);
bool isReadProperty(const std::string& name);  // a property the walk looks at
bool numberIsZero(const std::string& text);
bool paints(const Walk& w, const std::string& value);
Style inheritedStyle(const Walk& w, const Style& parent, const Declarations& d, double diagonal);
bool conditionsHold(const XMLElement* e);
const char* referenceOf(const XMLElement* e);
std::string urlTarget(const std::string& value);
Style styleOfAncestors(Walk& w, const XMLElement* e);

// svg_shapes.cpp
double percentBase(const Context& c, Axis axis);
bool lengthAttr(const XMLElement* e, const Context& c, const char* name, Axis axis, double fallback, double& out,
                std::string& error);
bool isShapeKind(const std::string& kind);
Outline outlineOf(const XMLElement* e, const std::string& kind, const Context& c);
long goalMarkOf(const XMLElement* e);
void readShape(Walk& w, const XMLElement* e, const std::string& kind, const std::string& name, const Context& c);

// svg_clips.cpp
void clipToRectangle(Walk& w, Context& c, double x, double y, double width, double height);
bool boundingBoxOf(Walk& w, const XMLElement* e, const Context& c, Affine& box);
void applyClipPath(Walk& w, const XMLElement* e, const Declarations& d, Context& c);

// svg_masks.cpp
void applyMask(Walk& w, const XMLElement* e, const Declarations& d, Context& c);

// svg_markers.cpp
void drawMarkers(Walk& w, const PathOutlines& read, const Context& c);

// svg_use.cpp
void enterViewport(Walk& w, const XMLElement* e, const Declarations& d, Context& c, double x, double y, double width,
                   double height, bool clip);
bool placeViewport(Walk& w, const XMLElement* e, const std::string& name, const Declarations& d, Context& c,
                   const XMLElement* sizeFrom);
void expandUse(Walk& w, const XMLElement* use, const std::string& name, const Context& c);

}  // namespace leveltool::svgwalk
