// Rides steered by any sequence of keys: two bytes per frame say which keys
// are held in that frame (up, down, left, right, q, e, return, left shift;
// then space, a, d, w, s). A key that goes down or up between two frames
// changes the key state as the window's key events do, over the state the
// previous frame left, so held keys, releases and new presses all occur. The
// frames are the game's own. Boosts, spreads and nudges may fling the vehicle
// anywhere; the time step and the drawing must stay defined wherever it goes.
// Drawing is most of a frame's cost, so every 32nd frame and the last are
// drawn and the others are run undrawn (the same state, record and drawn
// state), which keeps each input cheap and the rides long.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "game/frame.h"
#include "tests/support/test_canvas.h"
#include "tests/support/test_game.h"

namespace {

Game* game = nullptr;

// A floor, a ramp, a pile of small triangles, a sliver and one triangle
// reaching the 32-bit limits of the file format.
void buildCourse(Level& level) {
    const double limit = 1.5 * 2147483647.0;
    const Vec2 corners[] = {{-3000, 300}, {3000, 300}, {3000, 600},  {-3000, 300}, {3000, 600},
                            {-3000, 600}, {400, 300},  {700, 300},   {700, 150},   {100, 280},
                            {130, 280},   {115, 250},  {150, 280},   {150.0, 279}, {900, 280},
                            {-limit, -limit}, {limit, -limit}, {0, -3000}};
    testgame::setLevel(level, std::vector<Vec2>(std::begin(corners), std::end(corners)));
}

constexpr int keyOfBit[13] = {key::up,    key::down, key::left, key::right, key::q, key::e, key::returnKey,
                              key::leftShift, key::space, key::a, key::d, key::w, key::s};
constexpr std::size_t maxFrames = 400;
constexpr std::size_t drawnEvery = 32;

std::uint16_t heldKeys(const std::uint8_t* frameBytes) {
    return static_cast<std::uint16_t>(frameBytes[0] | (frameBytes[1] & 0x1F) << 8);
}

// Key-down and key-up events for the keys whose bits changed.
void applyKeyChanges(Keys& keys, std::uint16_t before, std::uint16_t now) {
    for (int bit = 0; bit < 13; ++bit)
        if ((before ^ now) >> bit & 1) keys[keyOfBit[bit]] = now >> bit & 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    game = testgame::recordingGame().release();
    buildCourse(game->level);
    testcanvas::canvasWithStandInDigits();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    game->sim = SimState{};
    startRideState(game->sim);
    game->controls = ControlState{};
    Canvas& canvas = testcanvas::canvasWithStandInDigits();
    Keys keys{};
    std::uint16_t held = 0;
    const std::size_t frames = std::min(maxFrames, size / 2);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const std::uint16_t now = heldKeys(data + 2 * frame);
        applyKeyChanges(keys, held, now);
        held = now;
        const bool drawn = frame % drawnEvery == drawnEvery - 1 || frame + 1 == frames;
        keys = (drawn ? runRecordFrame(*game, canvas, keys) : runUndrawnRecordFrame(*game, keys)).keysLeft;
    }
    return 0;
}
