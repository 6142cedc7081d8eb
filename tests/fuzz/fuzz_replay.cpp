// Any bytes as a recording to replay, once straight through and once with f
// held in every frame: each replay must end after at most its records plus
// two frames (a quarter of them with f), never read outside its fields, and
// every frame is drawn on a level of a few triangles. Each ends showing the
// last record it reached, a partial one applied as far as it goes. A third
// replay is steered with the replay keys the bytes choose: it never ends by
// itself, and every frame shows a record of the file as it stands.

#include <algorithm>
#include <cstring>

#include "game/frame.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/test_canvas.h"

namespace {

Game* game = nullptr;

// Small triangles below the start pose: a level drawn in every frame is
// most of a replay frame's cost, the more so the longer its edges.
void loadSmallLevel(Level& level) {
    const Vec2 corners[] = {{150, 300}, {250, 300}, {250, 315}, {150, 300}, {250, 315}, {150, 315},
                            {190, 295}, {196, 295}, {193, 290}};
    for (int v = 0; v < 9; ++v) level.levelVerts[v] = corners[v];
    level.triangleCount = 3;
}

// What a whole replay leaves in the fields: the start pose overwritten by
// every record it shows in turn (each one, or every fourth with f held), the
// last one as far as its bytes go.
FrameRecord expectedLastShown(const std::uint8_t* data, std::size_t size, const SimState& start, std::size_t stride) {
    FrameRecord shown;
    for (int k = 0; k < 3; ++k) shown.pos[k] = start.pos[k];
    shown.centre = start.centre;
    for (std::size_t offset = 0; offset < size; offset += stride) {
        const std::size_t length = size - offset < sizeof(FrameRecord) ? size - offset : sizeof(FrameRecord);
        std::memcpy(&shown, data + offset, length);
    }
    return shown;
}

bool shows(const SimState& sim, const FrameRecord& record) {
    for (int k = 0; k < 3; ++k)
        if (std::memcmp(&sim.pos[k], &record.pos[k], sizeof(Vec2)) != 0) return false;
    return std::memcmp(&sim.centre, &record.centre, sizeof(Vec2)) == 0;
}

// Runs the game's replay frames until the replay ends; returns how many ran.
std::size_t replay(const std::string& path, bool holdF, std::size_t frameLimit) {
    Player& player = game->player;
    fuzz::require(openPlayer(player, path), "the scratch recording cannot be opened");
    game->sim = SimState{};
    initSimState(game->sim);
    game->replay = ReplayControls{};
    Keys keys{};
    keys[key::f] = holdF ? 1 : 0;
    std::size_t frames = 0;
    for (bool over = false; !over; ++frames) {
        fuzz::require(frames < frameLimit, "the replay does not end after its records");
        over = runReplayFrame(*game, testcanvas::canvasWithStandInDigits(), keys).rideOver;
    }
    return frames;
}

// Frames of a replay touched at once, each pressing the replay key a byte of
// the input picks (and releasing it in the frame after): one press per byte,
// up to 16, so that every input stays cheap to draw.
void steeredReplay(const std::string& path, const std::uint8_t* data, std::size_t size) {
    static constexpr int keys[] = {key::space, key::period, key::comma, key::right, key::left, key::up,
                                   key::down, key::home, key::end, key::rightBracket, key::leftBracket,
                                   key::backspace, key::r, key::i, key::digit0 + 3, key::digit0 + 9, key::f};
    Player& player = game->player;
    fuzz::require(openPlayer(player, path), "the scratch recording cannot be opened");
    game->sim = SimState{};
    initSimState(game->sim);
    game->replay = ReplayControls{};
    const std::size_t wholeRecords = size / sizeof(FrameRecord);
    const std::size_t frames = 2 * std::min<std::size_t>(16, size + 1);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        Keys pressed{};
        pressed[key::space] = frame == 0;  // touched from the first frame on
        if (frame % 2 == 1 && frame / 2 < size) pressed[keys[data[frame / 2] % (sizeof keys / sizeof keys[0])]] = 1;
        fuzz::require(!runReplayFrame(*game, testcanvas::canvasWithStandInDigits(), pressed).rideOver,
                      "a touched replay ended by itself");
        const std::uint64_t shown = player.shownRecord;
        fuzz::require(shown < (size + sizeof(FrameRecord) - 1) / sizeof(FrameRecord) || size == 0,
                      "the replay shows a record past the end");
        if (frame > 0 && shown < wholeRecords) {
            FrameRecord record;
            std::memcpy(&record, data + shown * sizeof(FrameRecord), sizeof record);
            fuzz::require(shows(game->sim, record), "the frame does not show its record");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    game = new Game;
    game->recordMode = false;
    loadSmallLevel(game->level);
    testcanvas::canvasWithStandInDigits();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = fuzz::writeScratch(data, size, ".rec");
    const std::size_t records = (size + sizeof(FrameRecord) - 1) / sizeof(FrameRecord);
    const SimState& sim = game->sim;
    replay(path, false, records + 2 + 1);
    SimState start;
    initSimState(start);
    fuzz::require(shows(sim, expectedLastShown(data, size, start, sizeof(FrameRecord))),
                  "the replay does not end on its last record");
    replay(path, true, records / 4 + 2 + 1);
    fuzz::require(shows(sim, expectedLastShown(data, size, start, 4 * sizeof(FrameRecord))),
                  "fast-forward does not end on the last record it reaches");
    steeredReplay(path, data, size);
    return 0;
}
