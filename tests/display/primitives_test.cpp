// Pixels, lines, circles and rectangles on a canvas in memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <set>

#include "display/circle_table.h"
#include "tests/support/test_canvas.h"

namespace {

using testcanvas::Pixel;

// Draws lines, circles, rectangles and triangles on a canvas in memory and reads the pixels back
// to compare them with lists worked out by hand or by a plain loop. The cases are closures: a
// table holds them with a view centre, and a loop clears the canvas, sets the view and only then
// draws. The drawing tests do this setup themselves, so none relies on what another left on the
// canvas. With the view centre at world (0, 0), that point falls on window pixel (512, 384).
constexpr std::uint32_t ink = 0x00123456;

// One drawing and the exact set of pixels it may touch; an empty list means that nothing may be
// drawn.
struct PixelCase {
    const char* what;
    Vec2 view;
    std::function<void(Canvas&)> draw;
    std::vector<Pixel> expected;  // window pixels, in any order
};

// Vector equality depends on order, so the expected pixels are put in row-major order, by y and
// then by x: {515, 384} comes before {513, 385}. The list is taken by value, which leaves the case
// itself as written.
std::vector<Pixel> sorted(std::vector<Pixel> pixels) {
    std::sort(pixels.begin(), pixels.end(), [](const Pixel& a, const Pixel& b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    return pixels;
}

// The coordinates are captured by value because the closure runs long after this call has
// returned.
std::function<void(Canvas&)> line(double x1, double y1, double x2, double y2) {
    return [=](Canvas& s) { drawLine(s, x1, y1, x2, y2, ink); };
}
// A point is a line with coinciding endpoints, so it takes the same way from world to window
// coordinates as a line does.
std::function<void(Canvas&)> point(double x, double y) { return line(x, y, x, y); }
// Takes window coordinates, so the view centre plays no part and the clipping at the window's
// edges can be tested directly.
std::function<void(Canvas&)> windowPixel(int x, int y) {
    return [=](Canvas& s) { putPixel(s, x, y, ink, false); };
}
// The corners are window coordinates too, and x1 and y1 are exclusive: 0 to 60 covers columns 0 to
// 59.
std::function<void(Canvas&)> rect(int x0, int y0, int x1, int y1) {
    return [=](Canvas& s) { fillRect(s, x0, y0, x1, y1, ink); };
}

// The pixels of a half-open rectangle, already in row-major order, so the result can be compared
// without sorting.
std::vector<Pixel> block(int x0, int y0, int x1, int y1) {
    std::vector<Pixel> pixels;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) pixels.emplace_back(x, y);
    return pixels;
}

TEST(Primitives, DrawExactlyTheDesignedPixels) {
    // (0, 0) to (10, 3) accumulates 0.3 ten times to 2.9999999999999996, so
    // the last pixel is on row 2.
    const std::vector<Pixel> shallow = {{512, 384}, {513, 384}, {514, 384}, {515, 384},
                                        {516, 385}, {517, 385}, {518, 385}, {519, 386},
                                        {520, 386}, {521, 386}, {522, 386}};
    // A world coordinate is truncated towards zero, the view centre is subtracted, and the
    // difference is truncated again before 512 or 384 is added. For 100.25 seen from 100.25 that
    // is 100, then -0.25, then 0, hence column 512. Truncation towards zero makes column 512
    // collect both -0.9 and 0.9.
    const std::vector<PixelCase> cases = {
        {"view centre lands on the middle", {100.25, -40.5}, point(100.25, -40.5), {{512, 384}}},
        {"-0.9 truncates to column 512", {0, 0}, point(-0.9, 0), {{512, 384}}},
        {"0.9 truncates to column 512", {0, 0}, point(0.9, 0), {{512, 384}}},
        {"-1.5 lands on column 511", {0, 0}, point(-1.5, 0), {{511, 384}}},
        {"1.5 lands on column 513", {0, 0}, point(1.5, 0), {{513, 384}}},
        {"truncated twice: 10.7 -> 10, 10 - 0.5 -> 9", {0.5, 0}, point(10.7, 0), {{521, 384}}},
        {"window corner writes", {0, 0}, windowPixel(1023, 767), {{1023, 767}}},
        {"x = 1024 is clipped", {0, 0}, windowPixel(1024, 0), {}},
        {"y = 768 is clipped", {0, 0}, windowPixel(0, 768), {}},
        {"x = -1 is clipped", {0, 0}, windowPixel(-1, 0), {}},
        {"y = -1 is clipped", {0, 0}, windowPixel(0, -1), {}},
        {"world edges of the window", {0.5, 0.5},
         [](Canvas& s) {
             // With the view at 0.5, -512 becomes -512.5, truncates to -512 and lands on column 0,
             // while 512 becomes 511.5 and lands on 1023. The outer two values give columns -1 and
             // 1024 and must vanish.
             for (double x : {-513.0, -512.0, 512.0, 513.0}) drawLine(s, x, 0, x, 0, ink);
             // The same for rows: -384 lands on 0 and 384 on 767, while -385 and 385 give -1 and
             // 768.
             for (double y : {-385.0, -384.0, 384.0, 385.0}) drawLine(s, 0, y, 0, y, ink);
         },
         {{0, 384}, {1023, 384}, {512, 0}, {512, 767}}},
        {"coinciding endpoints: one pixel", {0, 0}, line(7.5, -3.25, 7.5, -3.25), {{519, 381}}},
        {"0.9 x 0.9: y-major, one pixel", {0, 0}, line(0, 0, 0.9, 0.9), {{512, 384}}},
        {"(0, 0)-(10, 3): x-major, 11 pixels", {0, 0}, line(0, 0, 10, 3), shallow},
        {"reversed line draws the same", {0, 0}, line(10, 3, 0, 0), shallow},
        {"(0, 0)-(3, 3): tie goes y-major, 4 pixels", {0, 0}, line(0, 0, 3, 3),
         {{512, 384}, {513, 385}, {514, 386}, {515, 387}}},
        {"half-open rectangle", {0, 0}, rect(0, 0, 60, 22), block(0, 0, 60, 22)},
        {"rectangle clipped to the window", {0, 0}, rect(-10, 760, 3, 800), block(0, 760, 3, 768)},
        {"empty width", {0, 0}, rect(5, 5, 5, 10), {}},
        {"negative height", {0, 0}, rect(5, 5, 10, 3), {}},
    };
    Canvas& s = testcanvas::canvas();
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, ink from the case before would show up in cases that expect few pixels or
        // none.
        testcanvas::fill(s, 0);
        setViewCentre(s, c.view);
        c.draw(s);
        EXPECT_EQ(testcanvas::pixelsOf(s, ink), sorted(c.expected));
    }
}

// The angles run 0, 0.03, 0.06 and so on: the 210th point is at about 6.27, and the next, at 6.30,
// is past the limit of 6.28.
TEST(Primitives, CircleHas210PointsFromAngleZeroBelow628) {
    Canvas& s = testcanvas::canvas();
    testcanvas::fill(s, 0);
    setViewCentre(s, {100, 100});
    drawCircle(s, 100, 100, 15, ink);
    EXPECT_EQ(testcanvas::pixel(s, 527, 384), ink);  // angle 0: (115, 100)
    EXPECT_EQ(testcanvas::pixel(s, 528, 384), 0u);

    // A big radius makes every point its own pixel, so the count shows.
    testcanvas::fill(s, 0);
    setViewCentre(s, {0, 0});
    // Neighbouring points are about 300 * 0.03 = 9 units apart, too far to share a pixel.
    drawCircle(s, 0, 0, 300, ink);
    std::set<Pixel> expected;
    // Counted apart from the set, which would silently merge points that fell on the same pixel.
    int points = 0;
    for (double angle = 0.0; angle < 6.28; angle += 0.03, ++points)
        expected.insert({static_cast<int>(std::cos(angle) * 300) + 512,
                         static_cast<int>(std::sin(angle) * 300) + 384});
    EXPECT_EQ(points, 210);
    const std::vector<Pixel> drawn = testcanvas::pixelsOf(s, ink);
    EXPECT_EQ(std::set<Pixel>(drawn.begin(), drawn.end()), expected);
    // The circle stays open: the point at 6.30 would be a pixel of its own.
    EXPECT_EQ(expected.count({static_cast<int>(std::cos(6.30) * 300) + 512,
                              static_cast<int>(std::sin(6.30) * 300) + 384}),
              0u);
}

// The circle's points are fixed values so that every platform draws the same
// circles; they are glibc's sines and cosines of the loop's angles, bit for bit.
TEST(Primitives, CircleTableHoldsGlibcSinesAndCosinesOfTheAngles) {
    // Compares representations instead of values, since == would accept 0.0 for -0.0.
    auto bits = [](double v) {
        std::uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    int i = 0;
    // The angle has to be a running sum: i * angleStep can round differently, and then the sines
    // would differ in their last bits.
    for (double angle = 0.0; angle < circle::angleLimit; angle += circle::angleStep, ++i) {
        // Stops the test before it reads past the end of the table.
        ASSERT_LT(i, circle::pointCount);
        EXPECT_EQ(bits(circle::points[i].sine), bits(std::sin(angle))) << "point " << i;
        EXPECT_EQ(bits(circle::points[i].cosine), bits(std::cos(angle))) << "point " << i;
    }
    // Catches a table with more points than the loop has angles.
    EXPECT_EQ(i, circle::pointCount);
}

TEST(Primitives, TriangleSpokesHalveTheColourOrEraseToPrevCentre) {
    Canvas& s = testcanvas::canvas();
    setViewCentre(s, {0, 0});
    // c, centre and prevCentre all lie on x = 0, so the spoke from c stays in column 512 and its
    // length can be read off there: y = 0 is row 384, and prevCentre is row 364.
    const Vec2 a{-100, -50}, b{100, -50}, c{0, 100};
    const Vec2 centre{0, 0}, prevCentre{0, -20};

    testcanvas::fill(s, 0);
    const std::uint32_t red = mapColour(s, 255, 0, 0);
    drawTriangle(a, b, c, s, red, centre, prevCentre);
    EXPECT_EQ(testcanvas::rgbAt(s, 512, 384 - 50), (testcanvas::Rgb{255, 0, 0}));  // outline a-b
    // The spoke from c runs down the middle to centre at red / 2.
    EXPECT_EQ(testcanvas::rgbAt(s, 512, 384 + 50), (testcanvas::Rgb{127, 128, 0}));
    EXPECT_EQ(testcanvas::pixel(s, 512, 384 - 10), 0u);  // beyond centre: no spoke

    const std::uint32_t white = mapColour(s, 255, 255, 255);
    // Colour 0 would not show on a black background, so the erasing case starts from white.
    testcanvas::fill(s, white);
    drawTriangle(a, b, c, s, 0, centre, prevCentre);
    EXPECT_EQ(testcanvas::pixel(s, 512, 384 - 10), 0u);  // spoke from c reaches prevCentre
    // Five units past prevCentre, so the spoke must have stopped before it.
    EXPECT_EQ(testcanvas::pixel(s, 512, 384 - 25), white);
}

// Values a replayed file that is no recording can hold, and values far beyond
// any window pixel.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Converting a double that is NaN or outside the target's range to an integer is undefined in C++,
// so such points have to be dropped before the conversion. The cases just past int32 use
// 2147483648 and -2147483649, one beyond each limit. A circle around 1e300 draws nothing even with
// the view centred there, although its points would be close to the middle of the window.
TEST(Primitives, UndefinedCoordinatesDrawNothing) {
    struct Case {
        const char* what;
        Vec2 view;
        std::function<void(Canvas&)> draw;
    };
    const std::vector<Case> cases = {
        {"NaN endpoint", {0, 0}, line(0, 0, nan, 10)},
        {"infinite endpoint", {0, 0}, line(-inf, 0, 10, 0)},
        {"endpoint at 1e300", {0, 0}, line(0, 0, 1e300, 1e300)},
        {"endpoint beyond int32", {0, 0}, line(0, 0, 0, 2147483648.0)},
        {"endpoint below int32", {0, 0}, line(-2147483649.0, 0, 0, 0)},
        {"NaN view centre", {nan, 0}, line(0, 0, 10, 10)},
        {"view centre at 1e300", {1e300, -1e300}, line(0, 0, 10, 10)},
        {"circle around NaN", {0, 0}, [](Canvas& s) { drawCircle(s, nan, 0, 15, ink); }},
        {"circle of infinite radius", {0, 0}, [](Canvas& s) { drawCircle(s, 0, 0, inf, ink); }},
        {"circle around 1e300", {1e300, 0}, [](Canvas& s) { drawCircle(s, 1e300, 0, 15, ink); }},
        {"circle of radius 1e12", {0, 0}, [](Canvas& s) { drawCircle(s, 0, 0, 1e12, ink); }},
        {"triangle with a NaN vertex and NaN centre", {0, 0},
         [](Canvas& s) { drawTriangle({nan, 0}, {nan, nan}, {0, nan}, s, ink, {nan, nan}, {0, 0}); }},
    };
    Canvas& s = testcanvas::canvas();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testcanvas::fill(s, 0);
        setViewCentre(s, c.view);
        c.draw(s);
        EXPECT_TRUE(testcanvas::pixelsOf(s, ink).empty());
    }
}

TEST(Primitives, PointsThatFitKeepDrawingNextToOnesThatDoNot) {
    // A circle at the int32 limit: its points beyond 2147483647 are dropped,
    // the others land where they belong.
    Canvas& s = testcanvas::canvas();
    testcanvas::fill(s, 0);
    setViewCentre(s, {2147483600.0, 0});
    drawCircle(s, 2147483600.0, 0, 100, ink);
    const std::vector<Pixel> drawn = testcanvas::pixelsOf(s, ink);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(drawn.empty());
    // The limit 2147483647 is 47 units right of the view centre, hence column 512 + 47 = 559 at
    // most.
    for (const Pixel& p : drawn) EXPECT_LE(p.first, 512 + 47);
    // At angle 3.15 the cosine gives -99.996, so x is about 2147483500.004 and truncates to
    // 2147483500, exactly 100 left of the centre.
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), Pixel{412, 384}), drawn.end());  // angle pi side
}

// The endpoints fit int32 but the differences between them do not: from -1.5e9 to 1.5e9 is 3e9,
// above 2147483647.
TEST(Primitives, LinesBillionsOfUnitsLongDrawTheirWindowPart) {
    Canvas& s = testcanvas::canvas();
    setViewCentre(s, {0, 0});

    testcanvas::fill(s, 0);
    drawLine(s, -1.5e9, 0, 1.5e9, 0, ink);
    EXPECT_EQ(testcanvas::pixelsOf(s, ink), block(0, 384, 1024, 385));

    // Slope exactly 1: the diagonal through the view centre, clipped by the
    // window's height.
    testcanvas::fill(s, 0);
    drawLine(s, 2.1e9, 2.1e9, -2.1e9, -2.1e9, ink);
    std::vector<Pixel> diagonal;
    // One pixel per row from (128, 0) to (895, 767), so the list is in row-major order as built.
    for (int k = -384; k < 384; ++k) diagonal.emplace_back(512 + k, 384 + k);
    EXPECT_EQ(testcanvas::pixelsOf(s, ink), diagonal);
}

}  // namespace
