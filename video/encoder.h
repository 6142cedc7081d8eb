#pragma once
// Video files from frames of 32-bit pixels, through FFmpeg's libraries: the
// container and codec follow the output's extension, frames are handed over
// one by one and encoded as they come, so memory stays the same whatever the
// number of frames. No SDL here: any source of pixels can feed it.
//
//   .mp4   H.264 (libx264) in yuv420p, playable in browsers and phones
//   .webm  VP9 (libvpx-vp9) in yuv420p
//   .mkv   FFV1 in 32-bit RGB: lossless, every decoded frame equals its input
//   .gif   an animated GIF, exact up to 255 colours
//   .png   one picture (the first frame pushed)

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/frame_rhythm.h"

namespace video {

enum class Container { Mp4, Webm, Matroska, Gif, Png };

struct OutputFormat {
    const char* extension;  // ".mp4"
    Container container;
    const char* muxer;    // libavformat's name; nullptr for the single PNG picture
    const char* encoder;  // libavcodec's name
    const char* codecName;  // for messages: "H.264"
};

// Every format by extension, in the order messages list them.
const std::vector<OutputFormat>& outputFormats();
// The format for path's extension (case does not matter), or nullptr.
const OutputFormat* outputFormatFor(const std::string& path);
// ".mp4, .webm, .mkv, .gif, .png".
std::string supportedExtensions();
// True when the installed libavcodec has the format's encoder.
bool encoderInstalled(const OutputFormat& format);

// Frame timing: frames per second as a fraction. A GIF counts time in
// hundredths of a second; its frames last gifFrameHundredths each.
constexpr int gifFrameHundredths = 2;

struct EncoderSettings {
    int width = 0;
    int height = 0;
    int rateNumerator = frameRateNumerator;  // frames per second = numerator / denominator
    int rateDenominator = frameRateDenominator;
    // H.264 and VP9 only: every pixel pushed becomes a block of pixelScale x
    // pixelScale pixels of the video (1 or 2). The 4:2:0 video then holds one
    // colour per pixel pushed, so a one-pixel line keeps its colour.
    int pixelScale = 1;
    // H.264 and VP9: the encoder's fastest settings, at the cost of fine
    // lines' colours (pixelScale 1 then).
    bool fastest = false;
    // GIF only: the colours (0xRRGGBB) the frames are known to hold, at most
    // 255. Others join the palette as they appear; past 255 colours a pixel
    // is drawn in the nearest one.
    std::vector<std::uint32_t> palette;
};

// Pixels are 32-bit values 0x00RRGGBB in the machine's byte order (the top
// byte is ignored), rows pitchBytes apart, top row first.
class VideoEncoder {
public:
    VideoEncoder();
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Creates (or empties) the file at path and prepares the encoder. The path
    // is always taken as a file name, never as an FFmpeg protocol or URL.
    bool open(const std::string& path, const OutputFormat& format, const EncoderSettings& settings,
              std::string& error);
    bool push(const std::uint32_t* pixels, int pitchBytes, std::string& error);
    // Encodes what the encoder still holds, completes the file and closes it.
    bool finish(std::string& error);
    // Closes the file without completing it (after an error or interruption);
    // the caller removes it. The destructor does the same.
    void abandon();

    std::int64_t framesPushed() const;

    struct State;

private:
    std::unique_ptr<State> state_;
    std::int64_t pushed_ = 0;
};

}  // namespace video
