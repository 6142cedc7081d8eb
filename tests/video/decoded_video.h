#pragma once
// Video files read back with FFmpeg's libraries, for tests: what the
// container says (frame rate, frame count, duration) and every frame decoded
// to 0xRRGGBB pixels, the layout of the game's canvas.

#include <cstdint>
#include <string>
#include <vector>

namespace decodedvideo {

struct DecodedVideo {
    std::string error;  // empty when the file could be read
    std::string codec;  // libavcodec's name of the stream's codec: "h264", "ffv1", ...
    std::string profile;      // libavcodec's name of the stream's profile: "High", "Profile 0", ...; or empty
    std::string pixelFormat;  // "yuv420p", ...
    int width = 0, height = 0;
    int rateNumerator = 0, rateDenominator = 0;  // the stream's average frame rate
    std::int64_t containerFrames = 0;            // what the container says, 0 when it does not
    double durationSeconds = 0.0;                // the stream's duration
    std::vector<std::vector<std::uint32_t>> frames;  // row-major, width * height each
};

// keepPixels false: frames are decoded and counted (frames holds empty ones).
DecodedVideo decodeVideo(const std::string& path, bool keepPixels = true);

}  // namespace decodedvideo
