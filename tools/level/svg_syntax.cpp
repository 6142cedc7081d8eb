/*
 * Turns SVG attribute text into numbers, lengths, view boxes and affine matrices. A Scanner walks
 * a string held by the caller, and the readers advance it past what they accept or put it back
 * where it was when they fail. parseLength, parseViewBox and parseTransform each copy their text,
 * which must not be null, and must consume it to the end to succeed. Transform lists are folded
 * into one matrix by compose, whose second argument acts on a point first.
 */
#include "tools/level/svg_syntax.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <algorithm>
#include <vector>


namespace leveltool {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

void skipSpaces(Scanner& s) {
    while (s.pos < s.end && isSpace(*s.pos)) ++s.pos;
}

// Returns p itself when no digit stands there, which is how readNumber detects a missing integer
// part, fraction or exponent.
const char* skipDigits(const char* p, const char* end) {
    while (p < end && isDigit(*p)) ++p;
    return p;
}

// Digits with an optional point and no exponent, of at most 15 digits: read
// exactly as the whole number of all the digits over a power of ten. Both
// are exact doubles, so the one division rounds as from_chars does.
bool readShortDecimal(const char* p, const char* end, bool negative, double& out) {
    constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::int64_t digits = 0;
    int count = 0, fractionDigits = 0;
    bool inFraction = false;
    for (; p < end; ++p) {
        if (*p == '.') {
            inFraction = true;
            continue;
        }
        // Leading and trailing zeros count too; a longer number is left to from_chars. The limit
        // also keeps fractionDigits within the table.
        if (++count > 15) return false;
        digits = digits * 10 + (*p - '0');
        fractionDigits += inFraction;
    }
    const double value = static_cast<double>(digits) / kPowersOfTen[fractionDigits];
    out = negative ? -value : value;
    return true;
}

// Angles are reduced first, so that rotate(1e308) is a rotation and not NaN.
Affine fromRotation(double degrees) {
    double r = std::fmod(degrees, 360.0) * kPi / 180.0;
    Affine m;
    m.a = std::cos(r);
    m.b = std::sin(r);
    m.c = -m.b;
    m.d = m.a;
    return m;
}

Affine translation(double x, double y) {
    Affine m;
    m.e = x;
    m.f = y;
    return m;
}

// Turns one named transform with its arguments into a matrix.
bool transformOf(const std::string& name, const std::vector<double>& v, Affine& m, std::string& why) {
    size_t n = v.size();
    if (name == "matrix" && n == 6) {
        m = Affine{v[0], v[1], v[2], v[3], v[4], v[5]};
    } else if (name == "translate" && (n == 1 || n == 2)) {
        m = translation(v[0], n == 2 ? v[1] : 0.0);
    } else if (name == "scale" && (n == 1 || n == 2)) {
        m = Affine{v[0], 0, 0, n == 2 ? v[1] : v[0], 0, 0};
    } else if (name == "rotate" && n == 1) {
        m = fromRotation(v[0]);
    } else if (name == "rotate" && n == 3) {
        // Moves the centre to the origin, rotates, then moves it back; the innermost compose acts
        // first.
        m = compose(translation(v[1], v[2]), compose(fromRotation(v[0]), translation(-v[1], -v[2])));
    } else if (name == "skewX" && n == 1) {
        // The tangent repeats every 180 degrees, so reducing the angle by that much keeps the
        // result.
        m = Affine{1, 0, std::tan(std::fmod(v[0], 180.0) * kPi / 180.0), 1, 0, 0};
    } else if (name == "skewY" && n == 1) {
        m = Affine{1, std::tan(std::fmod(v[0], 180.0) * kPi / 180.0), 0, 1, 0, 0};
    } else {
        why = "malformed transform: " + excerpt(name) + " with " + std::to_string(n) + " argument(s)";
        return false;
    }
    return true;
}

}  // namespace

// The matrix product o times i. The last pair sends i's translation through o's linear part before
// adding o's own.
Affine compose(const Affine& o, const Affine& i) {
    return Affine{o.a * i.a + o.c * i.b,       o.b * i.a + o.d * i.b,
                  o.a * i.c + o.c * i.d,       o.b * i.c + o.d * i.d,
                  o.a * i.e + o.c * i.f + o.e, o.b * i.e + o.d * i.f + o.f};
}


// The linear part is inverted by its determinant, and the translation is the old one sent through
// that inverse and negated. For x' = 2x + 10 in both axes, det is 4, a becomes 0.5 and e becomes
// -5.
Affine inverse(const Affine& m) {
    const double det = m.a * m.d - m.b * m.c;
    return Affine{m.d / det, -m.b / det, -m.c / det, m.a / det, (m.c * m.f - m.d * m.e) / det,
                  (m.b * m.e - m.a * m.f) / det};
}

double stretch(const Affine& m) {
    // Largest singular value of the linear part. Past 1e75 or so its squares
    // overflow: such a matrix is taken at the scale of its largest entry
    // (a circle of radius 1e-297 scaled by 1e300 is one of radius 1000).
    const double largest = std::fmax(std::fmax(std::fabs(m.a), std::fabs(m.b)), std::fmax(std::fabs(m.c), std::fabs(m.d)));
    if (largest > 1e75 && std::isfinite(largest))
        return largest * stretch(Affine{m.a / largest, m.b / largest, m.c / largest, m.d / largest, 0, 0});
    // The sum of the squared singular values, whose product is |det|; the larger square is a root
    // of a quadratic in these two. For scale(3 2), sum is 13, det 6 and disc 5, giving sqrt(9) =
    // 3.
    double sum = m.a * m.a + m.b * m.b + m.c * m.c + m.d * m.d;
    double det = m.a * m.d - m.b * m.c;
    // Rounding can push the difference just below zero when both singular values are equal, and
    // its root would then be NaN.
    double disc = std::sqrt(std::fmax(0.0, sum * sum - 4.0 * det * det));
    return std::sqrt((sum + disc) / 2.0);
}

Scanner scannerOf(const std::string& text) { return Scanner{text.data(), text.data() + text.size()}; }

// Takes at most one comma, so in "1,,2" the second comma stops the next read.
void skipSeparators(Scanner& s) {
    skipSpaces(s);
    if (s.pos < s.end && *s.pos == ',') {
        ++s.pos;
        skipSpaces(s);
    }
}

// Moves the cursor past the separators even when more text follows; parseTransform relies on this
// to arrive at the next name.
bool atEnd(Scanner& s) {
    skipSeparators(s);
    return s.pos == s.end;
}

bool readNumber(Scanner& s, double& out) {
    Scanner start = s;
    skipSeparators(s);
    const char* p = s.pos;
    const char* e = s.end;
    if (p < e && *p == '+') {
        ++p;  // from_chars takes '-' but not '+'
    } else if (p < e && *p == '-') {
        ++p;
    }
    const char* numberStart = (s.pos < e && *s.pos == '+') ? s.pos + 1 : s.pos;
    const char* intEnd = skipDigits(p, e);
    const char* q = intEnd;
    bool digits = intEnd > p;
    if (q < e && *q == '.') {
        const char* fracEnd = skipDigits(q + 1, e);
        digits = digits || fracEnd > q + 1;
        q = fracEnd;
    }
    if (!digits) {
        s = start;
        return false;
    }
    // Marks where the number ends without its exponent, so that the short path below runs only
    // when no exponent was taken.
    const char* decimalEnd = q;
    if (q < e && (*q == 'e' || *q == 'E')) {
        const char* x = q + 1;
        if (x < e && (*x == '+' || *x == '-')) ++x;
        const char* expEnd = skipDigits(x, e);
        // In "2em" the 'e' has no digits after it, so the number is 2 and "em" stays for
        // parseLength to match as a unit.
        if (expEnd > x) q = expEnd;  // an 'e' without digits is not part of the number
    }
    if (q == decimalEnd && readShortDecimal(p, q, *s.pos == '-', out)) {
        s.pos = q;
        return true;
    }
    double value = 0;
    auto result = std::from_chars(numberStart, q, value);
    if (result.ec != std::errc() || result.ptr != q || !std::isfinite(value)) {
        s = start;
        return false;
    }
    out = value;
    s.pos = q;
    return true;
}

bool readFlag(Scanner& s, bool& out) {
    Scanner start = s;
    skipSeparators(s);
    // Takes a single character, so "0110" yields the flag 0, then the flag 1, and leaves "10" for
    // readNumber.
    if (s.pos < s.end && (*s.pos == '0' || *s.pos == '1')) {
        out = *s.pos == '1';
        ++s.pos;
        return true;
    }
    s = start;
    return false;
}

// Names must be exactly two characters long, as parseLength compares and skips two.
struct Unit {
    const char* name;
    double pixels;
};

// CSS absolute units at 96 pixels to the inch; em and ex at the default font size.
const Unit kUnits[] = {{"px", 1},          {"mm", 96 / 25.4}, {"cm", 96 / 2.54}, {"in", 96},
                       {"pt", 96.0 / 72},  {"pc", 16},        {"em", 16},        {"ex", 8}};

bool parseLength(const char* text, double& out, std::string& why, double percentOf) {
    std::string t = text;
    Scanner s = scannerOf(t);
    if (!readNumber(s, out)) {
        why = "not a number: '" + excerpt(t) + "'";
        return false;
    }
    double factor = 1;
    if (s.pos < s.end && *s.pos == '%') {
        // With percentOf 200, "50%" is 50 times 2, or 100.
        factor = percentOf / 100;
        ++s.pos;
    } else {
        for (const Unit& u : kUnits) {
            // The unit must touch the number: in "10 px" nothing matches at the space, and the
            // leftover "px" is refused below.
            if (s.end - s.pos >= 2 && strncasecmp(s.pos, u.name, 2) == 0) {
                factor = u.pixels;
                s.pos += 2;
                break;
            }
        }
    }
    skipSpaces(s);
    if (s.pos != s.end) {
        why = "unsupported unit or trailing text in '" + excerpt(t) + "'";
        return false;
    }
    out *= factor;
    // A finite number can still overflow once multiplied by its unit, as 1e308in does.
    if (!std::isfinite(out)) {
        why = "length out of range: '" + excerpt(t) + "'";
        return false;
    }
    return true;
}

bool parseViewBox(const char* text, ViewBox& out) {
    std::string t = text;
    Scanner s = scannerOf(t);
    double v[4];
    for (double& x : v)
        if (!readNumber(s, x)) return false;
    // Sizes of zero are refused because viewBoxTransform divides by them.
    if (!atEnd(s) || !(v[2] > 0) || !(v[3] > 0)) return false;
    out = ViewBox{v[0], v[1], v[2], v[3]};
    return true;
}

// Fitting a box of 0 0 100 50 into 200 by 200 at the origin gives scales 2 and 4. By default the
// smaller is used for both, leaving 100 spare units in height, half of which goes above: ty is 50.
Affine viewBoxTransform(const ViewBox& box, double x, double y, double width, double height,
                        const char* preserveAspectRatio) {
    std::string par = preserveAspectRatio ? preserveAspectRatio : "";
    double sx = width / box.width, sy = height / box.height;
    if (par.find("none") == std::string::npos) {
        double k = par.find("slice") != std::string::npos ? std::max(sx, sy) : std::min(sx, sy);
        sx = sy = k;
    }
    auto align = [&](const char* minName, const char* maxName, double room) {
        if (par.find(minName) != std::string::npos) return 0.0;
        if (par.find(maxName) != std::string::npos) return room;
        // Centred when neither name is found, which covers xMid, YMid and a missing attribute.
        // With "none" the box fills the viewport, so there is no room to share out.
        return room / 2;
    };
    double tx = x - box.x * sx + align("xMin", "xMax", width - box.width * sx);
    double ty = y - box.y * sy + align("YMin", "YMax", height - box.height * sy);
    return Affine{sx, 0, 0, sy, tx, ty};
}

// Keeps messages short however long the attribute is; the length given is in bytes.
std::string excerpt(const std::string& text) {
    const size_t limit = 60;
    if (text.size() <= limit) return text;
    return text.substr(0, limit) + "... (" + std::to_string(text.size()) + " characters)";
}

bool parseTransform(const char* text, Affine& out, std::string& why) {
    std::string t = text;
    Scanner s = scannerOf(t);
    // Starts as the identity, which is also the result for an empty list.
    Affine total;
    while (!atEnd(s)) {
        const char* nameStart = s.pos;
        while (s.pos < s.end && ((*s.pos >= 'a' && *s.pos <= 'z') || (*s.pos >= 'A' && *s.pos <= 'Z'))) ++s.pos;
        std::string name(nameStart, s.pos);
        skipSpaces(s);
        if (name.empty() || s.pos == s.end || *s.pos != '(') {
            why = "malformed transform '" + excerpt(t) + "'";
            return false;
        }
        ++s.pos;
        std::vector<double> args;
        // No transform takes more than six arguments, so reading stops at seven: enough for
        // transformOf to refuse the count without storing an endless list.
        double v = 0;
        while (args.size() < 7 && readNumber(s, v)) args.push_back(v);
        skipSpaces(s);
        if (s.pos == s.end || *s.pos != ')') {
            why = "malformed transform '" + excerpt(t) + "'";
            return false;
        }
        ++s.pos;
        Affine step;
        if (!transformOf(name, args, step, why)) return false;
        // The leftmost transform ends up outermost: "translate(10) scale(2)" takes x = 1 to 2 and
        // then to 12.
        total = compose(total, step);
    }
    // Finite arguments can still multiply past the range of a double, as scale(1e200) written
    // twice does. Checking before the assignment leaves out untouched on failure.
    for (double v : {total.a, total.b, total.c, total.d, total.e, total.f}) {
        if (!std::isfinite(v)) {
            why = "transform out of range: '" + excerpt(t) + "'";
            return false;
        }
    }
    out = total;
    return true;
}

}  // namespace leveltool
