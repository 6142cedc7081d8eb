// skorva: with no argument, ride and record; with the path of a recording,
// replay it (hold f to fast-forward).

#include <SDL.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "display/window.h"
#include "game/frame.h"
#include "game/game.h"
#include "recording/recording.h"

namespace {

// Static storage: the level store and the vehicle live for the whole run.
Game game;

bool openRecordingStream(Game& g, const std::string& baseDir, const char* replayPath) {
    if (g.recordMode) {
        if (!openRecorder(g.recorder, makeRecordingPath(baseDir)))
            std::cout << "Cannot create recording \"" << g.recorder.path << "\" (" << std::strerror(errno)
                      << "); this ride is not recorded.\n";
        return true;
    }
    if (!openPlayer(g.player, replayPath)) {
        std::cout << "Cannot open recording \"" << replayPath << "\" (" << std::strerror(errno) << ").\n";
        return false;
    }
    return true;
}

void loadFirstLevel(Game& g, const std::string& baseDir) {
    const std::string path = baseDir + "0.lev";
    const std::string message = describeLevelLoad(loadLevel(g.level, path), path);
    if (!message.empty()) std::cout << message << "\n";
}

void closeRecordingStream(Game& g) {
    if (g.recordMode) {
        if (g.recorder.file && !closeRecorder(g.recorder))
            std::cout << "Writing recording \"" << g.recorder.path
                      << "\" failed; the ride is not complete on disk.\n";
    } else {
        g.player.stream.close();
    }
}

// Frames until the window is closed (or SIGTERM / SIGINT arrive, which SDL
// turns into the same quit event) or a replay ends. A frame that has begun is
// always completed, recorded and presented.
void runWindowLoop(Window& window, Game& g) {
    Keys keys = window.keys();
    for (;;) {
        const FrameEnd end = runFrame(g, window.canvas, keys);
        const WindowEvents events = window.endFrame(end.keysLeft);
        if (events.quit || end.rideOver) return;
        keys = events.keys;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // SDL 1.2 on Linux has no main wrapper to do this for us.
    std::atexit(SDL_Quit);

    game.recordMode = argc < 2;
    game.sim.gravity = gravityOn;
    const std::string baseDir = baseDirOf(argv[0] ? argv[0] : "");

    if (!openRecordingStream(game, baseDir, game.recordMode ? nullptr : argv[1])) return 1;

    try {
        loadFirstLevel(game, baseDir);
    } catch (...) {
        std::cout << "IOER" << std::flush;
        return 0;
    }

    Window window(game.recordMode, baseDir);
    if (!window.isOpen()) {
        std::cout << "Cannot open the game window: " << SDL_GetError() << "\n";
        closeRecordingStream(game);
        return 1;
    }

    initSimState(game.sim);
    if (!window.digitStripMissing) runWindowLoop(window, game);

    closeRecordingStream(game);
    return 0;
}
