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

// Rides the same start twice: the game's frames (body by body through the
// boxes) against the reference triangle by triangle, kicking the vehicle now
// and then so it keeps hitting triangles. Returns the number of frames with a
// contact.
int expectSameRide(const Vec2* verts, std::int32_t count, int frames) {
    auto game = testgame::recordingGame();
    testgame::setLevel(game->level, std::vector<Vec2>(verts, verts + 3 * count));
    SimState& fast = game->sim;
    SimState plain = fast;
    int framesInContact = 0;
    for (int frame = 0; frame < frames; ++frame) {
        if (frame % 150 == 149) {
            const Vec2 kick(std::sin(frame * 0.7) * 4, -2);
            for (int k = 0; k < 3; ++k) {
                plain.vel[k] += kick;
                fast.vel[k] += kick;
            }
        }
        testgame::referenceFrame(plain, LevelView{verts, count, nullptr});
        rideFrame(*game);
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

TEST(BodyByBody, SameBitsAsTriangleByTriangleOnTheShippedLevel) {
    const std::unique_ptr<Level> level = loadShippedLevel();
    ASSERT_TRUE(level);
    EXPECT_GT(expectSameRide(level->levelVerts.data(), level->triangleCount, 6000), 1000);
}

TEST(BodyByBody, SameBitsAsTriangleByTriangleAmongOverlappingTriangles) {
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

}  // namespace
