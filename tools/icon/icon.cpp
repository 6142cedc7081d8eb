// Draws the game's icon: the vehicle in the game's colours, riding down a
// slope, in the pose the game's own physics gives it there. Writes the same
// picture as PNG files of the hicolor sizes (through the level tool's PNG
// writer) and as a scalable SVG, both from one list of strokes.
//
//   skorva-icon OUT_DIR    writes OUT_DIR/skorva-48.png, -128.png, -256.png
//                          and OUT_DIR/skorva.svg

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "display/canvas.h"
#include "game/frame.h"
#include "game/game.h"
#include "physics/triangle_bounds.h"
#include "tools/level/render.h"

namespace {

struct Colour {
    int r, g, b;
};
// The game's palette (scene drawing); spokes are the grey's pixel value halved.
constexpr Colour black{0, 0, 0};
constexpr Colour edgeRed{255, 0, 0};
constexpr Colour wheelBlue{0, 0, 255};
constexpr Colour vehicleGrey{100, 100, 100};
constexpr Colour spokeGrey{50, 50, 50};
constexpr Colour driveGreen{0, 255, 0};
constexpr double driveMarkerRadius = 20;

// A line with round ends, or a circle's outline; widths in world units.
struct Stroke {
    bool ring;
    Vec2 a, b;  // a segment's ends; a ring's centre is a
    double radius;
    Colour colour;
};

struct Icon {
    double left, top, size;  // the square of the world shown
    double width;            // of every stroke
    std::vector<Stroke> strokes;  // in drawing order
};

// The ground: a slope falling to the right at 0.3, its surface just under the
// start pose's left wheel, as two triangles reaching far beyond the picture.
std::vector<Vec2> slope() {
    auto surface = [](double x) { return 216 + 0.3 * (x - 100); };
    const Vec2 a{-1500, surface(-1500)}, b{2500, surface(2500)};
    const Vec2 c{2500, surface(2500) + 1000}, d{-1500, surface(-1500) + 1000};
    return {a, b, c, a, c, d};
}

// Frames as the game runs them with no key pressed, until the vehicle rolls
// on both wheels with its body point above them.
bool rideDownTheSlope(const std::vector<Vec2>& ground, SimState& sim) {
    auto game = std::make_unique<Game>();
    game->liveLevelPath.clear();  // the slope is the level; nothing is re-read
    startRideState(game->sim);
    const auto count = static_cast<std::int32_t>(ground.size() / 3);
    std::copy(ground.begin(), ground.end(), game->level.levelVerts.begin());
    game->level.triangleCount = count;
    indexLevel(game->level);
    MemoryCanvas canvas;
    if (!canvas.ok()) return false;
    const Keys noKeys{};
    for (int frame = 0; frame < 600; ++frame) {
        runRecordFrame(*game, canvas.canvas, noKeys);
        const SimState& s = game->sim;
        const bool onWheels = s.contact[1] && s.contact[2] && !s.contact[0] &&
                              s.pos[0].y < std::min(s.pos[1].y, s.pos[2].y);
        // Past the landing, so the picture shows it rolling rather than falling.
        if (frame >= 60 && onWheels) {
            sim = s;
            return true;
        }
    }
    return false;
}

Icon composeIcon(const std::vector<Vec2>& ground, const SimState& sim) {
    Icon icon;
    icon.width = 9;
    for (std::size_t t = 0; t + 2 < ground.size(); t += 3)
        for (int e = 0; e < 3; ++e) icon.strokes.push_back({false, ground[t + e], ground[t + (e + 1) % 3], 0, edgeRed});
    for (int k = 0; k < 3; ++k) icon.strokes.push_back({false, sim.pos[k], sim.pos[(k + 1) % 3], 0, vehicleGrey});
    for (int k = 0; k < 3; ++k) icon.strokes.push_back({false, sim.pos[k], sim.centre, 0, spokeGrey});
    for (int k = 0; k < 3; ++k)
        icon.strokes.push_back({true, sim.pos[k], {}, sim.radius[k], k == 0 ? edgeRed : wheelBlue});
    const Vec2 drive = sim.pos[sim.driveWheel];
    icon.strokes.push_back({true, drive, {}, driveMarkerRadius, driveGreen});

    // The vehicle and its marker fill the square but for a margin.
    double minX = drive.x - driveMarkerRadius, maxX = drive.x + driveMarkerRadius;
    double minY = drive.y - driveMarkerRadius, maxY = drive.y + driveMarkerRadius;
    for (int k = 0; k < 3; ++k) {
        minX = std::min(minX, sim.pos[k].x - sim.radius[k]);
        maxX = std::max(maxX, sim.pos[k].x + sim.radius[k]);
        minY = std::min(minY, sim.pos[k].y - sim.radius[k]);
        maxY = std::max(maxY, sim.pos[k].y + sim.radius[k]);
    }
    const double margin = 24;
    icon.size = std::max(maxX - minX, maxY - minY) + 2 * margin;
    icon.left = (minX + maxX - icon.size) / 2;
    icon.top = (minY + maxY - icon.size) / 2;
    return icon;
}

double distanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const double len2 = dot(ab, ab);
    const double t = len2 > 0 ? std::clamp(dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
    return (a + ab * t - p).length();
}

bool covers(const Stroke& s, Vec2 p, double width) {
    if (s.ring) return std::fabs((p - s.a).length() - s.radius) <= width / 2;
    return distanceToSegment(p, s.a, s.b) <= width / 2;
}

// Each pixel is the mean of 4 x 4 samples, each taking the colour of the last
// stroke over it: smooth edges at every size.
leveltool::Picture rasterise(const Icon& icon, int pixels) {
    constexpr int samples = 4;
    leveltool::Picture picture;
    picture.width = picture.height = pixels;
    picture.rgb.assign(static_cast<std::size_t>(pixels) * pixels * 3, 0);
    const double unit = icon.size / pixels;
    for (int y = 0; y < pixels; ++y)
        for (int x = 0; x < pixels; ++x) {
            int sum[3] = {0, 0, 0};
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    const Vec2 p{icon.left + (x + (sx + 0.5) / samples) * unit,
                                 icon.top + (y + (sy + 0.5) / samples) * unit};
                    Colour c = black;
                    for (const Stroke& s : icon.strokes)
                        if (covers(s, p, icon.width)) c = s.colour;
                    sum[0] += c.r;
                    sum[1] += c.g;
                    sum[2] += c.b;
                }
            std::uint8_t* px = &picture.rgb[(static_cast<std::size_t>(y) * pixels + x) * 3];
            for (int i = 0; i < 3; ++i) px[i] = static_cast<std::uint8_t>((sum[i] + samples * samples / 2) / (samples * samples));
        }
    return picture;
}

std::string hex(Colour c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

std::string svgText(const Icon& icon) {
    std::ostringstream svg;
    svg.setf(std::ios::fixed);
    svg.precision(3);
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"" << icon.left << " "
        << icon.top << " " << icon.size << " " << icon.size << "\">\n"
        << "  <title>skorva</title>\n"
        << "  <rect x=\"" << icon.left << "\" y=\"" << icon.top << "\" width=\"" << icon.size << "\" height=\""
        << icon.size << "\" fill=\"" << hex(black) << "\"/>\n"
        << "  <g fill=\"none\" stroke-linecap=\"round\" stroke-width=\"" << icon.width << "\">\n";
    for (const Stroke& s : icon.strokes) {
        if (s.ring)
            svg << "    <circle cx=\"" << s.a.x << "\" cy=\"" << s.a.y << "\" r=\"" << s.radius << "\"";
        else
            svg << "    <line x1=\"" << s.a.x << "\" y1=\"" << s.a.y << "\" x2=\"" << s.b.x << "\" y2=\"" << s.b.y << "\"";
        svg << " stroke=\"" << hex(s.colour) << "\"/>\n";
    }
    svg << "  </g>\n</svg>\n";
    return svg.str();
}

bool writeText(const std::string& path, const std::string& text) {
    const std::string temp = path + ".tmp";
    std::ofstream out(temp, std::ios::binary);
    out << text;
    out.close();
    return out && std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: skorva-icon OUT_DIR\n";
        return 2;
    }
    const std::string dir = argv[1];
    const std::vector<Vec2> ground = slope();
    SimState sim;
    if (!rideDownTheSlope(ground, sim)) {
        std::cerr << "skorva-icon: the vehicle never rolled on both wheels down the slope\n";
        return 1;
    }
    const Icon icon = composeIcon(ground, sim);
    for (int pixels : {48, 128, 256}) {
        const std::string path = dir + "/skorva-" + std::to_string(pixels) + ".png";
        const std::string failure = leveltool::writePng(path, rasterise(icon, pixels));
        if (!failure.empty()) {
            std::cerr << "skorva-icon: " << failure << "\n";
            return 1;
        }
    }
    if (!writeText(dir + "/skorva.svg", svgText(icon))) {
        std::cerr << "skorva-icon: cannot write " << dir << "/skorva.svg\n";
        return 1;
    }
    return 0;
}
