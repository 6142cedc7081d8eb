#pragma once
// The game's frame loop in its desktop window: one frame of the run mode, the
// window's end of frame, the keys handed on, until the ride or replay ends.
// The game's entry runs it, and so does the window benchmark, through hooks
// that watch, hold keys or (for its anchor) swap the frame, so both run
// the same loop.

#include <functional>
#include <string>

#include "display/window.h"
#include "game/frame.h"
#include "game/game.h"

struct WindowLoopHooks {
    std::function<void(Keys&)> beforeFrame;  // with the keys the frame is about to see
    std::function<FrameEnd(const Keys&)> frame;  // in place of the run mode's frame (a benchmark's anchor)
    std::function<void()> drawn;             // the frame is drawn, not yet presented
    std::function<bool()> presented;         // after the present; false ends the loop as a quit would
};

// Frames until the window is closed or Esc is pressed (or SIGTERM / SIGINT
// arrive, which SDL turns into the same quit event as closing the window), or
// a replay ends; then the recording is closed. Backspace in a recording ride
// closes that ride and starts a new one, recorded in recordingDir under a log
// header naming programVersion; a quit in the same frame wins. A frame that
// has begun is always completed, recorded and presented.
void runWindowLoop(Window& window, Game& game, const std::string& recordingDir, const std::string& programVersion,
                   const WindowLoopHooks& hooks = {});
