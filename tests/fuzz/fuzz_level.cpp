// Any bytes as "0.lev": the loader must keep the store within its capacity,
// store a readable level exactly as the file gives it, and leave the level
// in use untouched when the file is short. Then the vehicle rides the level
// for a while in the game's own frames (drawn, and re-reading the file in the
// first one, as the game does) and in the reference frames triangle by
// triangle, and both rides must agree bit for bit.

#include <cstring>
#include <set>
#include <utility>

#include "game/frame.h"
#include "level/level.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/test_canvas.h"
#include "tests/support/test_game.h"

namespace {

Game* game = nullptr;

// A level in use before the fuzzed file replaces it.
void loadKnownLevel(Level& level) {
    level.triangleCount = 1;
    level.levelVerts[0] = Vec2(1.0, 2.0);
    level.levelVerts[1] = Vec2(3.0, 4.0);
    level.levelVerts[2] = Vec2(5.0, 6.0);
}

void checkLoaded(const Level& level, const LevelLoadResult& result, const std::uint8_t* data, std::size_t size) {
    fuzz::require(level.triangleCount <= maxTriangles, "more triangles in use than the store holds");
    fuzz::require(result.stored == level.triangleCount, "reported count differs from the store's");
    for (std::int32_t t = 0; t < level.triangleCount; ++t)
        for (int k = 0; k < 6; ++k) {
            const std::size_t offset = 4 + 24 * static_cast<std::size_t>(t) + 4 * k;
            fuzz::require(offset + 4 <= size, "a triangle in use was never in the file");
            const Vec2 v = level.levelVerts[3 * t + k / 2];
            const double stored = k % 2 == 0 ? v.x : v.y;
            fuzz::require(stored == levelScale * decodeInt32LE(data + offset), "a vertex is not the file's times 1.5");
        }
}

void checkUnchanged(const Level& level) {
    fuzz::require(level.triangleCount == 1 && level.levelVerts[0].x == 1.0 && level.levelVerts[2].y == 6.0,
                  "a file that could not be read changed the level in use");
}

constexpr int framesRidden = 40;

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

// The game's frames re-read the file first, which gives the level just
// checked.
void ride(const std::string& path) {
    game->sim = SimState{};
    startRideState(game->sim);
    game->controls = ControlState{};
    game->liveLevelPath = path;
    SimState plain = game->sim;
    Level* const level = &game->level;
    Canvas& canvas = testcanvas::canvasWithStandInDigits();
    for (int frame = 0; frame < framesRidden; ++frame) {
        runRecordFrame(*game, canvas, Keys{});
        LevelView plainView = level->view();
        plainView.bounds = nullptr;
        testgame::referenceFrame(plain, plainView);
        fuzz::require(sameBits(game->sim, plain), "the boxes' fast path rides differently");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    game = testgame::recordingGame().release();
    testcanvas::canvasWithStandInDigits();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Level& level = game->level;
    loadKnownLevel(level);
    const std::string& path = fuzz::writeScratch(data, size, ".lev");
    const LevelLoadResult result = loadLevel(level, path);
    switch (result.status) {
        case LevelLoadStatus::Loaded:
        case LevelLoadStatus::Clipped:
            checkLoaded(level, result, data, size);
            break;
        case LevelLoadStatus::Unopened:
        case LevelLoadStatus::NoCount:
        case LevelLoadStatus::Truncated:
            checkUnchanged(level);
            break;
    }
    (void)describeLevelLoad(result, "0.lev");
    ride(path);
    return 0;
}
