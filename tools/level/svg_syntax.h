#pragma once
// Small pieces of SVG attribute syntax: numbers, lengths and transforms.

#include <string>

#include "tools/level/shapes.h"

namespace leveltool {

const double kPi = 3.14159265358979323846;

// x' = a·x + c·y + e, y' = b·x + d·y + f, as SVG writes matrix(a b c d e f).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

Affine compose(const Affine& outer, const Affine& inner);  // inner first, then outer
Point apply(const Affine& m, Point p);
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

// An attribute length in user units: a number with an optional "px".
// Returns false with a reason for other units or malformed text.
bool parseLength(const char* text, double& out, std::string& why);

// A transform list such as "translate(10 20) rotate(30 5 5)".
bool parseTransform(const char* text, Affine& out, std::string& why);

// True when a world coordinate, divided by 1.5 and rounded, fits a signed
// 32-bit file coordinate.
bool fitsFileRange(double world);

}  // namespace leveltool
