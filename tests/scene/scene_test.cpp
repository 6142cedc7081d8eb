// One frame of the scene on a canvas in memory: which level triangles
// are drawn, their colours, the vehicle, the erase pass and the HUD.

#include <gtest/gtest.h>

#include "game/scene.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "tests/support/test_canvas.h"

namespace {

using testcanvas::Rgb;

constexpr Rgb black{0, 0, 0}, red{255, 0, 0}, blue{0, 0, 255}, green{0, 255, 0};
constexpr Rgb grey{100, 100, 100}, halfGrey{50, 50, 50}, white{255, 255, 255};

using Triangle = std::array<Vec2, 3>;

std::unique_ptr<Level> makeLevel(const std::vector<Triangle>& triangles) {
    auto level = std::make_unique<Level>();
    for (std::size_t i = 0; i < triangles.size(); ++i)
        for (int k = 0; k < 3; ++k) level->levelVerts[3 * i + k] = triangles[i][k];
    level->triangleCount = static_cast<std::int32_t>(triangles.size());
    return level;
}

// The start state with the vehicle and the view where a test wants them.
SimState vehicleAt(Vec2 centre, Vec2 p0, Vec2 p1, Vec2 p2, std::int32_t driveWheel = 1) {
    SimState sim;
    initSimState(sim);
    sim.centre = centre;
    sim.pos[0] = p0;
    sim.pos[1] = p1;
    sim.pos[2] = p2;
    sim.driveWheel = driveWheel;
    return sim;
}

// A frame's drawing as the frame makes it: the scene, then the drawn state
// kept for the next erase.
void drawFrame(Canvas& canvas, SimState& sim, const Level& level, bool recordMode) {
    drawScene(canvas, sim, level, recordMode);
    keepDrawnState(sim);
}

// The distinct colours other than black on a stretch of one window row.
std::vector<Rgb> coloursOnRow(const Canvas& s, int y, int fromX, int toX) {
    std::vector<Rgb> found;
    for (int x = fromX; x < toX; ++x) {
        const Rgb c = testcanvas::rgbAt(s, x, y);
        if (!(c == black) && std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
    }
    return found;
}

TEST(TriangleInView, NeedsOneVertexStrictlyInsideTheBox) {
    const Vec2 far{1e6, 1e6};
    struct Case {
        Vec2 vertex;
        bool inView;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : std::vector<Case>{
             {{870.4, 0}, false},
             {{-870.4, 0}, false},
             {{0, 652.8}, false},
             {{0, -652.8}, false},
             {{870.3999, 652.7999}, true},
             {{-870.3999, -652.7999}, true},
             {{nan, 0}, false},
         }) {
        SCOPED_TRACE(c.vertex.x);
        for (int k = 0; k < 3; ++k) {  // whichever of the three it is
            Triangle t{far, far, far};
            t[k] = c.vertex;
            EXPECT_EQ(triangleInView(*makeLevel({t}), 0, {0, 0}), c.inView);
        }
    }
}

std::vector<std::uint32_t> frameWith(const Level& level, SimState sim) {
    Canvas& s = testcanvas::canvas();
    testcanvas::fill(s, 0);
    drawScene(s, sim, level, false);
    return testcanvas::snapshot(s);
}

TEST(Scene, DrawsOnlyTrianglesWithAVertexInTheBox) {
    const SimState sim = vehicleAt({0, 0}, {0, -300}, {-30, -280}, {30, -280});
    const Triangle justInside{{{869, 0}, {-2000, 100}, {-2000, 200}}};
    const Triangle onTheEdge{{{870.4, 300}, {-2000, 250}, {-2000, 350}}};
    const Triangle coveringTheView{{{-5000, -5000}, {5000, -5000}, {0, 5000}}};
    const auto withAll = frameWith(*makeLevel({justInside, onTheEdge, coveringTheView}), sim);
    EXPECT_EQ(withAll, frameWith(*makeLevel({justInside}), sim));
    EXPECT_NE(withAll, frameWith(*makeLevel({}), sim));
}

TEST(Scene, TouchedEdgesAreBlueAndTheOthersRed) {
    // Edge 0 crosses window row 284, edges 1 and 2 cross row 409, clear of
    // the vehicle further down.
    const auto level = makeLevel({{{{-200, -100}, {200, -100}, {0, 150}}}});
    struct Case {
        std::vector<EdgeRef> touched;
        Rgb edge0, edge1, edge2;
    };
    Canvas& s = testcanvas::canvas();
    for (const Case& c : std::vector<Case>{
             {{}, red, red, red},
             {{{0, 1}}, red, blue, red},
             {{{1, 0}, {0, 1}, {0, 1}}, red, blue, red},
             {{{0, 0}, {0, 2}}, blue, red, blue},
         }) {
        SCOPED_TRACE(c.touched.size());
        SimState sim = vehicleAt({0, 0}, {0, 300}, {-30, 330}, {30, 330});
        for (EdgeRef ref : c.touched) sim.touchedEdges.add(ref);
        testcanvas::fill(s, 0);
        drawScene(s, sim, *level, false);
        EXPECT_EQ(coloursOnRow(s, 284, 400, 420), std::vector<Rgb>{c.edge0});
        EXPECT_EQ(coloursOnRow(s, 409, 590, 630), std::vector<Rgb>{c.edge1});
        EXPECT_EQ(coloursOnRow(s, 409, 390, 430), std::vector<Rgb>{c.edge2});
    }
}

TEST(Scene, VehicleColoursAndDriveMarker) {
    // Body point above, wheels on a level line y = 60 (window row 444).
    Canvas& s = testcanvas::canvas();
    for (std::int32_t driveWheel : {1, 2}) {
        SCOPED_TRACE(driveWheel);
        SimState sim = vehicleAt({0, 0}, {0, -100}, {-100, 60}, {100, 60}, driveWheel);
        testcanvas::fill(s, 0);
        drawScene(s, sim, *makeLevel({}), false);
        EXPECT_EQ(testcanvas::rgbAt(s, 522, 284), red);         // body circle at angle 0
        EXPECT_EQ(testcanvas::rgbAt(s, 512, 334), halfGrey);    // spoke from the body point
        EXPECT_EQ(testcanvas::rgbAt(s, 512, 444), grey);        // outline between the wheels
        EXPECT_EQ(testcanvas::rgbAt(s, 427, 444), blue);        // wheel 1 at angle 0
        EXPECT_EQ(testcanvas::rgbAt(s, 627, 444), blue);        // wheel 2 at angle 0
        EXPECT_EQ(testcanvas::rgbAt(s, 432, 444), driveWheel == 1 ? green : grey);
        EXPECT_EQ(testcanvas::rgbAt(s, 632, 444), driveWheel == 2 ? green : black);
    }
}

TEST(Scene, EraseLeavesNothingOfThePreviousFrame) {
    const auto level = makeLevel({
        {{{-300, 50}, {300, 80}, {0, 400}}},
        {{{100, -200}, {700, -150}, {400, 100}}},
        {{{-900, -100}, {-600, -300}, {-650, 200}}},
    });
    Canvas& s = testcanvas::canvas();
    SimState sim = vehicleAt({0, 0}, {0, -40}, {-50, 40}, {50, 40}, 1);
    sim.touchedEdges.add({0, 0});
    testcanvas::fill(s, 0);
    drawFrame(s, sim, *level, true);

    // The vehicle moves, the view follows, other edges are touched and the
    // other wheel drives.
    const Vec2 moved[3] = {{230, -20}, {180, 70}, {290, 60}};
    for (int k = 0; k < 3; ++k) sim.pos[k] = moved[k];
    sim.centre = {240, 30};
    sim.driveWheel = 2;
    sim.touchedEdges.clear();
    sim.touchedEdges.add({1, 2});
    drawFrame(s, sim, *level, true);
    const auto afterMove = testcanvas::snapshot(s);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(sim.prevPos[k].x, moved[k].x);
        EXPECT_EQ(sim.prevPos[k].y, moved[k].y);
    }
    EXPECT_EQ(sim.prevCentre.x, 240);
    EXPECT_EQ(sim.prevDriveWheel, 2);

    // The same frame drawn on a clean window.
    testcanvas::fill(s, 0);
    drawFrame(s, sim, *level, true);
    EXPECT_TRUE(afterMove == testcanvas::snapshot(s));
}

// The HUD area as the boxes and the colour-keyed glyphs of the shipped strip
// make it, on a window that was white before.
std::vector<Rgb> expectedHud(const DigitStrip& strip, const PixelFormat& format,
                             const std::vector<std::vector<int>>& numbers) {
    std::vector<Rgb> hud(160 * 22, white);
    for (int x : {0, 100})
        for (int y = 0; y < 22; ++y)
            for (int dx = 0; dx < 60; ++dx) hud[y * 160 + x + dx] = black;
    for (std::size_t n = 0; n < numbers.size(); ++n)
        for (std::size_t i = 0; i < numbers[n].size(); ++i)
            for (int r = 0; r < 20; ++r)
                for (int c = 0; c < 20; ++c) {
                    const Rgb c2 = testcanvas::rgbOf(format, strip.pixels[r * strip.width + 19 * numbers[n][i] + c]);
                    if (c2.r || c2.g || c2.b) hud[r * 160 + 100 * n + 19 * i + c] = c2;
                }
    return hud;
}

TEST(Scene, HudShowsTheWindowSizedAreaOfTheBodyPointInRecordMode) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        bool recordMode;
        Vec2 bodyPoint;
        std::vector<std::vector<int>> glyphs;  // glyphs that show at x = 0 and x = 100
    };
    Canvas& s = testcanvas::canvas();
    ASSERT_TRUE(s.digits.loaded());
    for (const Case& c : std::vector<Case>{
             {true, {2500, -100}, {{0, 0, 2}, {0, 0, 0}}},
             // -1500 / 1024 gives digits 0, 0, -1; glyph -1 would show only the
             // strip's first column, which is black.
             {true, {-1500, 800}, {{0, 0}, {0, 0, 1}}},
             {true, {nan, 1e300}, {}},               // no number for values without an int32
             {false, {2500, -100}, {}},
         }) {
        SCOPED_TRACE(c.bodyPoint.x);
        SimState sim = vehicleAt(c.bodyPoint, c.bodyPoint, c.bodyPoint + Vec2{-50, 80},
                                 c.bodyPoint + Vec2{50, 80});
        testcanvas::fill(s, mapColour(s, 255, 255, 255));
        drawScene(s, sim, *makeLevel({}), c.recordMode);
        std::vector<Rgb> hud;
        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 160; ++x) hud.push_back(testcanvas::rgbAt(s, x, y));
        EXPECT_TRUE(hud == expectedHud(s.digits, s.format, c.glyphs));
    }
}

}  // namespace
