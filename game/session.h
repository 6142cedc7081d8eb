#pragma once
// Opening and closing what a game reads and writes: a ride's recording with
// its ride log, a replay's ride log, and a fresh start for a new ride. Shared
// by every entry of the game (the desktop window's and the browser's); what
// goes wrong is said in one line on standard error.

#include <cstdint>
#include <optional>
#include <string>

#include "display/window.h"
#include "game/best_times.h"
#include "game/frame.h"
#include "game/game.h"
#include "recording/ride_log.h"

// Creates the ride's recording in dir (named after the local date and time)
// and beside it its ride log, whose header names programVersion. A recording
// that cannot be created leaves the ride unrecorded, and says so.
void openRecording(Game& game, const std::string& dir, const std::string& programVersion);

// Closes the ride's recording and its log (which learns how the ride ended),
// or a replay's recording. Closing it again does nothing.
void closeRecordingStream(Game& game, RideEnd how = RideEnd::WindowClosed);

// The replay's ride log: true when the replay draws its levels from it. Says
// in one line when there is none, or what is wrong with it and where.
bool useRideLog(Game& game, const char* recordingPath);

// The ride at path as a ghost over the course in use, or one line saying why
// there is none.
void raceGhost(Game& game, const char* path);

// The vehicle, controls and frame count of a new ride: the start pose with
// full boost energy and frame 0, so its first frame re-reads the live level.
void resetRide(Game& game);

// What the timing of a ride says on standard output when a frame changed
// it: the finish line, or that the ride is no longer timed. An unassisted
// finish that beats the course's best is kept as the new best.
void tellTiming(Game& game, TimingEvent event);

// A ride (record mode) on a course with a finish races the player's best on
// it as a ghost, when there is one that proves itself (one that does not is
// told and not used): the best's time in frames when its ghost is shown.
std::optional<std::int32_t> raceBestRide(Game& game);

// One line: a best that fails its proof is not used (as a ghost or a time to beat).
void tellBestNotUsed(const BestRide& best);

// How a window's quit is told in the ride log.
RideEnd rideEndOf(QuitCause cause);

// The keys between the frames of a window loop: the key state the next frame
// sees, and the window's own state, which the window gets back after a frame.
struct LoopKeys {
    Keys frame{};
    Keys window{};
};

// The key state the window gets back after a frame that left `end`: its own
// state less the entries a ride's controls cleared (a replay clears none),
// and never a tap the frame was shown: that key is up.
Keys keysForWindow(const Game& game, const LoopKeys& keys, const FrameEnd& end);

// The keys after the window's end of frame. A key pressed and released
// between two frames is gone from the window's state: it still counts as
// down for the next frame, so a quick tap acts once, in a ride (where the
// log records it as the controls saw it) as in a replay.
void takeWindowKeys(const Game& game, LoopKeys& keys, const WindowEvents& events);
