#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game/frame.h"
#include "level/level.h"
#include "physics/controls.h"
#include "physics/step.h"
#include "tests/support/test_canvas.h"
#include "tests/support/test_game.h"
#include "tests/support/vehicle.h"

// Rides of the game's own record-mode frames with no key pressed, drawn on a
// canvas in memory.

namespace {

void rideFrame(Game& game) { runRecordFrame(game, testcanvas::canvas(), Keys{}); }

double cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

double distanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const double len2 = dot(ab, ab);
    const double t = len2 > 0 ? std::clamp(dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
    return (a + ab * t - p).length();
}

// How far p lies inside the solid triangle (its distance to the outline), or
// 0 when it lies outside or on it.
double depthInside(const Vec2* v, Vec2 p) {
    const double c0 = cross(v[1] - v[0], p - v[0]);
    const double c1 = cross(v[2] - v[1], p - v[1]);
    const double c2 = cross(v[0] - v[2], p - v[2]);
    const bool inside = (c0 > 0 && c1 > 0 && c2 > 0) || (c0 < 0 && c1 < 0 && c2 < 0);
    if (!inside) return 0.0;
    double dist = distanceToSegment(p, v[0], v[1]);
    dist = std::min(dist, distanceToSegment(p, v[1], v[2]));
    return std::min(dist, distanceToSegment(p, v[2], v[0]));
}

// A corner contact leaves the circle 2 into the corner; no centre may end a
// frame deeper than that inside a triangle.
constexpr double cornerOverlap = 2.0;

void expectNoCentreInside(const SimState& sim, LevelView level, int frame) {
    for (std::int32_t t = 0; t < level.triangleCount; ++t)
        for (int b = 0; b < 3; ++b)
            ASSERT_LE(depthInside(level.verts + 3 * t, sim.pos[b]), cornerOverlap)
                << "frame " << frame << ", body " << b << " at (" << sim.pos[b].x << ", " << sim.pos[b].y
                << "), triangle " << t;
}

std::string shippedLevelPath() {
    const char* dir = std::getenv("SKORVA_ASSET_DIR");
    return std::string(dir ? dir : "") + "/0.lev";
}

std::unique_ptr<Level> loadShippedLevel() {
    const char* dir = std::getenv("SKORVA_ASSET_DIR");
    if (!dir) {
        ADD_FAILURE() << "SKORVA_ASSET_DIR is not set; run the test through ctest";
        return nullptr;
    }
    const std::string path = std::string(dir) + "/0.lev";
    auto level = std::make_unique<Level>();
    const LevelLoadResult result = loadLevel(*level, path);
    if (result.status != LevelLoadStatus::Loaded || level->triangleCount <= 0) {
        ADD_FAILURE() << "the shipped level \"" << path << "\" is missing or unusable: "
                      << describeLevelLoad(result, path);
        return nullptr;
    }
    return level;
}

TEST(Ride, ShippedLevelWithNoKey) {
    const std::unique_ptr<Level> level = loadShippedLevel();
    ASSERT_TRUE(level);
    auto game = testgame::recordingGame();
    game->liveLevelPath = shippedLevelPath();  // read by the first frame, as the game does
    const SimState& sim = game->sim;
    int framesInContact = 0;
    for (int frame = 0; frame < 4000; ++frame) {
        rideFrame(*game);
        if (frame == 0) {
            EXPECT_DOUBLE_EQ(sim.centre.x, 200);
            EXPECT_DOUBLE_EQ(sim.centre.y, 167);
            ASSERT_EQ(game->level.triangleCount, level->triangleCount);
        }
        if (sim.contact[0] || sim.contact[1] || sim.contact[2]) ++framesInContact;
        expectNoCentreInside(sim, level->view(), frame);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(framesInContact, 1000) << "the vehicle should land on the level and ride on it";
}

TEST(Ride, StandsOnAFlatFloorAndKeepsItsStartMomentum) {
    const double top = 450;
    TestLevel floor;
    floor.add({-1000, top}, {9000, top}, {9000, top + 150});
    floor.add({-1000, top}, {9000, top + 150}, {-1000, top + 150});
    auto game = testgame::recordingGame();
    testgame::setLevel(game->level, floor.verts);
    const SimState& sim = game->sim;
    for (int frame = 0; frame < 3000; ++frame) {
        rideFrame(*game);
        expectNoCentreInside(sim, floor.view(), frame);
        if (HasFatalFailure()) return;
    }
    // Both wheels rest on the floor, the body point stands above them.
    for (int wheel : {1, 2}) {
        EXPECT_TRUE(sim.contact[wheel]);
        EXPECT_NEAR(top - sim.pos[wheel].y, sim.radius[wheel], 0.5) << "wheel " << wheel;
    }
    EXPECT_FALSE(sim.contact[0]);
    EXPECT_LT(sim.pos[0].y, sim.pos[1].y - 80);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR((sim.pos[(i + 1) % 3] - sim.pos[i]).length(), sim.restLen[i], 1.0) << "spring " << i;
    // The floor pushes only along its normal, so the body point's start
    // velocity (10, 0), mass 3 of 23, still carries the whole vehicle along.
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(sim.vel[k].x, 30.0 / 23.0, 1e-6) << "body " << k;
        EXPECT_NEAR(sim.vel[k].y, 0.0, 1e-6) << "body " << k;
    }
}

bool sameBits(Vec2 a, Vec2 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::vector<EdgeRef> sortedEdges(const SimState& sim) {
    std::vector<EdgeRef> edges = sim.touchedEdges.entries;
    std::sort(edges.begin(), edges.end(), [](EdgeRef a, EdgeRef b) {
        return a.triangle != b.triangle ? a.triangle < b.triangle : a.edge < b.edge;
    });
    return edges;
}

// The keys of a ride that keeps the vehicle busy: driving most of the time,
// both ways, now and then a turn, a brake, a boost, a spread, gravity off or
// a nudge, held for a few frames.
Keys busyKeys(int frame) {
    Keys keys{};
    const int phase = frame / 40 % 10, step = frame % 40;
    keys[key::up] = phase != 4 && phase != 9;
    keys[key::space] = step == 0 && phase % 5 == 0;  // the drive wheel, so the way, changes
    keys[key::left] = phase == 1 && step < 3;
    keys[key::right] = phase == 3 && step < 3;
    keys[key::down] = phase == 4;
    keys[key::q] = phase == 6 && step == 0;
    keys[key::e] = phase == 8 && step == 0;
    keys[key::returnKey] = phase == 7 && step == 0;
    keys[key::leftShift] = phase == 2 && step < 4;
    keys[frame % 3 ? key::w : key::d] = phase == 9 && step < 4;
    return keys;
}

// Rides the same start twice with the same keys: the game's frames (body by
// body through the grid) against the reference triangle by triangle, kicking
// the vehicle now and then so it keeps hitting triangles. Returns the number
// of frames with a contact.
int expectSameRide(const Vec2* verts, std::int32_t count, int frames) {
    auto game = testgame::recordingGame();
    testgame::setLevel(game->level, std::vector<Vec2>(verts, verts + 3 * count));
    SimState& fast = game->sim;
    SimState plain = fast;
    ControlState plainControls = game->controls;
    int framesInContact = 0;
    for (int frame = 0; frame < frames; ++frame) {
        if (frame % 150 == 149) {
            const Vec2 kick(std::sin(frame * 0.7) * 4, -2);
            for (int k = 0; k < 3; ++k) {
                plain.vel[k] += kick;
                fast.vel[k] += kick;
            }
        }
        Keys keys = busyKeys(frame);
        runRecordFrame(*game, testcanvas::canvas(), keys);
        plain.touchedEdges.clear();
        stepPhysics(plain, LevelView{verts, count, nullptr});
        keepDrawnState(plain);
        applyControls(keys, plain, plainControls);
        advanceGameClock(plainControls);
        ++plain.frameCount;
        for (int k = 0; k < 3; ++k) {
            if (!sameBits(plain.pos[k], fast.pos[k]) || !sameBits(plain.vel[k], fast.vel[k]) ||
                !sameBits(plain.contactVec[k], fast.contactVec[k]) || plain.contact[k] != fast.contact[k]) {
                ADD_FAILURE() << "body " << k << " differs in frame " << frame;
                return framesInContact;
            }
        }
        if (!sameBits(plain.centre, fast.centre) || sortedEdges(plain) != sortedEdges(fast)) {
            ADD_FAILURE() << "centre or touched edges differ in frame " << frame;
            return framesInContact;
        }
        if (plain.contact[0] || plain.contact[1] || plain.contact[2]) ++framesInContact;
    }
    return framesInContact;
}

TEST(ThroughTheGrid, SameBitsAsTriangleByTriangleOnTheShippedLevel) {
    const std::unique_ptr<Level> level = loadShippedLevel();
    ASSERT_TRUE(level);
    // The keys take the vehicle over the course's end after some 2800 frames.
    EXPECT_GT(expectSameRide(level->levelVerts.data(), level->triangleCount, 3000), 500);
}

TEST(ThroughTheGrid, SameBitsAsTriangleByTriangleAmongOverlappingTriangles) {
    // A floor under a field of small overlapping triangles, thin slivers and
    // repeated vertices included, so bodies meet several triangles at once,
    // corners and falls back.
    TestLevel level;
    level.add({-2000, 450}, {4000, 450}, {4000, 700});
    level.add({-2000, 450}, {4000, 700}, {-2000, 700});
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(-300, 1500), y(150, 450), size(5, 60);
    for (int i = 0; i < 400; ++i) {
        const Vec2 a(std::round(x(random)), std::round(y(random)));
        const Vec2 b = a + Vec2(std::round(size(random)), std::round(size(random) - 30));
        const Vec2 c = i % 25 == 0 ? b : a + Vec2(std::round(size(random) - 30), std::round(size(random)));
        level.add(a * 1.5, b * 1.5, c * 1.5);
    }
    EXPECT_GT(expectSameRide(level.verts.data(), level.count(), 6000), 1000);
}

// Full levels of 5000 triangles: the bodies cross many cells and meet
// triangles listed in several of them.
TEST(ThroughTheGrid, SameBitsAsTriangleByTriangleOnFullLevels) {
    // Rough ground of small cells, two triangles each, the shared edges and
    // corners met at every step, with walls of cells at both ends.
    std::vector<Vec2> ground;
    auto height = [](int i) { return 330 + 40 * std::sin(i * 0.21) + 9 * ((i * 7919) % 5); };
    for (int i = 0; i < 1250; ++i) {
        const double x0 = -600 + 12 * i, x1 = x0 + 12;
        const Vec2 a(x0, height(i)), b(x1, height(i + 1)), c(x1, height(i + 1) + 24), d(x0, height(i) + 24);
        for (const Vec2& v : {a, b, c, a, c, d}) ground.push_back(v * 1.5);
        const Vec2 e(x0, a.y - 400 - 300 * (i < 8 || i > 1200)), f(x1, b.y - 400 - 300 * (i < 8 || i > 1200));
        for (const Vec2& v : {e, f, b, e, b, a}) ground.push_back(v * 1.5);
    }
    ground.resize(3 * maxTriangles);
    EXPECT_GT(expectSameRide(ground.data(), maxTriangles, 1000), 300);

    // A floor under 4998 triangles strewn around the start, large and small.
    TestLevel strewn;
    strewn.add({-1500, 450}, {4000, 450}, {4000, 600});
    strewn.add({-1500, 450}, {4000, 600}, {-1500, 600});
    std::mt19937 random(17);
    std::uniform_real_distribution<double> x(-1000, 2500), y(-600, 440), size(4, 90);
    while (strewn.count() < maxTriangles) {
        const Vec2 a(std::round(x(random)), std::round(y(random)));
        const double grow = strewn.count() % 100 == 0 ? 8 : 1;
        strewn.add(a, a + Vec2(std::round(size(random) * grow), 0),
                   a + Vec2(std::round(size(random) - 45), std::round(size(random) * grow)));
    }
    EXPECT_GT(expectSameRide(strewn.verts.data(), strewn.count(), 1000), 300);
}

}  // namespace
