#include "game/window_loop.h"

#include "game/session.h"

namespace {

// Backspace: the ride just ended has been closed like any other; the next one
// starts from the start pose with full controls and a recording of its own.
// Its frame count starts at 0 as well, so its first frame re-reads the live
// level, as the first frame of a game does, and then every 1000th.
void startNewRide(Game& g, Window& window, const std::string& recordingDir, const std::string& programVersion) {
    resetRide(g);
    clearWindow(window);
    g.ghost.onScreen = false;  // the window is black: the ghost starts over from its first record
    openRecording(g, recordingDir, programVersion);
}

}  // namespace

void runWindowLoop(Window& window, Game& g, const std::string& recordingDir, const std::string& programVersion,
                   const WindowLoopHooks& hooks) {
    LoopKeys keys{window.keys(), window.keys()};
    for (;;) {
        if (hooks.beforeFrame) hooks.beforeFrame(keys.frame);
        const FrameEnd end = hooks.frame ? hooks.frame(keys.frame) : runFrame(g, window.canvas, keys.frame);
        tellTiming(g, end.timing);
        if (hooks.drawn) hooks.drawn();
        const WindowEvents events = window.endFrame(keysForWindow(g, keys, end));
        const bool stopped = hooks.presented && !hooks.presented();
        if (events.quit || end.rideOver || stopped) {
            closeRecordingStream(g, rideEndOf(events.quitCause));
            return;
        }
        takeWindowKeys(g, keys, events);
        if (events.newRide && g.recordMode) {
            closeRecordingStream(g, RideEnd::Restart);
            startNewRide(g, window, recordingDir, programVersion);
        }
    }
}
