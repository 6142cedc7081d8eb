#pragma once
// Small pieces of SVG attribute syntax: numbers, lengths and transforms.

#include <string>

#include "level/level_format.h"
#include "tools/level/shapes.h"

namespace leveltool {

const double kPi = 3.14159265358979323846;

// x' = a·x + c·y + e, y' = b·x + d·y + f, as SVG writes matrix(a b c d e f).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

Affine compose(const Affine& outer, const Affine& inner);  // inner first, then outer
Affine inverse(const Affine& m);  // m must not be singular
// Inline: a long path maps every point through it.
inline Point apply(const Affine& m, Point p) { return Point{m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f}; }
// The largest factor by which the transform stretches any distance.
double stretch(const Affine& m);

// A cursor over attribute text; every reader skips leading white space and
// commas and leaves the cursor unchanged when it fails.
struct Scanner {
    const char* pos;
    const char* end;
};

Scanner scannerOf(const std::string& text);
void skipSeparators(Scanner& s);
bool atEnd(Scanner& s);  // nothing but separators left
// An SVG number: sign, digits with optional fraction, optional exponent;
// "-1-2" is two numbers, ".5.5" is two numbers. No "inf", "nan" or hex.
bool readNumber(Scanner& s, double& out);
// A single '0' or '1', which SVG lets stand without a separator in arcs.
bool readFlag(Scanner& s, bool& out);

// An attribute length in user units (CSS pixels): a number with an optional
// unit (px, mm, cm, in, pt, pc, em, ex) or a percentage of percentOf.
// Returns false with a reason for other units or malformed text.
bool parseLength(const char* text, double& out, std::string& why, double percentOf = 100);

// A viewBox: four numbers, the last two positive.
struct ViewBox {
    double x = 0, y = 0, width = 0, height = 0;
};
bool parseViewBox(const char* text, ViewBox& out);

// How a viewBox is fitted into a viewport of the given size
// (preserveAspectRatio: "none", or xMin/xMid/xMax + YMin/YMid/YMax, meet or slice).
Affine viewBoxTransform(const ViewBox& box, double x, double y, double width, double height,
                        const char* preserveAspectRatio);

// Text to echo in a message, cut to a readable length.
std::string excerpt(const std::string& text);

// A transform list such as "translate(10 20) rotate(30 5 5)".
bool parseTransform(const char* text, Affine& out, std::string& why);

// True when a world coordinate, divided by 1.5 and rounded, fits a signed
// 32-bit file coordinate.
inline bool fitsFileRange(double world) {
    // Rounded half away from zero, the file unit lies within the 32-bit
    // range exactly when the unrounded one lies within these bounds.
    const double file = world / levelScale;
    return file > -2147483648.5 && file < 2147483647.5;  // false for NaN too
}

}  // namespace leveltool
