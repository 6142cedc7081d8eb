#pragma once
// One frame of each run mode. The order of its steps is what a recording
// holds the outcome of (keys act after the step, the record and the drawing),
// so a ride checked again must run them in this order too. The
// window loop, the tests, the fuzz targets and the benchmarks all run frames
// through these two functions; the window's part (events, presenting, pacing)
// follows each frame and feeds the next one its keys.

#include "display/canvas.h"
#include "game/game.h"
#include "physics/keys.h"

// What a frame leaves for the one after it.
struct FrameEnd {
    // The key state the next frame's keys grow from: in record mode the frame's
    // keys with the once-per-press keys cleared, in replay mode the keys as
    // they came. The window hands it back to SDL before taking new events.
    Keys keysLeft{};
    // A replay reached the end of its recording: this frame was its last.
    bool rideOver = false;
    // Record mode: what this frame's time step did to the ride's timing
    // (game.timing says the rest).
    TimingEvent timing = TimingEvent::Nothing;
};

// touchedEdges emptied; the keys logged; every 1000th frame (the first
// included) the live level re-read and logged when it changed; at frame 0
// the timing started on the level in use; stepPhysics; the timing advanced
// from the stepped positions (the finish logged when reached); writeFrame;
// drawScene on canvas (erasing the level the frame before drew, its finish
// and gates too); the HUD's timer while the ride is timed; the drawn state
// kept; the assist keys noted; applyControls with keys; the game clock
// advanced; frameCount + 1. Logging happens only while game.recorder.log is
// open.
FrameEnd runRecordFrame(Game& game, Canvas& canvas, const Keys& keys);

// The same frame with nothing drawn, for riding a ride again with no window:
// every state it leaves, the record it writes and the drawn state it keeps
// are those of runRecordFrame.
FrameEnd runUndrawnRecordFrame(Game& game, const Keys& keys);

// readFrame (or the end of the replay) while nobody has touched the replay,
// afterwards the record game.replay points at (such a replay never ends by
// itself); with a ride log, the level in use at the record shown and the
// wheel that drove then; drawScene on canvas; the drawn state kept; the
// readout on top when it is on; the replay keys (or, untouched, fastForward)
// with keys; frameCount + 1. Nothing is simulated. While a FIFO's writer
// keeps the next record back, nothing is read or drawn (the canvas keeps its
// picture) and the replay does not end.
FrameEnd runReplayFrame(Game& game, Canvas& canvas, const Keys& keys);

// The replay's picture of the record it shows (game.player.shownRecord, just
// read into game.sim when recordRead): with a ride log over the level in use
// at that record and with the wheel that drove then; drawScene by erase and
// redraw; the drawn state kept. runReplayFrame draws with it, and so does the
// video export, so a video shows what the replay shows.
void drawReplayedRecord(Game& game, Canvas& canvas, bool recordRead);

// From now on the replay draws each record over the level the log says was in
// use then, with the drive marker on the wheel that drove; the level of
// record 0 is put in use at once. False, changing nothing, when the log holds
// no level (the replay then keeps the level it has).
bool replayOverRideLog(Game& game, RideLog log);

// Logs the timing of a ride that has not logged it yet (one that did not
// finish, or whose timing a reload ended), before the ride's end is logged.
void logUnloggedTiming(Game& game);

// The frame of the game's run mode.
inline FrameEnd runFrame(Game& game, Canvas& canvas, const Keys& keys) {
    return game.recordMode ? runRecordFrame(game, canvas, keys) : runReplayFrame(game, canvas, keys);
}
