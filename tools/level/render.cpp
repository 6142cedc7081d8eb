/*
 * Draws a level into an RGB pixel buffer, encodes that as PNG, and reads recordings for the ride
 * path drawn on top. renderLevel first gathers the extent of everything to be drawn, derives one
 * scale and origin from it, then paints back to front, so a later layer covers an earlier one.
 * Drawing goes through line down to plot, which does the clipping. readRidePath yields the points
 * that renderLevel takes, and both filter with withinReach. writePng works on a finished Picture
 * and needs nothing else from the renderer.
 */
#include "tools/level/render.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "level/goal_colours.h"
#include "recording/frame_record.h"
#include "tools/console/files.h"
#include "tools/level/check.h"
#include "tools/level/geometry.h"

namespace leveltool {

namespace {

struct Colour {
    std::uint8_t r, g, b;
};
constexpr Colour edgeRed{255, 0, 0};
constexpr Colour vehicleGrey{100, 100, 100};
constexpr Colour wheelBlue{0, 0, 255};
constexpr Colour bodyRed{255, 0, 0};
constexpr Colour driveGreen{0, 255, 0};
constexpr double driveMarkerRadius = 20;  // world units, around wheel 1 at the start
constexpr Colour rideYellow{255, 255, 0};
constexpr Colour markWhite{255, 255, 255};

constexpr int marginPixels = 20;
constexpr int maxPictureHeight = 16384;

void plot(Picture& p, long x, long y, Colour c) {
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return;
    // Rows lie top to bottom without padding, three bytes a pixel: in a picture 10 wide, pixel (2,
    // 1) starts at byte (1 * 10 + 2) * 3 = 36.
    std::uint8_t* px = &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3];
    px[0] = c.r;
    px[1] = c.g;
    px[2] = c.b;
}

// Bresenham between two pixel positions; parts outside the picture are skipped.
void line(Picture& p, double x0, double y0, double x1, double y1, Colour c) {
    // Rounding happens once, here; the loop then steps in whole pixels and so meets the end point
    // exactly, which is its only way out.
    long ax = std::lround(x0), ay = std::lround(y0), bx = std::lround(x1), by = std::lround(y1);
    const long dx = std::labs(bx - ax), dy = -std::labs(by - ay);
    const long sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
    // dy is kept negative, so err balances steps in x against steps in y. From (0,0) to (3,1), err
    // starts at 3 - 1 = 2 and the pixels are (0,0), (1,0), (2,1), (3,1). Both tests below use the
    // same e2, which is what allows a diagonal step.
    long err = dx + dy;
    for (;;) {
        plot(p, ax, ay, c);
        if (ax == bx && ay == by) break;
        const long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            ax += sx;
        }
        if (e2 <= dx) {
            err += dx;
            ay += sy;
        }
    }
}

void circle(Picture& p, double cx, double cy, double r, Colour c) {
    // Six chords per pixel of radius keep each about one pixel long: r = 20 gives 120. The floor
    // of 12 keeps tiny circles round.
    const int steps = std::max(12, static_cast<int>(r * 6));
    for (int k = 0; k < steps; ++k) {
        const double a0 = 2 * M_PI * k / steps, a1 = 2 * M_PI * (k + 1) / steps;
        line(p, cx + r * std::cos(a0), cy + r * std::sin(a0), cx + r * std::cos(a1), cy + r * std::sin(a1), c);
    }
}

// False for NaN too.
bool withinReach(double x, double y) { return std::fabs(x) <= rideReach && std::fabs(y) <= rideReach; }

}  // namespace

// Triangles and goal boxes come in file units and are multiplied by levelScale wherever they are
// used; the start pose and ride path are already in world units. Bounds and drawing must apply the
// same conversion, or shapes land outside the frame.
Picture renderLevel(const std::vector<FileTriangle>& triangles, const std::vector<Point>& ridePath, int width,
                    PictureFrame* frameUsed, const std::optional<Goal>& goal) {
    // The finish goes in last, so it is painted over a gate that it overlaps.
    std::vector<std::pair<GoalBox, GoalColour>> boxes;
    if (goal) {
        for (const GoalBox& gate : goal->gates) boxes.push_back({gate, gateColour});
        boxes.push_back({goal->finish, finishColour});
    }
    // The start pose is added unconditionally, so the bounds hold something even for a level
    // without triangles, goal or ride.
    Bounds bounds;
    for (const StartBody& b : startPose) {
        bounds.add(b.x - b.radius, b.y - b.radius);
        bounds.add(b.x + b.radius, b.y + b.radius);
    }
    for (const FileTriangle& t : triangles)
        for (int k = 0; k < 3; ++k) bounds.add(levelScale * t[2 * k], levelScale * t[2 * k + 1]);
    for (const auto& [box, colour] : boxes) {
        bounds.add(levelScale * box.x0, levelScale * box.y0);
        bounds.add(levelScale * box.x1, levelScale * box.y1);
    }
    for (Point q : ridePath)
        if (withinReach(q.x, q.y)) bounds.add(q.x, q.y);

    const int inner = std::max(1, width - 2 * marginPixels);
    PictureFrame frame;
    // The floor of 1.0 prevents a division by zero. A width of 1600 leaves 1560 pixels between the
    // margins, so a level 3120 units wide gets scale 0.5.
    frame.scale = inner / std::max(bounds.maxX - bounds.minX, 1.0);
    // A tall, narrow level would make a picture too high to open: shrink it.
    const double tallest = maxPictureHeight - 2.0 * marginPixels;
    // The picture keeps its requested width here; the shrunken level stands at the left with black
    // beside it.
    if ((bounds.maxY - bounds.minY) * frame.scale > tallest) frame.scale = tallest / (bounds.maxY - bounds.minY);
    // The margin is converted to world units, so minX lands on pixel 20: at scale 0.5 the origin
    // lies 40 units left of it.
    frame.originX = bounds.minX - marginPixels / frame.scale;
    frame.originY = bounds.minY - marginPixels / frame.scale;

    Picture picture;
    picture.width = width;
    // The extra row holds the bottom edge itself. With 1000 units at scale 0.5, maxY falls on row
    // 520 of 541, leaving 20 rows beneath.
    picture.height = static_cast<int>(std::ceil((bounds.maxY - bounds.minY) * frame.scale)) + 2 * marginPixels + 1;
    picture.rgb.assign(static_cast<std::size_t>(picture.width) * picture.height * 3, 0);
    auto px = [&](double wx) { return (wx - frame.originX) * frame.scale; };
    auto py = [&](double wy) { return (wy - frame.originY) * frame.scale; };

    for (const FileTriangle& t : triangles)
        for (int k = 0; k < 3; ++k) {
            const int n = (k + 1) % 3;
            line(picture, px(levelScale * t[2 * k]), py(levelScale * t[2 * k + 1]),
                 px(levelScale * t[2 * n]), py(levelScale * t[2 * n + 1]), edgeRed);
        }

    for (const auto& [box, colour] : boxes) {
        const Colour c{colour.r, colour.g, colour.b};
        const double x0 = px(levelScale * box.x0), y0 = py(levelScale * box.y0);
        const double x1 = px(levelScale * box.x1), y1 = py(levelScale * box.y1);
        line(picture, x0, y0, x1, y0, c);
        line(picture, x1, y0, x1, y1, c);
        line(picture, x1, y1, x0, y1, c);
        line(picture, x0, y1, x0, y0, c);
    }

    // The vehicle over the level, in the game's colours and order.
    const StartBody* s = startPose;
    // Index 0 is the body, 1 and 2 are the wheels; the modulo closes the grey triangle from 2 back
    // to 0.
    for (int k = 0; k < 3; ++k) {
        const int n = (k + 1) % 3;
        line(picture, px(s[k].x), py(s[k].y), px(s[n].x), py(s[n].y), vehicleGrey);
    }
    for (int k = 0; k < 3; ++k)
        circle(picture, px(s[k].x), py(s[k].y), std::max(2.0, s[k].radius * frame.scale), k == 0 ? bodyRed : wheelBlue);
    // The minimum is one pixel above that of the wheels, so the marker still shows around wheel 1
    // when both are at their minimum.
    circle(picture, px(s[1].x), py(s[1].y), std::max(3.0, driveMarkerRadius * frame.scale), driveGreen);

    // Repeats the test used for the bounds, since a caller may pass points that readRidePath has
    // not filtered. A point left out of the bounds must not be drawn either: a segment touching
    // one is skipped, leaving a gap.
    auto finite = [](Point q) { return withinReach(q.x, q.y); };
    for (std::size_t f = 0; f + 1 < ridePath.size(); ++f)
        if (finite(ridePath[f]) && finite(ridePath[f + 1]))
            line(picture, px(ridePath[f].x), py(ridePath[f].y), px(ridePath[f + 1].x), py(ridePath[f + 1].y), rideYellow);
    for (std::size_t f = 0; f < ridePath.size(); f += ridePathMarkEvery) {
        if (!finite(ridePath[f])) continue;
        const double x = px(ridePath[f].x), y = py(ridePath[f].y);
        line(picture, x - 3, y - 3, x + 3, y + 3, markWhite);
        line(picture, x - 3, y + 3, x + 3, y - 3, markWhite);
    }
    if (frameUsed) *frameUsed = frame;
    return picture;
}

namespace {

// The io pointer is the std::string that writePng registers with png_set_write_fn.
void appendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

}  // namespace

std::string writePng(const std::string& path, const Picture& picture) {
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports later errors by jumping back to this setjmp, so one branch cleans up both
    // after failed creation and after failed encoding. The null tests must come first because
    // png_jmpbuf needs a valid png.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return "cannot make the picture " + console::quoted(path);
    }
    png_set_write_fn(png, &bytes, appendPngBytes, nullptr);
    png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, const_cast<png_bytep>(&picture.rgb[static_cast<std::size_t>(y) * picture.width * 3]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Encoding went to memory, so the file at path is not touched until the whole picture has been
    // encoded.
    return replaceFileAtomically(path, bytes);
}

namespace {

constexpr std::size_t recordSize = frameRecordBytes;

// The caller must make sure that a whole record follows offset; there is no check here.
FrameRecord recordAt(const std::string& bytes, std::size_t offset) {
    FrameRecord record{};
    decodeFrameRecord(bytes.data() + offset, recordSize, record);
    return record;
}

}  // namespace

bool looksLikeRecording(const std::string& start, std::size_t fileSize) {
    // start may be just the beginning of the file, but it must hold one full record, because the
    // next line decodes it.
    if (fileSize == 0 || fileSize % recordSize != 0 || start.size() < recordSize) return false;
    return isVehiclePose(recordAt(start, 0));
}

std::string readRidePath(const std::string& path, RidePath& ride) {
    std::string bytes;
    const std::string failure = readInputFile(path, bytes);
    if (!failure.empty()) return failure;
    if (bytes.size() % recordSize != 0)
        return "not a recording: " + std::to_string(bytes.size()) + " bytes is not a whole number of " +
               std::to_string(recordSize) + "-byte records";
    // Earlier failures leave the caller's ride as it was. A refused first frame leaves frames set
    // and points empty; on success, frames equals points.size() plus leftOut.
    ride = RidePath{};
    ride.frames = bytes.size() / recordSize;
    for (std::size_t f = 0; f < ride.frames; ++f) {
        const FrameRecord record = recordAt(bytes, f * recordSize);
        // Only the first frame can refuse the file; a later one with a bad body point is merely
        // counted in leftOut.
        if (f == 0 && !isVehiclePose(record))
            return "not a recording: its first frame is no pose of the vehicle (numbers that are not finite, or "
                   "points more than a million units apart)";
        const Vec2 bodyPoint = record.pos[0];
        if (withinReach(bodyPoint.x, bodyPoint.y))
            ride.points.push_back({bodyPoint.x, bodyPoint.y});
        else
            ++ride.leftOut;
    }
    return "";
}

}  // namespace leveltool
