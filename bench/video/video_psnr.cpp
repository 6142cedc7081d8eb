// How close a lossy video of a ride comes to the game's own drawing: the
// PSNR of the lossy video's pixels against the lossless FFV1 video of the same
// ride, over the pixels the lossless frames draw on (not black). A video
// scaled by a whole factor is compared block by block: every pixel of the
// block a drawn pixel became counts against that pixel.
//
//   video_psnr LOSSLESS.mkv LOSSY.mp4
//
// Prints one line: "PSNR over line pixels: D dB (N pixels, F frames)". The
// frames are decoded one by one, side by side, so memory does not grow with
// the ride.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

// One video's frames, decoded in turn to packed RGB.
class FrameReader {
public:
    explicit FrameReader(const std::string& path) {
        if (avformat_open_input(&format_, ("file:" + path).c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(format_, nullptr) < 0)
            return;
        stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (stream_ < 0) return;
        const AVCodecParameters* parameters = format_->streams[stream_]->codecpar;
        const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
        codec_ = avcodec_alloc_context3(decoder);
        if (!decoder || !codec_ || avcodec_parameters_to_context(codec_, parameters) < 0) return;
        codec_->thread_count = 4;
        if (avcodec_open2(codec_, decoder, nullptr) < 0) return;
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        ok_ = frame_ && packet_;
    }
    ~FrameReader() {
        sws_freeContext(scaler_);
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        avcodec_free_context(&codec_);
        avformat_close_input(&format_);
    }
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    bool ok() const { return ok_; }
    int width() const { return codec_->width; }
    int height() const { return codec_->height; }

    // The next frame as width * height * 3 bytes; false at the end.
    bool next(std::vector<std::uint8_t>& rgb) {
        for (;;) {
            const int got = avcodec_receive_frame(codec_, frame_);
            if (got == 0) {
                convert(rgb);
                av_frame_unref(frame_);
                return true;
            }
            if (got != AVERROR(EAGAIN) || drained_) return false;
            if (av_read_frame(format_, packet_) < 0) {
                avcodec_send_packet(codec_, nullptr);
                drained_ = true;
                continue;
            }
            if (packet_->stream_index == stream_) avcodec_send_packet(codec_, packet_);
            av_packet_unref(packet_);
        }
    }

private:
    // BT.601 in limited range, as the encoder marks it, each chroma sample
    // taken for the 2 x 2 pixels it covers (swscale's own conversion).
    void convert(std::vector<std::uint8_t>& rgb) {
        const int w = frame_->width, h = frame_->height;
        scaler_ = sws_getCachedContext(scaler_, w, h, static_cast<AVPixelFormat>(frame_->format), w, h, AV_PIX_FMT_RGB24,
                                       SWS_POINT, nullptr, nullptr, nullptr);
        rgb.resize(static_cast<std::size_t>(w) * h * 3);
        std::uint8_t* out[4] = {rgb.data(), nullptr, nullptr, nullptr};
        const int pitch[4] = {w * 3, 0, 0, 0};
        sws_scale(scaler_, frame_->data, frame_->linesize, 0, h, out, pitch);
    }

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* scaler_ = nullptr;
    int stream_ = -1;
    bool ok_ = false;
    bool drained_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: video_psnr LOSSLESS.mkv LOSSY.mp4\n");
        return 2;
    }
    av_log_set_level(AV_LOG_QUIET);
    FrameReader exact(argv[1]), lossy(argv[2]);
    if (!exact.ok() || !lossy.ok()) {
        std::fprintf(stderr, "video_psnr: cannot decode %s\n", exact.ok() ? argv[2] : argv[1]);
        return 1;
    }
    const int scale = lossy.width() / exact.width();
    if (scale < 1 || lossy.width() != scale * exact.width() || lossy.height() != scale * exact.height()) {
        std::fprintf(stderr, "video_psnr: %d x %d is no whole multiple of %d x %d\n", lossy.width(), lossy.height(),
                     exact.width(), exact.height());
        return 1;
    }
    std::vector<std::uint8_t> a, b;
    double squaredError = 0.0;
    std::uint64_t pixels = 0, frames = 0;
    const int w = exact.width(), h = exact.height(), bigW = lossy.width();
    while (exact.next(a)) {
        if (!lossy.next(b)) {
            std::fprintf(stderr, "video_psnr: %s ends after %llu frames, before %s\n", argv[2],
                         static_cast<unsigned long long>(frames), argv[1]);
            return 1;
        }
        ++frames;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* p = &a[(static_cast<std::size_t>(y) * w + x) * 3];
                if ((p[0] | p[1] | p[2]) == 0) continue;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) {
                        const std::uint8_t* q = &b[(static_cast<std::size_t>(y * scale + dy) * bigW + x * scale + dx) * 3];
                        for (int c = 0; c < 3; ++c) {
                            const double d = static_cast<double>(p[c]) - q[c];
                            squaredError += d * d;
                        }
                        ++pixels;
                    }
            }
    }
    const double meanSquared = pixels ? squaredError / (3.0 * static_cast<double>(pixels)) : 0.0;
    const double psnr = meanSquared > 0 ? 10.0 * std::log10(255.0 * 255.0 / meanSquared) : INFINITY;
    std::printf("PSNR over line pixels: %.1f dB (%llu pixels, %llu frames)\n", psnr,
                static_cast<unsigned long long>(pixels), static_cast<unsigned long long>(frames));
    return 0;
}
