// Rides steered by any sequence of key presses: two bytes per frame say which
// keys are down (up, down, left, right, q, e, return, left shift; then space,
// a, d, w, s). Each frame runs as in the game: step, draw, controls, clock.
// Boosts, spreads and nudges may fling the vehicle anywhere; the time step
// and the drawing must stay defined wherever it goes.

#include <cstring>

#include "game/scene.h"
#include "physics/controls.h"
#include "physics/keys.h"
#include "physics/step.h"
#include "tests/fuzz/fuzz_screen.h"

namespace {

Level level;

// A floor, a ramp, a pile of small triangles, a sliver and one triangle
// reaching the 32-bit limits of the file format.
void buildCourse() {
    const double limit = 1.5 * 2147483647.0;
    const Vec2 corners[] = {{-3000, 300}, {3000, 300}, {3000, 600},  {-3000, 300}, {3000, 600},
                            {-3000, 600}, {400, 300},  {700, 300},   {700, 150},   {100, 280},
                            {130, 280},   {115, 250},  {150, 280},   {150.0, 279}, {900, 280},
                            {-limit, -limit}, {limit, -limit}, {0, -3000}};
    std::memcpy(level.levelVerts.data(), corners, sizeof corners);
    level.triangleCount = sizeof corners / sizeof corners[0] / 3;
    computeTriangleBounds(level.levelVerts.data(), level.triangleCount, level.bounds.data());
}

constexpr int keysOfFirstByte[] = {key::up, key::down, key::left, key::right,
                                   key::q,  key::e,    key::returnKey, key::leftShift};
constexpr int keysOfSecondByte[] = {key::space, key::a, key::d, key::w, key::s};
constexpr std::size_t maxFrames = 400;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    buildCourse();
    fuzz::dummyScreen();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SimState sim;
    sim.gravity = gravityOn;
    initSimState(sim);
    ControlState controls;
    unsigned char keys[key::stateArraySize] = {};
    Screen& screen = fuzz::dummyScreen();
    for (std::size_t frame = 0; frame < maxFrames && 2 * frame + 1 < size; ++frame) {
        sim.touchedEdges.clear();
        stepPhysics(sim, level.view());
        drawScene(screen, sim, level, true);
        for (int bit = 0; bit < 8; ++bit)
            if (data[2 * frame] >> bit & 1) keys[keysOfFirstByte[bit]] = 1;
        for (int bit = 0; bit < 5; ++bit) keys[keysOfSecondByte[bit]] = data[2 * frame + 1] >> bit & 1;
        applyControls(keys, sim, controls);
        controls.clock += 33;
        refillEnergy(controls);
        ++sim.frameCount;
    }
    return 0;
}
