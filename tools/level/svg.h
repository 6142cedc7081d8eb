#pragma once
// Reading what an SVG drawing paints: every filled and every stroked shape,
// in world units, with the clips that bound it. Turning that into ground is
// the job of svg_ground.h.

#include <string>
#include <vector>

#include "tools/level/goal_source.h"
#include "tools/level/shapes.h"
#include "tools/level/svg_syntax.h"

namespace leveltool {

enum class LineJoin { Miter, Round, Bevel };
enum class LineCap { Butt, Round, Square };

struct Stroke {
    double width = 0;  // world units; 0 when the shape is not stroked
    LineJoin join = LineJoin::Miter;
    LineCap cap = LineCap::Butt;
    double miterLimit = 4;
};

// One painted shape. Fill subpaths are taken as closed; stroked subpaths are
// closed where the drawing closed them.
struct Paint {
    std::vector<Ring> fill;  // empty when the shape is not filled
    bool evenOdd = false;    // fill-rule (or clip-rule inside a clipPath)
    std::vector<Ring> lines;
    std::vector<bool> closed;  // per line
    Stroke stroke;
    // Under a transform that skews or stretches unevenly the band is built in
    // the element's own user space and mapped out with lineSpace: the lines
    // and the stroke width are then in user units.
    bool linesLocal = false;
    Affine lineSpace;
    std::vector<int> clips;  // indexes into SvgDrawing::clips; the paint lies within all of them
    std::string origin;      // "course.svg: path 'ridge'"
    bool hides = false;      // in a mask: painted black, so it hides what is under it
};

// A clip region: what its parts paint, in order (a clipPath's parts are fills
// only; a mask's parts let through where they paint brighter than black and
// hide where they paint black).
struct Clip {
    std::vector<Paint> parts;
};

struct SvgDrawing {
    std::vector<Paint> paints;
    std::vector<Clip> clips;
    // Elements whose id or inkscape:label is "finish", "gate1", "gate2", ...:
    // their bounding boxes in file units. They are no ground.
    std::vector<GoalMark> goalMarks;
    double width = 0, height = 0;  // the document's size in CSS pixels, 0 when it gives none
    std::vector<SourceError> errors;  // empty when the drawing is usable
};

// Reads the drawing; one CSS pixel of the document is one world unit, times
// scale (which the corpus comparison uses to draw icons large). fileName is
// used in messages.
SvgDrawing readSvg(const std::string& svgText, const std::string& fileName, double scale = 1);

// An element with more attributes than this is refused before parsing: the
// XML reader checks duplicates in quadratic time, and no drawing needs so many.
const int kMaxAttributesPerElement = 1000;

}  // namespace leveltool
