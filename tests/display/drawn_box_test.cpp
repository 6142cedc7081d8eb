// The canvas's drawn box, which the window presents instead of the whole
// surface: it must hold every pixel a frame changes, or the window keeps
// showing what the surface no longer holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "display/digit_strip.h"
#include "display/line_stepper.h"
#include "game/frame.h"
#include "tests/support/files.h"
#include "tests/support/test_canvas.h"
#include "tests/support/test_game.h"

namespace {

struct Changes {
    int outsideBox = 0;    // changed pixels the box misses
    PixelBox bounds{};     // the tight box of the changed pixels
    int firstX = -1, firstY = -1;  // the first one missed
};

Changes changesAgainst(const std::vector<std::uint32_t>& before, const Canvas& canvas) {
    Changes changes;
    for (int y = 0; y < windowHeight; ++y)
        for (int x = 0; x < windowWidth; ++x) {
            if (testcanvas::pixel(canvas, x, y) == before[y * windowWidth + x]) continue;
            PixelBox& b = changes.bounds;
            b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x + 1), std::max(b.bottom, y + 1)};
            if (canvas.drawn.contains(x, y)) continue;
            if (changes.outsideBox++ == 0) {
                changes.firstX = x;
                changes.firstY = y;
            }
        }
    return changes;
}

TEST(DrawnBox, HoldsEveryPixelEachFrameOfARideOnTheShippedCourseChanges) {
    Canvas& canvas = testcanvas::canvas();
    testcanvas::fill(canvas, 0);
    auto game = testgame::recordingGame();
    ASSERT_EQ(loadLevel(game->level, testfiles::assetDir() + "/0.lev").status, LevelLoadStatus::Loaded);
    const Vec2 start = game->sim.centre;
    double boxArea = 0;
    const int frames = 400;
    for (int frame = 0; frame < frames; ++frame) {
        const std::vector<std::uint32_t> before = testcanvas::snapshot(canvas);
        canvas.drawn = DrawnBands{};
        runRecordFrame(*game, canvas, testgame::scriptedRideKeys(frame));
        const Changes changes = changesAgainst(before, canvas);
        ASSERT_EQ(changes.outsideBox, 0) << "frame " << frame << ": pixel (" << changes.firstX << ", "
                                         << changes.firstY << ") changed outside the drawn boxes";
        boxArea += static_cast<double>(canvas.drawn.area());
    }
    EXPECT_GT(std::fabs(game->sim.centre.x - start.x), 1000.0) << "the view should have scrolled a long way";
    EXPECT_LT(boxArea, 0.6 * frames * windowWidth * windowHeight) << "the boxes should hold little but the lines";
}

TEST(DrawnBox, EachPrimitiveMarksWhatItWritesAndLittleMore) {
    Canvas& canvas = testcanvas::canvas();
    const std::uint32_t colour = mapColour(canvas, 10, 200, 30);
    struct Case {
        const char* what;
        Vec2 view;
        std::function<void(Canvas&)> draw;
        // A long line's accumulated slope may stray by more than a pixel: its
        // boxes span every row.
        enum Fit { Tight, WholeRows } fit = Tight;
        // Boxes reach a few pixels past the ends, along a line's slope too.
        int slack = 5;
    };
    const Case cases[] = {
        {"short line, fractions around the view", {0.5, -0.5},
         [&](Canvas& c) { drawLine(c, -0.9, -3.7, 40.2, 25.9, colour); }},
        // The sum of the slope reaches 5.0000000000000036, a row past the end's 4.999...
        {"line whose summed slope overshoots its end", {0, 0},
         [&](Canvas& c) { drawLine(c, 12, 3.8675560509481755, 31, 4.999999999999999, colour); }},
        {"steep line, right to left", {3, 7}, [&](Canvas& c) { drawLine(c, 90.6, 200.1, -20.3, -150.8, colour); }},
        {"line cut by the window's edges", {0, 0}, [&](Canvas& c) { drawLine(c, -700, -20, 650, 500, colour); }, Case::Tight, 13},
        {"level line across the window on a band's last row", {0, 0},
         [&](Canvas& c) { drawLine(c, -600, 254.5, 600, 254.5, colour); }},
        {"level line on the bottom edge of the window widened by the drawers' reach", {0, 0},
         [&](Canvas& c) { drawLine(c, -100, 387, 100, 387, colour); }},
        {"line far outside the window", {0, 0}, [&](Canvas& c) { drawLine(c, 3000, 10, 3500, 90, colour); }},
        {"line millions of units long", {0, 0},
         [&](Canvas& c) { drawLine(c, -3e6, 10.3, 2e6, 290.7, colour); }, Case::WholeRows},
        // Each step adds the slope rounded up to the grid of 2^-22 near 1.1e9,
        // so the far end is drawn about 19 rows below where the line ends.
        {"long line whose summed slope strays far", {1e8 - 100, 1.1e9 + 40},
         [&](Canvas& c) { drawLine(c, -1e8, 1.1e9 + 0.25, 1e8, 1100000028.8602295, colour); }, Case::WholeRows},
        {"circle", {100, 100}, [&](Canvas& c) { drawCircle(c, 100, 100, 15, colour); }},
        {"circle of negative radius beside the edge", {0, 0},
         [&](Canvas& c) { drawCircle(c, 505.5, -380.2, -20, colour); }},
        {"vehicle triangle with spokes", {0, 0},
         [&](Canvas& c) { drawTriangle({-40, 10}, {35, 60}, {5, -50}, c, colour, {100, 100}, {0, 0}); }},
        {"rectangle over the corner", {0, 0}, [&](Canvas& c) { fillRect(c, -10, -5, 30, 12, colour); }},
        {"pixels in window and world coordinates", {0, 0},
         [&](Canvas& c) {
             putPixel(c, 1023, 767, colour, false);
             putPixel(c, -40, 25, colour, true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testcanvas::fill(canvas, 0);
        const std::vector<std::uint32_t> before = testcanvas::snapshot(canvas);
        canvas.drawn = DrawnBands{};
        setViewCentre(canvas, c.view);
        c.draw(canvas);
        const Changes changes = changesAgainst(before, canvas);
        EXPECT_EQ(changes.outsideBox, 0) << "first missed pixel (" << changes.firstX << ", " << changes.firstY
                                         << ")";
        const PixelBox box = canvas.drawn.bounds();
        if (changes.bounds.empty()) {
            EXPECT_TRUE(box.empty()) << "nothing was written, so nothing needs presenting";
            continue;
        }
        const int slack = c.slack;
        EXPECT_GE(box.left, changes.bounds.left - slack);
        EXPECT_LE(box.right, changes.bounds.right + slack);
        if (c.fit == Case::Tight) {
            EXPECT_GE(box.top, changes.bounds.top - slack);
            EXPECT_LE(box.bottom, changes.bounds.bottom + slack);
        }
    }
}

// Lines of every kind around the window, seen from views with fractions:
// each pixel the line walk puts in the window must lie in the drawn bands.
TEST(DrawnBox, HoldsEveryPixelOfRandomLinesInAndAroundTheWindow) {
    Canvas& canvas = testcanvas::canvas();
    const std::uint32_t colour = mapColour(canvas, 200, 0, 0);
    std::mt19937_64 random(17);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    int missed = 0, pixels = 0;
    for (int n = 0; n < 20000 && missed == 0; ++n) {
        const Vec2 view{uniform(-300, 300), uniform(-300, 300)};
        const double x1 = view.x + uniform(-700, 700), y1 = view.y + uniform(-520, 520);
        // Short, shallow or steep across band borders, or long out of the window.
        const double reach = n % 3 == 0 ? 40 : n % 3 == 1 ? 400 : 3000;
        const double x2 = x1 + uniform(-reach, reach);
        const double y2 = n % 5 == 0 ? y1 + uniform(-6, 6) : y1 + uniform(-reach, reach);
        canvas.drawn = DrawnBands{};
        setViewCentre(canvas, view);
        drawLine(canvas, x1, y1, x2, y2, colour);
        linestep::stepLineInWindow(x1, y1, x2, y2, view, [&](int wx, int wy) {
            ++pixels;
            if (!canvas.drawn.contains(wx, wy) && missed++ == 0)
                ADD_FAILURE() << "line (" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2 << ") seen from ("
                              << view.x << ", " << view.y << "): pixel (" << wx << ", " << wy << ") not marked";
        });
    }
    EXPECT_EQ(missed, 0);
    EXPECT_GT(pixels, 1000000);
}

TEST(DrawnBox, ALineAcrossTheWindowMarksEachBandWithItsOwnColumns) {
    Canvas& canvas = testcanvas::canvas();
    canvas.drawn = DrawnBands{};
    setViewCentre(canvas, {0, 0});
    drawLine(canvas, -600, -400, 600, 400, mapColour(canvas, 255, 0, 0));  // corner to corner and beyond
    const PixelBox bounds = canvas.drawn.bounds();
    EXPECT_TRUE(bounds.left == 0 && bounds.right == windowWidth && bounds.bottom - bounds.top > 650)
        << bounds.left << " " << bounds.top << " " << bounds.right << " " << bounds.bottom;
    EXPECT_LT(canvas.drawn.area(), bounds.area() / 5);
}

TEST(DrawnBox, DigitsMarkTheirGlyphCellsAsClipped) {
    Canvas& canvas = testcanvas::canvas();
    testcanvas::fill(canvas, 0);
    const std::vector<std::uint32_t> before = testcanvas::snapshot(canvas);
    canvas.drawn = DrawnBands{};
    drawNumber(canvas, 875, 3, 1000, 300);  // the second and third glyphs are cut by the right edge
    EXPECT_EQ(changesAgainst(before, canvas).outsideBox, 0);
    const PixelBox box = canvas.drawn.bounds();
    EXPECT_EQ(box.left, 1000);
    EXPECT_EQ(box.top, 300);
    EXPECT_EQ(box.right, windowWidth);
    EXPECT_EQ(box.bottom, 300 + glyphSize);
}

}  // namespace
