/*
 * Opens a video with libavformat, copies what the container and the stream report into the result,
 * then decodes the packets of the best video stream in order and collects the frames. decodeVideo
 * feeds the packets and takeFrames drains the decoder after each, since one packet may yield no
 * frame or several. Failures come back as text in error, beside whatever was filled in before
 * them.
 */
#include "tests/video/decoded_video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace decodedvideo {

namespace {

// Owns the FFmpeg objects of one decode, so that every early return of decodeVideo frees them. The
// free calls all accept null, which matters when opening fails before most of the objects exist.
struct Decoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* rgb = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    ~Decoder() {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&rgb);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

// Every frame the decoder has ready, as 0xRRGGBB words (exact for RGB and
// palette frames: the conversion only moves bytes).
bool takeFrames(Decoder& d, DecodedVideo& video, bool keepPixels) {
    for (;;) {
        const int got = avcodec_receive_frame(d.codec, d.frame);
        // EAGAIN means the decoder wants another packet, EOF that the final flush is complete;
        // neither is a failure.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
        if (got < 0) return false;
        std::vector<std::uint32_t> pixels;
        if (keepPixels) {
            // The context is reused while size and format stay the same and rebuilt when a frame
            // changes them. Source and target sizes are equal, so nothing is scaled.
            d.scaler = sws_getCachedContext(d.scaler, d.frame->width, d.frame->height,
                                            static_cast<AVPixelFormat>(d.frame->format), d.frame->width,
                                            d.frame->height, AV_PIX_FMT_0RGB32, SWS_POINT, nullptr, nullptr, nullptr);
            pixels.resize(static_cast<std::size_t>(d.frame->width) * d.frame->height);
            std::uint8_t* out[4] = {reinterpret_cast<std::uint8_t*>(pixels.data()), nullptr, nullptr, nullptr};
            const int outPitch[4] = {d.frame->width * 4, 0, 0, 0};
            sws_scale(d.scaler, d.frame->data, d.frame->linesize, 0, d.frame->height, out, outPitch);
            // The top byte of a 0RGB32 word is undefined, so it is cleared to let whole words be
            // compared.
            for (std::uint32_t& p : pixels) p &= 0xFFFFFF;
        }
        video.frames.push_back(std::move(pixels));
        av_frame_unref(d.frame);
    }
}

}  // namespace

DecodedVideo decodeVideo(const std::string& path, bool keepPixels) {
    DecodedVideo video;
    Decoder d;
    // With the file: prefix libavformat takes the rest as a local path, even if it contains a
    // colon.
    if (avformat_open_input(&d.format, ("file:" + path).c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(d.format, nullptr) < 0) {
        video.error = "cannot open " + path;
        return video;
    }
    const int index = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        video.error = "no video stream in " + path;
        return video;
    }
    const AVStream* stream = d.format->streams[index];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    d.codec = avcodec_alloc_context3(decoder);
    d.frame = av_frame_alloc();
    d.packet = av_packet_alloc();
    if (!decoder || !d.codec || avcodec_parameters_to_context(d.codec, stream->codecpar) < 0 ||
        avcodec_open2(d.codec, decoder, nullptr) < 0) {
        video.error = "cannot decode " + path;
        return video;
    }
    video.codec = decoder->name;
    if (const char* profile = avcodec_profile_name(stream->codecpar->codec_id, stream->codecpar->profile))
        video.profile = profile;
    if (const char* pixels = av_get_pix_fmt_name(static_cast<AVPixelFormat>(stream->codecpar->format)))
        video.pixelFormat = pixels;
    video.width = stream->codecpar->width;
    video.height = stream->codecpar->height;
    video.rateNumerator = stream->avg_frame_rate.num;
    video.rateDenominator = stream->avg_frame_rate.den;
    video.containerFrames = stream->nb_frames;
    // The stream counts its duration in time_base units, the container in units of 1/AV_TIME_BASE
    // second. With neither known the result stays 0.
    if (stream->duration != AV_NOPTS_VALUE)
        video.durationSeconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    else if (d.format->duration != AV_NOPTS_VALUE)
        video.durationSeconds = static_cast<double>(d.format->duration) / AV_TIME_BASE;
    while (av_read_frame(d.format, d.packet) >= 0) {
        // Noted before av_packet_unref, which resets the packet's fields.
        const bool ours = d.packet->stream_index == index;
        if (ours && avcodec_send_packet(d.codec, d.packet) < 0) video.error = "a packet does not decode";
        av_packet_unref(d.packet);
        if (ours && !takeFrames(d, video, keepPixels)) video.error = "a frame does not decode";
        if (!video.error.empty()) return video;
    }
    // A null packet starts the flush: a decoder that reorders frames gives up its last ones only
    // after it.
    avcodec_send_packet(d.codec, nullptr);
    if (!takeFrames(d, video, keepPixels)) video.error = "a frame does not decode";
    return video;
}

}  // namespace decodedvideo
