#include "svg_compare.h"

#include <png.h>
#include <tinyxml2.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <vector>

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
// shape) and whose text and images are hidden.
const char* const kOpaque =
    "<style>*{filter:none!important}stop{stop-opacity:1!important}"
    "text,image,foreignObject{display:none!important}</style>";

std::string withOpacitiesOne(const std::string& text) {
    static const std::regex opacity(R"(((stop-)?opacity\s*[:=]\s*["']?\s*)([-+0-9.eE]+%?))");
    std::string out;
    auto last = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), opacity), end; it != end; ++it) {
        const std::smatch& m = *it;
        out.append(last, m[3].first);
        // A gradient fading out is still one painted shape.
        out += m[2].matched || std::atof(m[3].str().c_str()) > 0 ? "1" : m[3].str();
        last = m[3].second;
    }
    out.append(last, text.cend());
    return out;
}

std::string opaqueCopy(const std::string& original) {
    const std::string text = withOpacitiesOne(original);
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

// Adds to each pixel the share of it the triangle covers, sampled 2 x 2
// (world units = pixels). Samples are nudged off the half-unit grid the
// level's corners lie on, so that no sample sits on an edge.
void rasterize(const leveltool::FileTriangle& t, int width, int height, std::vector<float>& cover) {
    const double k = leveltool::worldPerFileUnit;
    const double x[3] = {t[0] * k, t[2] * k, t[4] * k}, y[3] = {t[1] * k, t[3] * k, t[5] * k};
    const int x0 = std::max(0, static_cast<int>(std::floor(*std::min_element(x, x + 3))));
    const int x1 = std::min(width - 1, static_cast<int>(std::ceil(*std::max_element(x, x + 3))));
    const int y0 = std::max(0, static_cast<int>(std::floor(*std::min_element(y, y + 3))));
    const int y1 = std::min(height - 1, static_cast<int>(std::ceil(*std::max_element(y, y + 3))));
    const double area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    const double s = area > 0 ? 1 : -1;
    for (int py = y0; py <= y1; ++py) {
        for (int px = x0; px <= x1; ++px) {
            int hits = 0;
            for (int sy = 0; sy < 2; ++sy) {
                for (int sx = 0; sx < 2; ++sx) {
                    const double cx = px + (sx + 0.5) / 2 + 1.1e-6, cy = py + (sy + 0.5) / 2 + 1.3e-6;
                    bool inside = true;
                    for (int e = 0; e < 3 && inside; ++e) {
                        const int f = (e + 1) % 3;
                        inside = s * ((x[f] - x[e]) * (cy - y[e]) - (y[f] - y[e]) * (cx - x[e])) > 0;
                    }
                    hits += inside;
                }
            }
            cover[static_cast<size_t>(py) * width + px] += hits / 4.0f;
        }
    }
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
    result.triangles = level.triangles.size();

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
    for (const leveltool::FileTriangle& t : level.triangles) rasterize(t, picture.width, picture.height, ground);
    // Shares of each pixel: the IoU of two coverings, so that an edge on a
    // pixel's middle counts as half a pixel on both sides.
    double both = 0, either = 0;
    for (size_t i = 0; i < ground.size(); ++i) {
        const double g = std::min(1.0f, ground[i]), p = picture.rgba[4 * i + 3] / 255.0;
        both += std::min(g, p);
        either += std::max(g, p);
        if (g - p > 0.5) ++result.onlyGround;
        if (p - g > 0.5) ++result.onlyPainted;
        result.painted = result.painted || p > 0;
    }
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
