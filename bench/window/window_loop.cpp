// Two frame loops in a real window, for bench_window.sh, each measuring its
// own frame periods and processor time:
//
//   window_loop bare SECONDS        the anchor: a bare SDL 1.2 loop that opens
//                                   the game's window, flips all of it and
//                                   sleeps 16 ms with SDL_Delay
//   window_loop game SECONDS LEVEL  the game's own window loop (runWindowLoop:
//                                   record mode, no recording file) riding
//                                   LEVEL with Up held
//   window_loop game-whole SECONDS LEVEL   the same, presenting the whole
//                                   window every frame, as the game did before
//                                   it presented only what each frame drew
//   window_loop floor SECONDS LEVEL the floor for the game's frames, in the
//                                   same window loop: the bare
//                                   loop's whole-window flip and 16 ms sleep,
//                                   the game's frames undrawn (physics,
//                                   controls) and the same scene drawn by the
//                                   drawing benchmark's anchor, clipped
//                                   Bresenham lines, on the same cold memory
//   window_loop game-ghost SECONDS LEVEL GHOST.rec   the game's frames as
//                                   for game, racing the ghost GHOST.rec
//   window_loop ghost-ride LEVEL FILE FRAMES   writes a ride of FRAMES frames
//                                   on LEVEL and its ride log (Up held, a boost
//                                   every 90 frames), for game-ghost to race
//   window_loop far-corners FILE    writes the level of 5000 large triangles
//                                   with corners far outside the view around
//                                   the vehicle's start (the drawing
//                                   benchmark's scene), for a game run on it
//
// Prints one line: frames, processor ms per frame (getrusage, all threads),
// the median period and the share of periods over 17 ms.

#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bresenham_scene.h"
#include "bench/far_corners.h"
#include "display/window.h"
#include "game/frame.h"
#include "game/window_loop.h"
#include "physics/step.h"

namespace {

using Clock = std::chrono::steady_clock;

double processorMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec * 1e-3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Periods {
    std::vector<double> ms;
    Clock::time_point last = Clock::now();
    void tick() {
        const Clock::time_point now = Clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    }
};

double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

void report(const char* what, Periods periods, double cpuMs, double frameMs = -1.0) {
    const std::size_t frames = periods.ms.size();
    if (frames < 3) {
        std::printf("%s: too few frames\n", what);
        return;
    }
    periods.ms.erase(periods.ms.begin());  // the first frame is never held back
    std::sort(periods.ms.begin(), periods.ms.end());
    const double over17 =
        static_cast<double>(periods.ms.end() - std::upper_bound(periods.ms.begin(), periods.ms.end(), 17.0));
    std::printf("%s: frames %zu cpu_ms_per_frame %.4f period_median_ms %.3f over_17ms_share %.4f period_max_ms %.2f",
                what, frames, cpuMs / static_cast<double>(frames), periods.ms[periods.ms.size() / 2],
                over17 / static_cast<double>(periods.ms.size()), periods.ms.back());
    if (frameMs >= 0.0) std::printf(" in_frame_ms_per_frame %.4f", frameMs / static_cast<double>(frames));
    std::printf("\n");
}

Clock::time_point deadlineAfter(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

bool quitPending() {
    SDL_Event event;
    bool quit = false;
    while (SDL_PollEvent(&event))
        if (event.type == SDL_QUIT) quit = true;
    return quit;
}

int runBare(double seconds) {
    SDL_Init(SDL_INIT_VIDEO);
    SDL_Surface* surface = SDL_SetVideoMode(windowWidth, windowHeight, 32, SDL_HWSURFACE | SDL_DOUBLEBUF);
    if (!surface) {
        std::fprintf(stderr, "window_loop: no window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_WM_SetCaption("KERU", nullptr);
    const Clock::time_point end = deadlineAfter(seconds);
    const double cpuStart = processorMs();
    Periods periods;
    while (Clock::now() < end && !quitPending()) {
        SDL_Flip(surface);
        SDL_Delay(16);
        periods.tick();
    }
    report("bare", periods, processorMs() - cpuStart);
    SDL_Quit();
    return 0;
}

enum class GameLoop { game, gameWhole, floor, gameGhost };

const char* loopName(GameLoop loop) {
    switch (loop) {
        case GameLoop::game: return "game";
        case GameLoop::gameWhole: return "game-whole";
        case GameLoop::floor: return "floor";
        case GameLoop::gameGhost: return "game-ghost";
    }
    return "";
}

// The floor's frame: the game's frame without its drawing, then the anchor's
// drawing of what the game would have drawn (the erase pass from the drawn
// state the frame began with) and the bare loop's present of the whole window.
FrameEnd floorFrame(Game& game, Window& window, const Keys& keys) {
    SimState& sim = game.sim;
    Vec2 drawnPos[3];
    for (int k = 0; k < 3; ++k) drawnPos[k] = sim.prevPos[k];
    const Vec2 drawnCentre = sim.prevCentre;
    const std::int32_t drawnDriveWheel = sim.prevDriveWheel;
    const FrameEnd frame = runUndrawnRecordFrame(game, keys);
    for (int k = 0; k < 3; ++k) sim.prevPos[k] = drawnPos[k];
    sim.prevCentre = drawnCentre;
    sim.prevDriveWheel = drawnDriveWheel;
    anchor::bresenhamScene<true>(window.canvas, sim, game.level);
    keepDrawnState(sim);
    markWholeWindowDrawn(window.canvas);
    return frame;
}

// A recording ride on the level, with no recording file and no live reload;
// null when the level cannot be loaded.
std::unique_ptr<Game> rideOn(const char* levelPath) {
    auto game = std::make_unique<Game>();
    game->liveLevelPath.clear();
    startRideState(game->sim);
    if (loadLevel(game->level, levelPath).status == LevelLoadStatus::Loaded) return game;
    std::fprintf(stderr, "window_loop: cannot load level %s\n", levelPath);
    return nullptr;
}

int runGame(double seconds, const char* levelPath, GameLoop loop, const char* ghostPath = nullptr) {
    auto game = rideOn(levelPath);
    if (!game) return 1;
    if (ghostPath) {
        const std::string problem = openGhost(game->ghost.ride, ghostPath, levelFileBytes(game->level));
        if (!problem.empty()) {
            std::fprintf(stderr, "window_loop: ghost %s %s\n", ghostPath, problem.c_str());
            return 1;
        }
    }
    Window window(false, "");  // no digit strip needed: the HUD boxes are still drawn
    if (!window.isOpen()) {
        std::fprintf(stderr, "window_loop: no window: %s\n", SDL_GetError());
        return 1;
    }
    const Clock::time_point end = deadlineAfter(seconds);
    const double cpuStart = processorMs();
    Periods periods;
    double inFrameMs = 0.0;  // in the frame function, the rest is the window's
    double frameStart = 0.0;
    WindowLoopHooks hooks;
    hooks.beforeFrame = [&](Keys& keys) {
        keys[key::up] = 1;
        frameStart = threadMs();
    };
    if (loop == GameLoop::floor) hooks.frame = [&](const Keys& keys) { return floorFrame(*game, window, keys); };
    hooks.drawn = [&] {
        inFrameMs += threadMs() - frameStart;
        if (loop == GameLoop::gameWhole) markWholeWindowDrawn(window.canvas);
    };
    hooks.presented = [&] {
        periods.tick();
        return Clock::now() < end;
    };
    runWindowLoop(window, *game, "", "", hooks);
    report(loopName(loop), periods, processorMs() - cpuStart, inFrameMs);
    SDL_Quit();
    return 0;
}

// A ride of `frames` frames on the level, recorded with its log, to race as
// a ghost: Up held and a boost every 90 frames, so it pulls away from a rider
// who only holds Up.
int writeGhostRide(const char* levelPath, const char* path, long frames) {
    auto game = rideOn(levelPath);
    if (!game) return 1;
    RideLogHeader header;
    header.levelPath = levelPath;
    if (!openRecorder(game->recorder, path) ||
        !openRideLog(game->recorder.log, rideLogPathFor(game->recorder.path), header)) {
        std::fprintf(stderr, "window_loop: cannot write the ghost ride %s\n", path);
        return 1;
    }
    for (long frame = 0; frame < frames; ++frame) {
        Keys keys{};
        keys[key::up] = 1;
        keys[key::q] = frame % 90 == 45;
        runUndrawnRecordFrame(*game, keys);
    }
    logEnd(game->recorder.log, game->sim.frameCount, RideEnd::Escape);
    return closeRecorder(game->recorder) ? 0 : 1;
}

int writeFarCorners(const char* path) {
    const Vec2 start = vehicleStart[0].pos;
    const std::string bytes = encodeLevelFile(farCorneredTriangles(start.x, start.y));
    FILE* file = std::fopen(path, "wb");
    const bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file && std::fclose(file) != 0) return 1;
    if (!written) std::fprintf(stderr, "window_loop: cannot write %s\n", path);
    return written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const double seconds = argc > 2 ? std::atof(argv[2]) : 5.0;
    if (mode == "bare" && argc <= 3) return runBare(seconds);
    for (GameLoop loop : {GameLoop::game, GameLoop::gameWhole, GameLoop::floor})
        if (mode == loopName(loop) && argc == 4) return runGame(seconds, argv[3], loop);
    if (mode == "game-ghost" && argc == 5) return runGame(seconds, argv[3], GameLoop::gameGhost, argv[4]);
    if (mode == "far-corners" && argc == 3) return writeFarCorners(argv[2]);
    if (mode == "ghost-ride" && argc == 5) return writeGhostRide(argv[2], argv[3], std::atol(argv[4]));
    std::fprintf(stderr,
                 "usage: window_loop bare SECONDS | window_loop game|game-whole|floor SECONDS LEVEL | "
                 "window_loop game-ghost SECONDS LEVEL GHOST.rec | window_loop far-corners FILE | "
                 "window_loop ghost-ride LEVEL FILE FRAMES\n");
    return 2;
}
