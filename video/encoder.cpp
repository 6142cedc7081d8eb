#include "video/encoder.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_map>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace video {

const std::vector<OutputFormat>& outputFormats() {
    static const std::vector<OutputFormat> formats = {
        {".mp4", Container::Mp4, "mp4", "libx264", "H.264"},
        {".webm", Container::Webm, "webm", "libvpx-vp9", "VP9"},
        {".mkv", Container::Matroska, "matroska", "ffv1", "FFV1"},
        {".gif", Container::Gif, "gif", "gif", "GIF"},
        {".png", Container::Png, nullptr, "png", "PNG"},
    };
    return formats;
}

const OutputFormat* outputFormatFor(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nullptr;
    std::string extension = path.substr(dot);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const OutputFormat& format : outputFormats())
        if (extension == format.extension) return &format;
    return nullptr;
}

std::string supportedExtensions() {
    std::string list;
    for (const OutputFormat& format : outputFormats()) list += (list.empty() ? "" : ", ") + std::string(format.extension);
    return list;
}

bool encoderInstalled(const OutputFormat& format) { return avcodec_find_encoder_by_name(format.encoder) != nullptr; }

namespace {

std::string describeAvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The canvas's pixel layout: 0x00RRGGBB words, whatever the byte order.
constexpr AVPixelFormat inputPixelFormat = AV_PIX_FMT_0RGB32;

AVPixelFormat encodedPixelFormat(Container container) {
    switch (container) {
        case Container::Mp4:
        case Container::Webm: return AV_PIX_FMT_YUV420P;
        case Container::Matroska: return inputPixelFormat;  // stored as given: lossless
        case Container::Gif: return AV_PIX_FMT_PAL8;
        case Container::Png: return AV_PIX_FMT_RGB24;
    }
    return AV_PIX_FMT_NONE;
}

int threadsUpTo(int most) {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return cores <= 0 ? 1 : std::min(cores, most);
}

// Settings measured on rides (bench/video), against the lossless FFV1 frames
// of the same ride over the pixels the game draws. Every encoder thread holds
// frames of its own, so their number is capped.
void tuneEncoder(AVCodecContext* codec, Container container, bool fastest) {
    codec->thread_count = 1;
    switch (container) {
        case Container::Mp4:
            if (fastest) {
                // The slower presets spend their time in the one lookahead
                // thread; CABAC wins back a sixth of the size for little time.
                av_opt_set(codec->priv_data, "preset", "ultrafast", 0);
                av_opt_set(codec->priv_data, "x264-params", "cabac=1", 0);
                av_opt_set(codec->priv_data, "crf", "23", 0);
                codec->thread_count = threadsUpTo(8);
            } else {
                // Measured on rides: the camera follows the rider, so most of
                // a frame is the frame before moved by tens of pixels (twice
                // the game's at twice the size); the uneven multi-hexagon
                // search over 32 pixels finds that move, which halves the
                // size against the nearer searches. Motion in whole game
                // pixels is whole pixels of the video, so no sub-pixel
                // search (and no sub-pixel planes in memory); no B-frames,
                // which made rides' files larger, and no lookahead, which
                // cost time and memory. CABAC, trellis quantisation and 8 x 8
                // transforms spend a little time for much smaller files. The
                // lines' colour is in the chroma planes, which get a finer
                // quantiser (they are mostly black, so it costs little);
                // adaptive quantisation would move bits from the lines into
                // the flat black, so it is off.
                av_opt_set(codec->priv_data, "preset", "ultrafast", 0);
                av_opt_set(codec->priv_data, "crf", "26", 0);
                av_opt_set(codec->priv_data, "x264-params",
                           "cabac=1:bframes=0:partitions=all:8x8dct=1:me=umh:merange=32:trellis=1:deblock=1:"
                           "chroma-qp-offset=-8:aq-mode=0",
                           0);
                // Each frame thread holds about 18 MiB at twice the size;
                // five keep the peak under 200 MiB, and more come hardly
                // faster (each frame is still handed over one at a time).
                codec->thread_count = threadsUpTo(5);
            }
            break;
        case Container::Webm:
            // Measured on rides at twice the size: the realtime mode's
            // speeds 4 and up keep the lines' colour only in files larger
            // than the fastest settings' at the game's size; speed 3 keeps
            // it at under half that size, twice as fast as the good-quality
            // mode. Eight tile columns, the most a picture 2048 pixels wide
            // has, share each frame among the threads.
            av_opt_set(codec->priv_data, "deadline", "realtime", 0);
            av_opt_set_int(codec->priv_data, "cpu-used", fastest ? 8 : 3, 0);
            av_opt_set_int(codec->priv_data, "row-mt", 1, 0);
            av_opt_set_int(codec->priv_data, "tile-columns", fastest ? 2 : 3, 0);
            av_opt_set_int(codec->priv_data, "lag-in-frames", 0, 0);
            av_opt_set_int(codec->priv_data, "crf", fastest ? 32 : 28, 0);
            codec->bit_rate = 0;
            codec->thread_count = threadsUpTo(fastest ? 8 : 16);
            break;
        case Container::Matroska:
            // Version 3 codes slices independently, each frame's in parallel;
            // every slice carries a CRC, so damage shows where it is.
            codec->level = 3;
            codec->slices = 30;
            av_opt_set_int(codec->priv_data, "slicecrc", 1, 0);
            codec->gop_size = 1;
            codec->thread_count = threadsUpTo(16);
            break;
        case Container::Gif:
        case Container::Png: break;
    }
    if (container == Container::Mp4 || container == Container::Webm) {
        // What the conversion produces: BT.601 in limited range.
        codec->colorspace = AVCOL_SPC_SMPTE170M;
        codec->color_primaries = AVCOL_PRI_SMPTE170M;
        codec->color_trc = AVCOL_TRC_SMPTE170M;
        codec->color_range = AVCOL_RANGE_MPEG;
    }
}

// A GIF's palette: the caller's colours, opaque, then any other colour the
// frames show, as it first appears (a frame whose palette grew carries its
// own), and one transparent entry the encoder uses for pixels that did not
// change since the frame before. Past 255 colours, the nearest one is used.
struct GifPalette {
    static constexpr int mostColours = 255;
    std::uint32_t entries[256] = {};  // 0xAARRGGBB
    int count = 0;
    std::unordered_map<std::uint32_t, std::uint8_t> indexOf;

    std::uint8_t add(std::uint32_t rgb) {
        const auto index = static_cast<std::uint8_t>(count);
        entries[count++] = 0xFF000000u | rgb;
        indexOf.emplace(rgb, index);
        return index;
    }

    std::uint8_t indexFor(std::uint32_t rgb) {
        const auto found = indexOf.find(rgb);
        if (found != indexOf.end()) return found->second;
        if (count < mostColours) return add(rgb);
        int best = 0;
        long bestDistance = std::numeric_limits<long>::max();
        for (int i = 0; i < count; ++i) {
            long distance = 0;
            for (int shift : {16, 8, 0}) {
                const long d = static_cast<long>((rgb >> shift) & 0xFF) - static_cast<long>((entries[i] >> shift) & 0xFF);
                distance += d * d;
            }
            if (distance < bestDistance) bestDistance = distance, best = i;
        }
        indexOf.emplace(rgb, static_cast<std::uint8_t>(best));
        return static_cast<std::uint8_t>(best);
    }
};

constexpr int frameAlignment = 64;

// BT.601 in limited range, in the integer form of the standard; a 2 x 2
// block shares the chroma of its averaged colour. A ride is mostly black, so
// an all-black block takes a shortcut.
inline std::uint8_t lumaOf(int r, int g, int b) { return static_cast<std::uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16); }
inline std::uint8_t blueDifferenceOf(int r, int g, int b) {
    return static_cast<std::uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
}
inline std::uint8_t redDifferenceOf(int r, int g, int b) {
    return static_cast<std::uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}

// One 2 x 2 block at column x of a row pair.
inline void convertBlock(const std::uint32_t* top, const std::uint32_t* bottom, int x, std::uint8_t* lumaTop,
                         std::uint8_t* lumaBottom, std::uint8_t* u, std::uint8_t* v) {
    const std::uint32_t block[4] = {top[x], top[x + 1], bottom[x], bottom[x + 1]};
    std::uint8_t* luma[4] = {lumaTop + x, lumaTop + x + 1, lumaBottom + x, lumaBottom + x + 1};
    int r = 0, g = 0, b = 0;
    for (int i = 0; i < 4; ++i) {
        const int pr = (block[i] >> 16) & 0xFF, pg = (block[i] >> 8) & 0xFF, pb = block[i] & 0xFF;
        *luma[i] = lumaOf(pr, pg, pb);
        r += pr, g += pg, b += pb;
    }
    r = (r + 2) / 4, g = (g + 2) / 4, b = (b + 2) / 4;
    u[x / 2] = blueDifferenceOf(r, g, b);
    v[x / 2] = redDifferenceOf(r, g, b);
}

// True when the n pixels from p are all black (the top byte does not count).
inline bool allBlack(const std::uint32_t* p, int n) {
    std::uint32_t any = 0;
    for (int i = 0; i < n; ++i) any |= p[i];
    return (any & 0xFFFFFF) == 0;
}

// Every pixel as a 2 x 2 block: four equal lumas and the pixel's own chroma.
// Runs of 16 black pixels (a cache line) in one go.
void convertDoubledToYuv420(const std::uint8_t* rows, int pitchBytes, int width, int height, AVFrame* frame) {
    constexpr int run = 16;
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(rows + y * pitchBytes);
        std::uint8_t* lumaTop = frame->data[0] + 2 * y * frame->linesize[0];
        std::uint8_t* lumaBottom = lumaTop + frame->linesize[0];
        std::uint8_t* u = frame->data[1] + y * frame->linesize[1];
        std::uint8_t* v = frame->data[2] + y * frame->linesize[2];
        for (int x = 0; x < width; ++x) {
            if (x % run == 0 && x + run <= width && allBlack(in + x, run)) {
                std::memset(lumaTop + 2 * x, 16, 2 * run);
                std::memset(lumaBottom + 2 * x, 16, 2 * run);
                std::memset(u + x, 128, run);
                std::memset(v + x, 128, run);
                x += run - 1;
                continue;
            }
            const int r = (in[x] >> 16) & 0xFF, g = (in[x] >> 8) & 0xFF, b = in[x] & 0xFF;
            lumaTop[2 * x] = lumaTop[2 * x + 1] = lumaBottom[2 * x] = lumaBottom[2 * x + 1] = lumaOf(r, g, b);
            u[x] = blueDifferenceOf(r, g, b);
            v[x] = redDifferenceOf(r, g, b);
        }
    }
}

void convertToYuv420(const std::uint8_t* rows, int pitchBytes, int width, int height, AVFrame* frame) {
    // Runs of 16 black pixels in both rows (a cache line each) in one go.
    constexpr int run = 16;
    for (int y = 0; y + 1 < height; y += 2) {
        const auto* top = reinterpret_cast<const std::uint32_t*>(rows + y * pitchBytes);
        const auto* bottom = reinterpret_cast<const std::uint32_t*>(rows + (y + 1) * pitchBytes);
        std::uint8_t* lumaTop = frame->data[0] + y * frame->linesize[0];
        std::uint8_t* lumaBottom = lumaTop + frame->linesize[0];
        std::uint8_t* u = frame->data[1] + (y / 2) * frame->linesize[1];
        std::uint8_t* v = frame->data[2] + (y / 2) * frame->linesize[2];
        int x = 0;
        for (; x + run <= width; x += run) {
            if (allBlack(top + x, run) && allBlack(bottom + x, run)) {
                std::memset(lumaTop + x, 16, run);
                std::memset(lumaBottom + x, 16, run);
                std::memset(u + x / 2, 128, run / 2);
                std::memset(v + x / 2, 128, run / 2);
                continue;
            }
            for (int k = x; k < x + run; k += 2) convertBlock(top, bottom, k, lumaTop, lumaBottom, u, v);
        }
        for (; x + 1 < width; x += 2) convertBlock(top, bottom, x, lumaTop, lumaBottom, u, v);
    }
}

}  // namespace

struct VideoEncoder::State {
    const OutputFormat* format = nullptr;
    AVFormatContext* muxer = nullptr;
    AVIOContext* file = nullptr;  // the picture's file (PNG), or the muxer's
    AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* source = nullptr;       // the caller's pixels, for the scaler
    AVBufferPool* buffers = nullptr;  // frame buffers, reused once the encoder lets go of them
    GifPalette gif;
    int pixelScale = 1;
    std::int64_t pushed = 0;

    // Encoding runs on a thread of its own, so the caller draws and converts
    // the next frame while the one before is encoded. Until the thread is
    // joined only it touches the codec and the file.
    static constexpr std::size_t mostWaiting = 2;
    std::thread encoding;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<AVFrame*> waiting;  // converted frames, oldest first
    bool noMoreFrames = false;     // finish: encode what waits, then what the encoder holds
    bool stopping = false;         // abandon: drop what waits
    std::string encodingError;     // the first failure of the thread

    ~State() {
        stopEncoding();
        sws_freeContext(scaler);
        av_frame_free(&source);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        av_buffer_pool_uninit(&buffers);
        if (muxer) {
            avio_closep(&muxer->pb);
            avformat_free_context(muxer);
        } else {
            avio_closep(&file);
        }
    }

    AVIOContext* output() const { return muxer ? muxer->pb : file; }

    void encodeWaitingFrames() {
        for (;;) {
            AVFrame* next = nullptr;
            {
                std::unique_lock<std::mutex> held(lock);
                changed.wait(held, [&] { return stopping || noMoreFrames || !waiting.empty(); });
                if (stopping || (waiting.empty() && noMoreFrames)) break;
                next = waiting.front();
                waiting.pop_front();
            }
            changed.notify_all();
            std::string error;
            const bool encoded = encodeFrame(next, error);
            av_frame_free(&next);
            if (!encoded) {
                std::lock_guard<std::mutex> held(lock);
                encodingError = error;
                stopping = true;
                changed.notify_all();
                return;
            }
        }
    }

    // Waits for room, then hands the frame to the thread; false (the frame
    // freed) once the thread has failed.
    bool queueFrame(AVFrame* converted, std::string& error) {
        std::unique_lock<std::mutex> held(lock);
        changed.wait(held, [&] { return stopping || waiting.size() < mostWaiting; });
        if (stopping) {
            error = encodingError;
            av_frame_free(&converted);
            return false;
        }
        waiting.push_back(converted);
        held.unlock();
        changed.notify_all();
        return true;
    }

    // Lets the thread finish (or, abandoning, stop), then joins it.
    void endEncoding(bool abandoning) {
        if (!encoding.joinable()) return;
        {
            std::lock_guard<std::mutex> held(lock);
            (abandoning ? stopping : noMoreFrames) = true;
        }
        changed.notify_all();
        encoding.join();
        for (AVFrame* left : waiting) av_frame_free(&left);
        waiting.clear();
    }
    void stopEncoding() { endEncoding(true); }

    bool encodeFrame(const AVFrame* converted, std::string& error) {
        const int sent = avcodec_send_frame(codec, converted);
        if (sent < 0) {
            error = std::string(format->codecName) + " encoding failed: " + describeAvError(sent);
            return false;
        }
        return drainPackets(error);
    }

    // Hands every packet the encoder has ready to the file.
    bool drainPackets(std::string& error) {
        for (;;) {
            const int got = avcodec_receive_packet(codec, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            if (got < 0) {
                error = std::string(format->codecName) + " encoding failed: " + describeAvError(got);
                return false;
            }
            // Every frame lasts one frame period, the last one too.
            if (packet->duration == 0) packet->duration = format->container == Container::Gif ? gifFrameHundredths : 1;
            int written = 0;
            if (muxer) {
                av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
                packet->stream_index = stream->index;
                written = av_interleaved_write_frame(muxer, packet);
            } else {
                avio_write(file, packet->data, packet->size);
                written = file->error;
            }
            av_packet_unref(packet);
            if (written < 0) {
                error = "cannot write the video: " + describeAvError(written);
                return false;
            }
        }
    }

    // The encoder may still hold the frames before; each frame gets a buffer
    // of its own from the pool, so none is allocated afresh once it is full.
    bool takeFrameBuffer() {
        av_frame_unref(frame);
        frame->format = codec->pix_fmt;
        frame->width = codec->width;
        frame->height = codec->height;
        frame->buf[0] = av_buffer_pool_get(buffers);
        if (!frame->buf[0]) return false;
        return av_image_fill_arrays(frame->data, frame->linesize, frame->buf[0]->data, codec->pix_fmt, codec->width,
                                    codec->height, frameAlignment) >= 0;
    }

    void fillFrame(const std::uint32_t* pixels, int pitchBytes) {
        const auto* rows = reinterpret_cast<const std::uint8_t*>(pixels);
        if (format->container == Container::Gif) {
            for (int y = 0; y < codec->height; ++y) {
                const auto* in = reinterpret_cast<const std::uint32_t*>(rows + y * pitchBytes);
                std::uint8_t* out = frame->data[0] + y * frame->linesize[0];
                // Runs of one colour (mostly black) skip the lookup.
                std::uint32_t last = in[0] & 0xFFFFFF;
                std::uint8_t lastIndex = gif.indexFor(last);
                for (int x = 0; x < codec->width; ++x) {
                    const std::uint32_t rgb = in[x] & 0xFFFFFF;
                    if (rgb != last) last = rgb, lastIndex = gif.indexFor(rgb);
                    out[x] = lastIndex;
                }
            }
            std::memcpy(frame->data[1], gif.entries, sizeof gif.entries);
        } else if (pixelScale == 2) {
            convertDoubledToYuv420(rows, pitchBytes, codec->width / 2, codec->height / 2, frame);
        } else if (codec->pix_fmt == AV_PIX_FMT_YUV420P && codec->width % 2 == 0 && codec->height % 2 == 0) {
            convertToYuv420(rows, pitchBytes, codec->width, codec->height, frame);
        } else if (!scaler) {
            av_image_copy_plane(frame->data[0], frame->linesize[0], rows, pitchBytes, codec->width * 4, codec->height);
        } else {
            source->data[0] = const_cast<std::uint8_t*>(rows);
            source->linesize[0] = pitchBytes;
            sws_scale_frame(scaler, frame, source);
        }
    }
};

namespace {

// swscale's conversion to the encoder's pixel format, for what the frame's
// own YUV conversion does not cover (the PNG's RGB, odd sizes).
bool openScaler(VideoEncoder::State& s) {
    s.scaler = sws_alloc_context();
    s.source = av_frame_alloc();
    if (!s.scaler || !s.source) return false;
    const AVCodecContext* codec = s.codec;
    av_opt_set_int(s.scaler, "srcw", codec->width, 0);
    av_opt_set_int(s.scaler, "srch", codec->height, 0);
    av_opt_set_int(s.scaler, "src_format", inputPixelFormat, 0);
    av_opt_set_int(s.scaler, "dstw", codec->width, 0);
    av_opt_set_int(s.scaler, "dsth", codec->height, 0);
    av_opt_set_int(s.scaler, "dst_format", codec->pix_fmt, 0);
    av_opt_set_int(s.scaler, "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(s.scaler, "threads", 0, 0);
    if (sws_init_context(s.scaler, nullptr, nullptr) < 0) return false;
    s.source->format = inputPixelFormat;
    s.source->width = codec->width;
    s.source->height = codec->height;
    return true;
}

}  // namespace

VideoEncoder::VideoEncoder() = default;
VideoEncoder::~VideoEncoder() = default;

void VideoEncoder::abandon() { state_.reset(); }

std::int64_t VideoEncoder::framesPushed() const { return pushed_; }

bool VideoEncoder::open(const std::string& path, const OutputFormat& format, const EncoderSettings& settings,
                        std::string& error) {
    // Failures come back as one line of the caller's; FFmpeg's own log would
    // add lines of its own to the terminal.
    av_log_set_level(AV_LOG_QUIET);
    state_ = std::make_unique<State>();
    pushed_ = 0;
    State& s = *state_;
    s.format = &format;
    const AVCodec* encoder = avcodec_find_encoder_by_name(format.encoder);
    if (!encoder) {
        error = std::string("the installed FFmpeg libraries have no ") + format.codecName + " encoder (" +
                format.encoder + ") for " + format.extension;
        return false;
    }
    if (format.container == Container::Gif && settings.palette.size() > static_cast<std::size_t>(GifPalette::mostColours)) {
        error = "a GIF holds at most 255 colours";
        return false;
    }
    s.codec = avcodec_alloc_context3(encoder);
    s.frame = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (!s.codec || !s.frame || !s.packet) {
        error = "not enough memory for the encoder";
        return false;
    }
    AVCodecContext* codec = s.codec;
    const bool yuv = format.container == Container::Mp4 || format.container == Container::Webm;
    s.pixelScale = yuv && settings.pixelScale == 2 ? 2 : 1;
    codec->width = settings.width * s.pixelScale;
    codec->height = settings.height * s.pixelScale;
    codec->pix_fmt = encodedPixelFormat(format.container);
    codec->framerate = AVRational{settings.rateNumerator, settings.rateDenominator};
    codec->time_base = format.container == Container::Gif ? AVRational{1, 100}
                                                          : AVRational{settings.rateDenominator, settings.rateNumerator};
    tuneEncoder(codec, format.container, settings.fastest);

    if (format.muxer) {
        const int made = avformat_alloc_output_context2(&s.muxer, nullptr, format.muxer, nullptr);
        if (made < 0 || !s.muxer) {
            error = std::string("the installed FFmpeg libraries cannot write ") + format.extension + " files";
            return false;
        }
        if (s.muxer->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    int result = avcodec_open2(codec, encoder, nullptr);
    if (result < 0) {
        error = std::string("cannot start the ") + format.codecName + " encoder: " + describeAvError(result);
        return false;
    }

    // "file:" keeps a name such as "http://x.mp4" or "pipe:1.mp4" a file name.
    const std::string url = "file:" + path;
    AVIOContext** pb = s.muxer ? &s.muxer->pb : &s.file;
    result = avio_open(pb, url.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) {
        error = "cannot create " + path + ": " + describeAvError(result);
        return false;
    }
    if (s.muxer) {
        s.stream = avformat_new_stream(s.muxer, nullptr);
        if (!s.stream) {
            error = "not enough memory for the encoder";
            return false;
        }
        avcodec_parameters_from_context(s.stream->codecpar, codec);
        s.stream->time_base = codec->time_base;
        s.stream->avg_frame_rate = codec->framerate;
        s.stream->r_frame_rate = codec->framerate;
        AVDictionary* muxerOptions = nullptr;
        if (format.container == Container::Mp4) {
            // The index in front, so a browser plays the video while it loads;
            // the muxer reads the file back by its name to move it there.
            s.muxer->url = av_strdup(url.c_str());
            av_dict_set(&muxerOptions, "movflags", "+faststart", 0);
        }
        result = avformat_write_header(s.muxer, &muxerOptions);
        av_dict_free(&muxerOptions);
        if (result < 0) {
            error = "cannot write " + path + ": " + describeAvError(result);
            return false;
        }
    }

    const int bufferSize = av_image_get_buffer_size(codec->pix_fmt, codec->width, codec->height, frameAlignment);
    s.buffers = bufferSize > 0 ? av_buffer_pool_init(static_cast<std::size_t>(bufferSize), av_buffer_allocz) : nullptr;
    if (!s.buffers) {
        error = "not enough memory for a frame";
        return false;
    }
    if (format.container == Container::Gif) {
        for (std::uint32_t rgb : settings.palette)
            if (!s.gif.indexOf.count(rgb & 0xFFFFFF)) s.gif.add(rgb & 0xFFFFFF);
    } else if (codec->pix_fmt != inputPixelFormat && !openScaler(s)) {
        error = "cannot convert the frames for the encoder";
        return false;
    }
    s.encoding = std::thread([&s] { s.encodeWaitingFrames(); });
    return true;
}

bool VideoEncoder::push(const std::uint32_t* pixels, int pitchBytes, std::string& error) {
    State& s = *state_;
    if (s.format->container == Container::Png && s.pushed > 0) {
        error = "a PNG holds one picture";
        return false;
    }
    if (!s.takeFrameBuffer()) {
        error = "not enough memory for a frame";
        return false;
    }
    s.fillFrame(pixels, pitchBytes);
    s.frame->pts = s.format->container == Container::Gif ? s.pushed * gifFrameHundredths : s.pushed;
    AVFrame* converted = av_frame_alloc();
    if (!converted) {
        error = "not enough memory for a frame";
        return false;
    }
    av_frame_move_ref(converted, s.frame);
    if (!s.queueFrame(converted, error)) return false;
    ++s.pushed;
    pushed_ = s.pushed;
    return true;
}

bool VideoEncoder::finish(std::string& error) {
    State& s = *state_;
    s.endEncoding(false);
    if (!s.encodingError.empty()) {
        error = s.encodingError;
        return false;
    }
    // The frames the encoder still holds.
    if (!s.encodeFrame(nullptr, error)) return false;
    if (s.muxer) {
        const int done = av_write_trailer(s.muxer);
        if (done < 0) {
            error = "cannot complete the video: " + describeAvError(done);
            return false;
        }
    }
    AVIOContext* out = s.output();
    avio_flush(out);
    const int failed = out->error;
    const int closed = s.muxer ? avio_closep(&s.muxer->pb) : avio_closep(&s.file);
    if (failed < 0 || closed < 0) {
        error = "cannot write the video: " + describeAvError(failed < 0 ? failed : closed);
        return false;
    }
    state_.reset();
    return true;
}

}  // namespace video
