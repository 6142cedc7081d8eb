// The ride the video benchmark exports, and its anchor.
//
//   video_bench_ride make LEVEL RIDE.rec [FRAMES]   rides FRAMES frames (default
//       3750, one minute) on LEVEL through the game's own frames, holding Up
//       to drive and, now and then, Left or Right to turn, with no window
//   video_bench_ride draw RIDE.rec LEVEL            the anchor: draws every frame
//       of RIDE.rec as the video export does, by erase and redraw on a canvas
//       in memory, and encodes nothing; prints frames per second
//
// Both print one line; the script around them measures time and memory.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "game/frame.h"
#include "tools/ride/ride_video.h"

namespace {

int make(const char* levelPath, const char* ridePath, long frames) {
    auto game = std::make_unique<Game>();
    game->recordMode = true;
    game->liveLevelPath = levelPath;
    startRideState(game->sim);
    if (!openRecorder(game->recorder, ridePath)) {
        std::fprintf(stderr, "cannot create %s\n", ridePath);
        return 1;
    }
    for (long frame = 0; frame < frames; ++frame) {
        Keys keys{};
        keys[key::up] = 1;
        if (frame % 400 >= 300) keys[frame % 800 < 400 ? key::left : key::right] = 1;
        runUndrawnRecordFrame(*game, keys);
    }
    if (!closeRecorder(game->recorder)) return 1;
    std::printf("%s: %ld frames\n", game->recorder.path.c_str(), frames);
    return 0;
}

int draw(const char* ridePath, const char* levelPath) {
    ridetool::RideScene scene;
    Player& player = scene.game->player;
    if (!openPlayer(player, ridePath)) {
        std::fprintf(stderr, "cannot read %s\n", ridePath);
        return 1;
    }
    MemoryCanvas memory;
    loadLevel(scene.game->level, levelPath);
    ridetool::startRideScene(scene);
    const std::uint64_t records = countRecords(player).shown();
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t checksum = 0;
    for (std::uint64_t r = 0; r < records; ++r) {
        if (!ridetool::drawRideFrame(scene, memory.canvas, r)) return 1;
        checksum += reinterpret_cast<const std::uint32_t*>(memory.canvas.pixels)[r % 1000];
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("drawn %llu frames in %.3f s: %.0f frames/s (checksum %llu)\n", static_cast<unsigned long long>(records),
                seconds, static_cast<double>(records) / seconds, static_cast<unsigned long long>(checksum));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "make") == 0)
        return make(argv[2], argv[3], argc > 4 ? std::atol(argv[4]) : 3750);
    if (argc == 4 && std::strcmp(argv[1], "draw") == 0) return draw(argv[2], argv[3]);
    std::fprintf(stderr, "usage: video_bench_ride make LEVEL RIDE.rec [FRAMES] | draw RIDE.rec LEVEL\n");
    return 2;
}
