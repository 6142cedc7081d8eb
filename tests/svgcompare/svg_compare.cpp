#include "svg_compare.h"

#include <png.h>
#include <tinyxml2.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <map>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/ring_area.h"
#include "tools/level/level_file.h"
#include "tools/level/svg_ground.h"

namespace svgcompare {

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
};

bool readPng(const std::string& path, Picture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    const bool ok = png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// The ground is what is painted, opaque or not, without text and images:
// librsvg draws a copy whose opacities above 0 and gradient stops are all
// opaque (an opacity of 0 paints nothing, for the ground too), whose filters are off (a blur is no
// shape) and whose text and images are hidden. A mask lets through as much
// as its content is bright, so in the copy every gradient stop is white and
// every colour in a mask but black is white: where a mask paints anything
// brighter than black, the masked shape is painted, as the ground takes it.
// (Colours outside masks do not change the picture's alpha.)
const char* const kOpaque =
    "<style>*{filter:none!important}stop{stop-opacity:1!important;stop-color:#fff!important}"
    "text,image,foreignObject{display:none!important}</style>";

bool isBlackColour(std::string value) {
    value.erase(std::remove(value.begin(), value.end(), ' '), value.end());
    for (char& ch : value) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return value == "black" || value == "#000" || value == "#000000" || value == "rgb(0,0,0)" ||
           value == "rgb(0%,0%,0%)";
}

// Property values are found by a scan of the text, as `name: value` in a
// style or `name="value"` in an attribute, in one pass and without regular
// expressions (slow on large drawings, and the sanitizer build of GCC
// misreports the insides of libstdc++'s).
constexpr std::size_t noValue = std::string::npos;

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isNumberChar(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

bool nameAt(const std::string& t, std::size_t at, const char* name, std::size_t& end) {
    const std::size_t n = std::char_traits<char>::length(name);
    if (t.compare(at, n, name) != 0) return false;
    end = at + n;
    return true;
}

// Where the value after a name ending at `at` starts: blanks, ':' or '=',
// blanks, an optional quote, blanks; noValue when no ':' or '=' follows.
std::size_t valueAfterName(const std::string& t, std::size_t at) {
    while (at < t.size() && isBlank(t[at])) ++at;
    if (at >= t.size() || (t[at] != ':' && t[at] != '=')) return noValue;
    ++at;
    while (at < t.size() && isBlank(t[at])) ++at;
    if (at < t.size() && (t[at] == '"' || t[at] == '\'')) ++at;
    while (at < t.size() && isBlank(t[at])) ++at;
    return at;
}

// The length of the colour at `at`: # and hex digits, rgb(...), else a name;
// 0 when there is none.
std::size_t colourLength(const std::string& t, std::size_t at) {
    std::size_t end = at;
    if (end < t.size() && t[end] == '#') {
        ++end;
        while (end < t.size() && isHexDigit(t[end])) ++end;
        if (end > at + 1) return end - at;
    }
    if (t.compare(at, 4, "rgb(") == 0) {
        const std::size_t close = t.find(')', at + 4);
        if (close != noValue) return close + 1 - at;
    }
    end = at;
    while (end < t.size() && isLetter(t[end])) ++end;
    return end - at;
}

// The length of the number (and a % after it) at `at`, 0 when there is none.
std::size_t opacityLength(const std::string& t, std::size_t at) {
    std::size_t end = at;
    while (end < t.size() && isNumberChar(t[end])) ++end;
    if (end == at) return 0;
    if (end < t.size() && t[end] == '%') ++end;
    return end - at;
}

// Does the text set one of the properties (longer names first) to url(...)?
bool setsToUrl(const std::string& t, std::initializer_list<const char*> names) {
    for (std::size_t at = 0; at < t.size(); ++at)
        for (const char* name : names) {
            std::size_t end;
            if (!nameAt(t, at, name, end)) continue;
            const std::size_t value = valueAfterName(t, end);
            if (value != noValue && t.compare(value, 3, "url") == 0) return true;
        }
    return false;
}

// Rewrites each value of the named properties (longer names first) that
// lengthOf finds where the value starts: replace(name, value) is its new text.
template <typename LengthOf, typename Replace>
std::string withValuesReplaced(const std::string& text, std::initializer_list<const char*> names, LengthOf lengthOf,
                               Replace replace) {
    std::string out;
    std::size_t last = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t next = at + 1;
        for (const char* name : names) {
            std::size_t end;
            if (!nameAt(text, at, name, end)) continue;
            const std::size_t value = valueAfterName(text, end);
            const std::size_t length = value == noValue ? 0 : lengthOf(text, value);
            if (length == 0) continue;
            out.append(text, last, value - last);
            out += replace(name, text.substr(value, length));
            last = next = value + length;
            break;
        }
        at = next;
    }
    out.append(text, last, std::string::npos);
    return out;
}

// Every fill or stroke colour in span but black, none, a url, inherit and
// currentColor becomes white.
std::string withBrightColours(const std::string& span) {
    return withValuesReplaced(span, {"fill", "stroke"}, colourLength, [](const char*, const std::string& colour) {
        const bool keep = colour == "none" || colour == "url" || colour == "inherit" || colour == "currentColor" ||
                          isBlackColour(colour);
        return keep ? colour : std::string("#fff");
    });
}

std::string withBrightMasks(const std::string& text) {
    std::string out;
    size_t at = 0;
    for (size_t open = text.find("mask", at); open != std::string::npos; open = text.find("mask", at)) {
        const bool starts = open > 0 && (text[open - 1] == '<' || (open >= 5 && text.compare(open - 5, 5, "<svg:") == 0)) &&
                            open + 4 < text.size() &&
                            (std::isspace(static_cast<unsigned char>(text[open + 4])) || text[open + 4] == '>');
        if (!starts) {
            out.append(text, at, open + 4 - at);
            at = open + 4;
            continue;
        }
        size_t close = text.find("mask>", open + 4);
        close = close == std::string::npos ? text.size() : close + 5;
        out.append(text, at, open - at);
        out += withBrightColours(text.substr(open, close - open));
        at = close;
    }
    out.append(text, at, std::string::npos);
    return out;
}

std::string withOpacitiesOne(const std::string& text) {
    return withValuesReplaced(text, {"stop-opacity", "opacity"}, opacityLength,
                              [](const char* name, const std::string& number) {
                                  // A gradient fading out is still one painted shape.
                                  const bool stop = name[0] == 's';
                                  return stop || std::atof(number.c_str()) > 0 ? std::string("1") : number;
                              });
}

std::string opaqueCopy(const std::string& original) {
    const std::string text = withBrightMasks(withOpacitiesOne(original));
    size_t root = text.find("<svg");
    if (root == std::string::npos) root = text.find("<svg:svg");
    if (root == std::string::npos) return text;
    char quote = 0;
    for (size_t i = root; i < text.size(); ++i) {
        if (quote) {
            if (text[i] == quote) quote = 0;
        } else if (text[i] == '"' || text[i] == '\'') {
            quote = text[i];
        } else if (text[i] == '>') {
            if (text[i - 1] == '/') return text;
            return text.substr(0, i + 1) + kOpaque + text.substr(i + 1);
        }
    }
    return text;
}

bool writeFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// rsvg-convert without a shell, so that no file name is ever interpreted.
bool runRsvg(const std::string& svgPath, double zoom, const std::string& pngPath) {
    const std::string zoomText = std::to_string(zoom);
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        const char* argv[] = {"rsvg-convert", "-z", zoomText.c_str(), "-f", "png", "-o", pngPath.c_str(),
                              svgPath.c_str(), nullptr};
        execvp(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Corner {
    double x, y;
};

// The part of a convex polygon on the side of x (or y) = at that keep()
// accepts, Sutherland-Hodgman style.
template <typename Keep>
void clipAt(std::vector<Corner>& poly, bool alongX, double at, Keep keep) {
    std::vector<Corner> out;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Corner a = poly[i], b = poly[(i + 1) % poly.size()];
        const double va = alongX ? a.x : a.y, vb = alongX ? b.x : b.y;
        if (keep(va)) out.push_back(a);
        if (keep(va) != keep(vb)) {
            const double t = (at - va) / (vb - va);
            out.push_back(alongX ? Corner{at, a.y + t * (b.y - a.y)} : Corner{a.x + t * (b.x - a.x), at});
        }
    }
    poly.swap(out);
}

// Adds to each pixel the exact share of it the triangle covers (world
// units = pixels), as an antialiasing renderer measures coverage: sampling
// would add noise on every edge pixel, which on a drawing of thin parts is
// a good part of a percent of IoU.
void rasterize(const FileTriangle& t, int width, int height, std::vector<float>& cover) {
    const double k = levelScale;
    const std::vector<Corner> triangle{{t[0] * k, t[1] * k}, {t[2] * k, t[3] * k}, {t[4] * k, t[5] * k}};
    if (ringArea(triangle) == 0) return;
    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    for (const Corner& c : triangle) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    const int y0 = std::max(0, static_cast<int>(std::floor(minY)));
    const int y1 = std::min(height - 1, static_cast<int>(std::ceil(maxY)) - 1);
    const int x0 = std::max(0, static_cast<int>(std::floor(minX)));
    const int x1 = std::min(width - 1, static_cast<int>(std::ceil(maxX)) - 1);
    for (int py = y0; py <= y1; ++py) {
        // The row's strip first, so that each pixel clips a small polygon.
        std::vector<Corner> row = triangle;
        clipAt(row, false, py, [py](double v) { return v >= py; });
        clipAt(row, false, py + 1, [py](double v) { return v <= py + 1; });
        if (row.size() < 3) continue;
        for (int px = x0; px <= x1; ++px) {
            std::vector<Corner> cell = row;
            clipAt(cell, true, px, [px](double v) { return v >= px; });
            clipAt(cell, true, px + 1, [px](double v) { return v <= px + 1; });
            if (cell.size() >= 3) cover[static_cast<size_t>(py) * width + px] += static_cast<float>(ringArea(cell));
        }
    }
}

std::string featuresOf(const std::string& text, const leveltool::SvgDrawing& drawing) {
    std::string uses;
    auto add = [&uses](const char* name) { uses += uses.empty() ? name : std::string(",") + name; };
    if (text.find("<mask") != std::string::npos || text.find("<svg:mask") != std::string::npos) add("mask");
    if (setsToUrl(text, {"marker-start", "marker-mid", "marker-end", "marker"})) add("marker");
    if (text.find("<pattern") != std::string::npos) add("pattern");
    if (setsToUrl(text, {"filter"})) add("filter");
    if (text.find("clip-path") != std::string::npos) add("clip");
    for (const leveltool::Paint& paint : drawing.paints)
        if (!paint.lines.empty() && !paint.linesLocal && paint.stroke.width < 3) {
            add("hairline");
            break;
        }
    return uses;
}

// The ground's boundary is the triangles' edges that no other triangle shares.
double gridShareOf(const std::vector<FileTriangle>& triangles) {
    std::map<std::array<std::int32_t, 4>, int> edges;
    double area = 0;
    for (const FileTriangle& t : triangles) {
        area += std::fabs(static_cast<double>(t[2] - t[0]) * (t[5] - t[1]) -
                          static_cast<double>(t[3] - t[1]) * (t[4] - t[0])) / 2;
        for (int e = 0; e < 3; ++e) {
            const int f = (e + 1) % 3;
            std::array<std::int32_t, 4> key{t[2 * e], t[2 * e + 1], t[2 * f], t[2 * f + 1]};
            if (std::make_pair(key[2], key[3]) < std::make_pair(key[0], key[1]))
                key = {key[2], key[3], key[0], key[1]};
            ++edges[key];
        }
    }
    double boundary = 0;
    for (const auto& [e, count] : edges)
        if (count == 1) boundary += std::hypot(static_cast<double>(e[2] - e[0]), static_cast<double>(e[3] - e[1]));
    // In file units: a vertex rounded to the grid moves a quarter unit on average.
    return area > 0 ? 0.25 * boundary / area : 0;
}

}  // namespace

Comparison compareWithLibrsvg(const std::string& svgPath, double size, double simplify) {
    Comparison result;
    std::string text;
    const std::string unread = leveltool::readInputFile(svgPath, text);
    if (!unread.empty()) {
        result.error = unread;
        return result;
    }
    const leveltool::SvgDrawing probe = leveltool::readSvg(text, svgPath);
    const double side = std::max(probe.width, probe.height);
    if (!(side > 0)) {
        result.error = probe.errors.empty() ? "the drawing gives no size" : probe.errors[0].what;
        return result;
    }
    leveltool::SvgBuildOptions options;
    options.scale = size / side;
    auto start = std::chrono::steady_clock::now();
    leveltool::CompiledLevel level = leveltool::compileSvg(text, svgPath, options);
    // Over the cap: simplified by up to simplify units, then by twice and four times that.
    for (double tolerance = simplify; tolerance <= 4 * simplify && tolerance > 0 && !level.errors.empty() &&
                                      level.errors[0].what.find("--simplify") != std::string::npos;
         tolerance *= 2) {
        options.simplify = tolerance;
        result.simplified = true;
        start = std::chrono::steady_clock::now();
        level = leveltool::compileSvg(text, svgPath, options);
    }
    result.buildMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    start = std::chrono::steady_clock::now();
    {
        tinyxml2::XMLDocument anchor;
        anchor.Parse(text.data(), text.size());
    }
    result.parseMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    result.built = level.errors.empty();
    if (!result.built) result.error = leveltool::formatError(level.errors[0]);
    result.overCap = !result.built && result.simplified && result.error.find("--simplify") != std::string::npos;
    result.triangles = level.triangles.size();
    result.uses = featuresOf(text, leveltool::readSvg(text, svgPath, options.scale));
    result.gridShare = gridShareOf(level.triangles);

    char pngPath[] = "/tmp/svgcompare-XXXXXX";
    char copyPath[] = "/tmp/svgcompare-XXXXXX";
    const int fd = mkstemp(pngPath), copyFd = mkstemp(copyPath);
    if (fd >= 0) close(fd);
    if (copyFd >= 0) close(copyFd);
    Picture picture;
    const bool rendered = fd >= 0 && copyFd >= 0 && writeFile(copyPath, opaqueCopy(text)) &&
                          runRsvg(copyPath, options.scale, pngPath) && readPng(pngPath, picture);
    unlink(pngPath);
    unlink(copyPath);
    if (!rendered) {
        if (result.error.empty()) result.error = "librsvg cannot draw it";
        result.built = false;
        return result;
    }
    result.width = picture.width;
    result.height = picture.height;
    std::vector<float> ground(static_cast<size_t>(picture.width) * picture.height, 0);
    for (const FileTriangle& t : level.triangles) rasterize(t, picture.width, picture.height, ground);
    // Shares of each pixel: the IoU of two coverings, so that an edge on a
    // pixel's middle counts as half a pixel on both sides.
    double both = 0, either = 0, groundOnly = 0, paintedOnly = 0;
    for (size_t i = 0; i < ground.size(); ++i) {
        const double g = std::min(1.0f, ground[i]), p = picture.rgba[4 * i + 3] / 255.0;
        both += std::min(g, p);
        either += std::max(g, p);
        groundOnly += std::max(0.0, g - p);
        paintedOnly += std::max(0.0, p - g);
        result.painted = result.painted || p > 0;
    }
    result.onlyGround = static_cast<std::size_t>(std::llround(groundOnly));
    result.onlyPainted = static_cast<std::size_t>(std::llround(paintedOnly));
    // SVGCOMPARE_DIFF=FILE.ppm draws the difference: red where only the
    // ground is, blue where only librsvg paints, grey where both are.
    if (const char* diffPath = std::getenv("SVGCOMPARE_DIFF")) {
        std::string ppm = "P6 " + std::to_string(picture.width) + " " + std::to_string(picture.height) + " 255\n";
        for (size_t i = 0; i < ground.size(); ++i) {
            const int g = static_cast<int>(255 * std::min(1.0f, ground[i])), p = picture.rgba[4 * i + 3];
            ppm += static_cast<char>(std::max(0, g - p) + std::min(g, p) * 100 / 255);
            ppm += static_cast<char>(std::min(g, p) * 100 / 255);
            ppm += static_cast<char>(std::max(0, p - g) + std::min(g, p) * 100 / 255);
        }
        writeFile(diffPath, ppm);
    }
    result.iou = either == 0 ? 1.0 : both / either;
    return result;
}

}  // namespace svgcompare
