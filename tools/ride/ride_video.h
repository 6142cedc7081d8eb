#pragma once
// A recording as a video: every video frame is one replay frame, drawn by the
// game's drawScene on an in-memory canvas by erase and redraw over the level
// the ride log says was in use at its record, and handed to the encoder at
// once. Nothing but the frame being drawn is held, whatever the ride's length.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "display/canvas.h"
#include "game/game.h"
#include "level/level.h"
#include "physics/sim_state.h"
#include "recording/ghost.h"
#include "recording/recording.h"
#include "recording/ride_log.h"
#include "video/encoder.h"

namespace ridetool {

// Records shown per video frame as a fraction: 1/8 to 8 as the replay allows,
// in steps the readout can show (a denominator up to 8).
struct Speed {
    std::int64_t numerator = 1;
    std::int64_t denominator = 1;
};
// "2", "0.5", "1.25" or "1/3"; nullopt for anything else, outside 1/8 .. 8,
// or with a denominator above 8 once reduced.
std::optional<Speed> parseSpeed(const std::string& text);

// Which records become which frames: frame k shows record
// first + floor(k * speed), for every k up to the one that shows last.
struct FramePlan {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    Speed speed;
    std::uint64_t frameCount() const;
    std::uint64_t recordOfFrame(std::uint64_t frame) const;
};

// The replay a video shows: the game in replay mode, its player on the
// recording, its ride log and levels (or the one level drawn throughout
// without a log), a ghost ride beside it when one is open (game->ghost), and
// what the readout says.
struct RideScene {
    std::unique_ptr<Game> game = std::make_unique<Game>();
    bool readout = false;
    std::uint64_t recordCount = 0;
    Speed speed;
};

// The replay's start: the start pose, drive wheel 1, replay mode, and with a
// log (replayOverRideLog) the level of record 0. The level without a log is
// loaded into scene.game->level beforehand.
void startRideScene(RideScene& scene);
// One frame: record r of scene.game->player's recording, read as the replay
// reads it (a partial last record over the one before), drawn on canvas by
// the replay's own drawing, with the readout on top when asked for. False
// when the record cannot be read.
bool drawRideFrame(RideScene& scene, Canvas& canvas, std::uint64_t r);

// The colours (0xRRGGBB) of the scene, with a ghost's when there is one: a
// GIF's palette starts with them.
std::vector<std::uint32_t> rideColours(const Canvas& canvas, bool withGhost = false);

struct VideoJob {
    std::string recordingPath;
    std::string outputPath;
    std::optional<std::int64_t> from, to, frame;
    Speed speed;
    bool readout = false;
    std::string digitStripPath = "nums.bmp";  // for the readout, as the game finds it
    // .mp4 and .webm: the encoders' fastest settings at the game's own size
    // (fine lines lose their colour) instead of twice the size.
    bool fast = false;
    std::string levelWithoutLog = "0.lev";
    std::string ghostPath;  // a ride to draw beside this one; "" for none
};

struct VideoProgress {
    std::function<void(std::uint64_t done, std::uint64_t total)> update;
    std::function<bool()> cancelled;  // true: stop, leaving nothing behind
    std::function<void(const std::string&)> notice;  // one line for the user
};

struct VideoResult {
    bool ok = false;
    bool cancelled = false;
    std::string error;
    std::uint64_t frames = 0;
    double seconds = 0.0;
    std::uint64_t bytes = 0;
    const video::OutputFormat* format = nullptr;
};

// The whole export: checks, a temporary file beside the output, every frame,
// and the rename over the output at the end. On failure or cancellation the
// temporary file is gone and the output is as it was.
VideoResult exportRideVideo(const VideoJob& job, const VideoProgress& progress);

// "wrote OUT: 3750 frames, 60.0 s, 1.2 MiB (H.264)".
std::string describeVideoResult(const VideoJob& job, const VideoResult& result);

}  // namespace ridetool
