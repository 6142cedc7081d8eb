// Any bytes as "0.lev": the loader must keep the store within its capacity,
// store a readable level exactly as the file gives it, and leave the level
// in use untouched when the file is short. Then the vehicle rides the level
// for a while, once over the triangles' boxes and once triangle by triangle,
// and both rides must agree bit for bit; its first and last frames are drawn.

#include <cstring>
#include <set>
#include <utility>

#include "game/scene.h"
#include "level/level.h"
#include "physics/step.h"
#include "tests/fuzz/fuzz_screen.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

Level level;

// A level in use before the fuzzed file replaces it.
void loadKnownLevel() {
    level.triangleCount = 1;
    level.levelVerts[0] = Vec2(1.0, 2.0);
    level.levelVerts[1] = Vec2(3.0, 4.0);
    level.levelVerts[2] = Vec2(5.0, 6.0);
}

std::int32_t fileInt(const std::uint8_t* data, std::size_t offset) {
    const std::uint32_t bits = data[offset] | data[offset + 1] << 8 | data[offset + 2] << 16 |
                               static_cast<std::uint32_t>(data[offset + 3]) << 24;
    std::int32_t value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void checkLoaded(const LevelLoadResult& result, const std::uint8_t* data, std::size_t size) {
    fuzz::require(level.triangleCount <= maxTriangles, "more triangles in use than the store holds");
    fuzz::require(result.stored == level.triangleCount, "reported count differs from the store's");
    for (std::int32_t t = 0; t < level.triangleCount; ++t)
        for (int k = 0; k < 6; ++k) {
            const std::size_t offset = 4 + 24 * static_cast<std::size_t>(t) + 4 * k;
            fuzz::require(offset + 4 <= size, "a triangle in use was never in the file");
            const Vec2 v = level.levelVerts[3 * t + k / 2];
            const double stored = k % 2 == 0 ? v.x : v.y;
            fuzz::require(stored == 1.5 * fileInt(data, offset), "a vertex is not the file's times 1.5");
        }
}

void checkUnchanged() {
    fuzz::require(level.triangleCount == 1 && level.levelVerts[0].x == 1.0 && level.levelVerts[2].y == 6.0,
                  "a file that could not be read changed the level in use");
}

constexpr int framesRidden = 40;
constexpr int framesDrawnAtEachEnd = 3;

void finishFrame(SimState& sim) {
    for (int k = 0; k < 3; ++k) sim.prevPos[k] = sim.pos[k];
    sim.prevCentre = sim.centre;
    ++sim.frameCount;
}

// The two orders visit the same (body, triangle) pairs, so the touched edges
// agree as a set; only membership of that list is ever asked.
std::set<std::pair<std::int32_t, std::int32_t>> edgeSet(const SimState& sim) {
    std::set<std::pair<std::int32_t, std::int32_t>> edges;
    for (const EdgeRef& ref : sim.touchedEdges.entries) edges.insert({ref.triangle, ref.edge});
    return edges;
}

bool sameBits(const SimState& a, const SimState& b) {
    return std::memcmp(a.pos, b.pos, sizeof a.pos) == 0 && std::memcmp(a.vel, b.vel, sizeof a.vel) == 0 &&
           std::memcmp(a.contact, b.contact, sizeof a.contact) == 0 && edgeSet(a) == edgeSet(b);
}

void ride() {
    SimState fast;
    fast.gravity = gravityOn;
    initSimState(fast);
    SimState plain = fast;
    LevelView plainView = level.view();
    plainView.bounds = nullptr;
    for (int frame = 0; frame < framesRidden; ++frame) {
        fast.touchedEdges.clear();
        plain.touchedEdges.clear();
        stepPhysics(fast, level.view());
        stepPhysics(plain, plainView);
        fuzz::require(sameBits(fast, plain), "the boxes' fast path rides differently");
        // Drawing costs more than riding; the first and last frames show
        // the level around the start and wherever the ride went.
        if (frame < framesDrawnAtEachEnd || frame >= framesRidden - framesDrawnAtEachEnd) {
            drawScene(fuzz::dummyScreen(), fast, level, true);
            ++fast.frameCount;
        } else {
            finishFrame(fast);
        }
        finishFrame(plain);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::dummyScreen();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    loadKnownLevel();
    const LevelLoadResult result = loadLevel(level, fuzz::writeScratch(data, size, ".lev"));
    switch (result.status) {
        case LevelLoadStatus::Loaded:
        case LevelLoadStatus::Clipped:
            checkLoaded(result, data, size);
            break;
        case LevelLoadStatus::Unopened:
        case LevelLoadStatus::NoCount:
        case LevelLoadStatus::Truncated:
            checkUnchanged();
            break;
    }
    (void)describeLevelLoad(result, "0.lev");
    ride();
    return 0;
}
