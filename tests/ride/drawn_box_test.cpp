// The canvas's drawn box, which the window presents instead of the whole
// surface: it must hold every pixel a frame changes, or the window keeps
// showing what the surface no longer holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "display/digit_strip.h"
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
    const PixelBox& box = canvas.drawn;
    for (int y = 0; y < windowHeight; ++y)
        for (int x = 0; x < windowWidth; ++x) {
            if (testcanvas::pixel(canvas, x, y) == before[y * windowWidth + x]) continue;
            PixelBox& b = changes.bounds;
            b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x + 1), std::max(b.bottom, y + 1)};
            if (x >= box.left && x < box.right && y >= box.top && y < box.bottom) continue;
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
    long boxArea = 0;
    const int frames = 400;
    for (int frame = 0; frame < frames; ++frame) {
        const std::vector<std::uint32_t> before = testcanvas::snapshot(canvas);
        canvas.drawn = PixelBox{};
        runRecordFrame(*game, canvas, testgame::scriptedRideKeys(frame));
        const Changes changes = changesAgainst(before, canvas);
        ASSERT_EQ(changes.outsideBox, 0) << "frame " << frame << ": pixel (" << changes.firstX << ", "
                                         << changes.firstY << ") changed outside the drawn box";
        const PixelBox& box = canvas.drawn;
        boxArea += static_cast<long>(box.right - box.left) * (box.bottom - box.top);
    }
    EXPECT_GT(std::fabs(game->sim.centre.x - start.x), 1000.0) << "the view should have scrolled a long way";
    EXPECT_LT(boxArea, 0.9 * frames * windowWidth * windowHeight) << "the box should rarely be the whole window";
}

TEST(DrawnBox, EachPrimitiveMarksWhatItWritesAndLittleMore) {
    Canvas& canvas = testcanvas::canvas();
    const std::uint32_t colour = mapColour(canvas, 10, 200, 30);
    struct Case {
        const char* what;
        Vec2 view;
        std::function<void(Canvas&)> draw;
        // Boxes are taken from a shape's extent, so a line cut by the window
        // keeps the box of its ends, and a long line's accumulated slope may
        // stray by more than a pixel: its box spans every row.
        enum Fit { Tight, EndsClipped, WholeRows } fit = Tight;
    };
    const Case cases[] = {
        {"short line, fractions around the view", {0.5, -0.5},
         [&](Canvas& c) { drawLine(c, -0.9, -3.7, 40.2, 25.9, colour); }},
        // The sum of the slope reaches 5.0000000000000036, a row past the end's 4.999...
        {"line whose summed slope overshoots its end", {0, 0},
         [&](Canvas& c) { drawLine(c, 12, 3.8675560509481755, 31, 4.999999999999999, colour); }},
        {"steep line, right to left", {3, 7}, [&](Canvas& c) { drawLine(c, 90.6, 200.1, -20.3, -150.8, colour); }},
        {"line cut by the window's edges", {0, 0}, [&](Canvas& c) { drawLine(c, -700, -20, 650, 500, colour); },
         Case::EndsClipped},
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
        canvas.drawn = PixelBox{};
        setViewCentre(canvas, c.view);
        c.draw(canvas);
        const Changes changes = changesAgainst(before, canvas);
        EXPECT_EQ(changes.outsideBox, 0) << "first missed pixel (" << changes.firstX << ", " << changes.firstY
                                         << ")";
        const PixelBox& box = canvas.drawn;
        if (changes.bounds.empty()) {
            EXPECT_TRUE(box.empty()) << "nothing was written, so nothing needs presenting";
            continue;
        }
        if (c.fit == Case::EndsClipped) {
            EXPECT_TRUE(box.left == 0 && box.top >= 363 && box.right == windowWidth && box.bottom == windowHeight);
            continue;
        }
        constexpr int slack = 4;
        EXPECT_GE(box.left, changes.bounds.left - slack);
        EXPECT_LE(box.right, changes.bounds.right + slack);
        if (c.fit == Case::Tight) {
            EXPECT_GE(box.top, changes.bounds.top - slack);
            EXPECT_LE(box.bottom, changes.bounds.bottom + slack);
        }
    }
}

TEST(DrawnBox, DigitsMarkTheirGlyphCellsAsClipped) {
    Canvas& canvas = testcanvas::canvas();
    testcanvas::fill(canvas, 0);
    const std::vector<std::uint32_t> before = testcanvas::snapshot(canvas);
    canvas.drawn = PixelBox{};
    drawNumber(canvas, 875, 3, 1000, 300);  // the second and third glyphs are cut by the right edge
    EXPECT_EQ(changesAgainst(before, canvas).outsideBox, 0);
    const PixelBox& box = canvas.drawn;
    EXPECT_EQ(box.left, 1000);
    EXPECT_EQ(box.top, 300);
    EXPECT_EQ(box.right, windowWidth);
    EXPECT_EQ(box.bottom, 300 + glyphSize);
}

}  // namespace
