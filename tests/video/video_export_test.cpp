// The video export in-process: which records become which frames, and
// exports of a crafted ride decoded again with FFmpeg's libraries, set pixel
// for pixel against the replay's own drawing of every frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "recording/replay_controls.h"
#include "tests/video/crafted_ride.h"
#include "tests/video/decoded_video.h"
#include "tools/ride/ride_video.h"

namespace {

using decodedvideo::decodeVideo;
using Frames = std::vector<std::vector<std::uint32_t>>;

// Speeds may be written as decimals or fractions and come back in lowest terms: 1.25 as 5/4, 6/4
// as 3/2. Both ends of the range, 1/8 and 8, are accepted, while 0.1 and 1/9 fall just below it.
// Being in range is not enough: 1.1 is refused although 1/3 is taken.
TEST(VideoSpeed, ParsesSpeedsFromAnEighthToEight) {
    struct Case {
        const char* text;
        std::int64_t numerator, denominator;  // 0: refused
    };
    for (const Case& c : std::vector<Case>{{"1", 1, 1}, {"2", 2, 1}, {"8", 8, 1}, {"0.5", 1, 2}, {"1.25", 5, 4},
                                           {".125", 1, 8}, {"1/4", 1, 4}, {"6/4", 3, 2}, {"0", 0, 0}, {"9", 0, 0},
                                           {"0.1", 0, 0}, {"1/9", 0, 0}, {"-2", 0, 0}, {"2x", 0, 0}, {"", 0, 0},
                                           {"1/0", 0, 0}, {"1.", 0, 0}, {"1/3", 1, 3}, {"1.1", 0, 0}}) {
        const std::optional<ridetool::Speed> speed = ridetool::parseSpeed(c.text);
        if (c.numerator == 0) {
            EXPECT_FALSE(speed) << c.text;
            continue;
        }
        ASSERT_TRUE(speed) << c.text;
        EXPECT_EQ(speed->numerator, c.numerator) << c.text;
        EXPECT_EQ(speed->denominator, c.denominator) << c.text;
    }
}

// The expected records follow first + floor(k * numerator / denominator) for frame k, as long as
// that does not pass last. At 4/3 from record 0 this gives 0, 1, 2, 4, 5: frame 3 lands on 4 and
// skips 3, and frame 5 would land on 6, past the last record 5. At 1/2 each record fills two
// frames, the last one included.
TEST(VideoSpeed, SkipsOrRepeatsRecordsAsTheReplayDoes) {
    struct Case {
        std::uint64_t first, last;
        ridetool::Speed speed;
        std::vector<std::uint64_t> records;  // of every frame
    };
    for (const Case& c : std::vector<Case>{
             {0, 4, {1, 1}, {0, 1, 2, 3, 4}},
             {3, 9, {2, 1}, {3, 5, 7, 9}},
             {0, 9, {3, 1}, {0, 3, 6, 9}},
             {0, 10, {3, 1}, {0, 3, 6, 9}},
             {5, 7, {1, 2}, {5, 5, 6, 6, 7, 7}},
             {0, 1, {1, 8}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}},
             {0, 5, {4, 3}, {0, 1, 2, 4, 5}},
             {7, 7, {8, 1}, {7}},
         }) {
        const ridetool::FramePlan plan{c.first, c.last, c.speed};
        // A wrong count ends the test here, before the loop asks the plan for frames it does not
        // have.
        ASSERT_EQ(plan.frameCount(), c.records.size()) << c.first << ".." << c.last << " at " << c.speed.numerator;
        for (std::uint64_t k = 0; k < c.records.size(); ++k) EXPECT_EQ(plan.recordOfFrame(k), c.records[k]);
    }
}

// Holds the export's plan against recordAtFrame, the replay's own rule, at every speed step a
// player can choose. A change to the rounding in only one of them fails here.
TEST(VideoSpeed, AtTheReplaysOwnSpeedsShowsWhatAPlayingReplayShows) {
    for (int step = slowestSpeedStep; step <= fastestSpeedStep; ++step) {
        // A speed step is a power of two: step 1 is 2/1, step 0 is 1/1 and step -1 is 1/2.
        // Negative steps go into the denominator, which keeps the speed exact.
        const ridetool::Speed speed = step >= 0 ? ridetool::Speed{1 << step, 1} : ridetool::Speed{1, 1 << -step};
        const ridetool::FramePlan plan{5, 400, speed};
        for (std::uint64_t k = 0; k < plan.frameCount(); ++k)
            ASSERT_EQ(plan.recordOfFrame(k), recordAtFrame(5, k, step)) << "speed step " << step << ", frame " << k;
    }
}

// What one export returned, with the notice lines it gave on the way, in their order.
struct Exported {
    ridetool::VideoResult result;
    std::vector<std::string> notices;
};

// Runs one export in-process. The recording, output and frame arguments overwrite what job holds,
// so a frame set in job is lost unless it is also passed here; an empty levelWithoutLog leaves the
// job's own value in place.
Exported exportRide(const std::string& recording, const std::string& out, const std::string& levelWithoutLog = "",
                    std::optional<std::int64_t> frame = std::nullopt, ridetool::VideoJob job = {}) {
    job.recordingPath = recording;
    job.outputPath = out;
    job.frame = frame;
    if (!levelWithoutLog.empty()) job.levelWithoutLog = levelWithoutLog;
    Exported exported;
    ridetool::VideoProgress progress;
    progress.notice = [&](const std::string& line) { exported.notices.push_back(line); };
    exported.result = ridetool::exportRideVideo(job, progress);
    return exported;
}

// Counts the frames that differ and names the first, instead of a wall of pixels.
void expectSameFrames(const Frames& decoded, const Frames& drawn) {
    // The sizes are asserted first because the loops index decoded by the sizes of drawn. A failed
    // ASSERT leaves only this helper: the calling test is marked as failed but goes on.
    ASSERT_EQ(decoded.size(), drawn.size());
    for (std::size_t k = 0; k < drawn.size(); ++k) {
        ASSERT_EQ(decoded[k].size(), drawn[k].size()) << "frame " << k;
        // differing counts every mismatch, while first is set only at the one that finds the count
        // still at 0.
        std::size_t differing = 0, first = 0;
        for (std::size_t i = 0; i < drawn[k].size(); ++i)
            if (decoded[k][i] != drawn[k][i] && differing++ == 0) first = i;
        // The index is turned back into x and y with windowWidth, so the place named is right only
        // for frames of the game's own size.
        EXPECT_EQ(differing, 0u) << "frame " << k << ": first at x " << first % windowWidth << ", y "
                                 << first / windowWidth;
    }
}

// Compares every pixel of an .mkv export with the replay's drawing. FFV1 is lossless, so a
// difference comes from which record, level or wheel was drawn and not from compression.
TEST(VideoExport, LosslessFramesEqualTheReplaysDrawingOverTheLevelsOfItsLog) {
    testfiles::TempDir dir;
    const std::string ride = craftedride::writeCraftedRide(dir);
    const Frames drawn = craftedride::replayDrawing(ride, craftedride::recordCount);
    // The log's second level and the other drive wheel show in the frames.
    ASSERT_EQ(drawn.size(), static_cast<std::size_t>(craftedride::recordCount));
    // Two all-black videos would also be equal, so the first frame must show some green before the
    // comparison means anything.
    const auto greenPixels = [](const std::vector<std::uint32_t>& f) { return std::count(f.begin(), f.end(), 0x00FF00u); };
    ASSERT_GT(greenPixels(drawn[0]), 0);

    const Exported exported = exportRide(ride, dir.file("ride.mkv"));
    ASSERT_TRUE(exported.result.ok) << exported.result.error;
    // With a ride log there is nothing to tell the user. notices[0] in the message is read only
    // when the check fails, and then the list is not empty.
    EXPECT_TRUE(exported.notices.empty()) << exported.notices[0];
    const decodedvideo::DecodedVideo video = decodeVideo(dir.file("ride.mkv"));
    ASSERT_TRUE(video.error.empty()) << video.error;
    EXPECT_EQ(video.codec, "ffv1");
    EXPECT_EQ(video.width, windowWidth);
    EXPECT_EQ(video.height, windowHeight);
    expectSameFrames(video.frames, drawn);
}

// Without a ride log the level named in the job serves for all the frames. It is a single wedge
// with no floor, so a drawing over either level of the crafted log would not match it.
TEST(VideoExport, WithoutALogEveryFrameIsDrawnOverTheLevelNamedAndSaysSo) {
    testfiles::TempDir dir;
    const std::string ride = craftedride::writeCraftedRide(dir, false);
    testfiles::writeLevel(dir.file("0.lev"), {{0, 150, 400, 150, 400, 60}});
    const Exported exported = exportRide(ride, dir.file("ride.mkv"), dir.file("0.lev"));
    ASSERT_TRUE(exported.result.ok) << exported.result.error;
    // Exactly one notice, asserted before notices[0] is read below.
    ASSERT_EQ(exported.notices.size(), 1u);
    EXPECT_NE(exported.notices[0].find("no ride log"), std::string::npos) << exported.notices[0];
    EXPECT_NE(exported.notices[0].find("0.lev"), std::string::npos) << exported.notices[0];
    expectSameFrames(decodeVideo(dir.file("ride.mkv")).frames,
                     craftedride::replayDrawing(ride, craftedride::recordCount, dir.file("0.lev")));
}

// Adds the beginning of a 17th record to the file. The export must show it as one more frame, with
// the fields that the 20 bytes reach changed, just as the replay does.
TEST(VideoExport, APartialLastRecordIsShownAsTheReplayShowsIt) {
    testfiles::TempDir dir;
    const std::string ride = craftedride::writeCraftedRide(dir);
    // 20 bytes of one more record: pos[0] and half of pos[1].x change.
    FrameRecord extra = craftedride::craftedRecords(craftedride::recordCount + 1).back();
    // Both points are moved well off the ride's regular path, so that even the bytes that fit make
    // a visible change.
    extra.pos[0].y += 50;
    extra.pos[1].x += 60;
    testfiles::writeFileBytes(ride, testfiles::readFileBytes(ride) + std::string(reinterpret_cast<const char*>(&extra), 20));
    const Frames drawn = craftedride::replayDrawing(ride, craftedride::recordCount + 1);
    // If the last two frames looked the same, an export that merely repeated the last whole record
    // would pass.
    ASSERT_NE(drawn[craftedride::recordCount], drawn[craftedride::recordCount - 1]);

    const Exported exported = exportRide(ride, dir.file("ride.mkv"));
    ASSERT_TRUE(exported.result.ok) << exported.result.error;
    EXPECT_EQ(exported.result.frames, static_cast<std::uint64_t>(craftedride::recordCount + 1));
    expectSameFrames(decodeVideo(dir.file("ride.mkv")).frames, drawn);
}

// A GIF palette holds at most 256 colours, so the frames are exact only if the palette contains
// each colour drawn and nothing is dithered.
TEST(VideoExport, GifAndPngHoldTheGamesExactPixels) {
    testfiles::TempDir dir;
    const std::string ride = craftedride::writeCraftedRide(dir);
    const Frames drawn = craftedride::replayDrawing(ride, craftedride::recordCount);

    const Exported gif = exportRide(ride, dir.file("ride.gif"));
    ASSERT_TRUE(gif.result.ok) << gif.result.error;
    const decodedvideo::DecodedVideo animation = decodeVideo(dir.file("ride.gif"));
    ASSERT_TRUE(animation.error.empty()) << animation.error;
    expectSameFrames(animation.frames, drawn);

    // Record 9 comes after the log's change of level at record 8 and its key changes at 4 and 5. A
    // single picture must therefore carry the state built up by the records before it.
    const Exported png = exportRide(ride, dir.file("nine.png"), "", 9);
    ASSERT_TRUE(png.result.ok) << png.result.error;
    const decodedvideo::DecodedVideo picture = decodeVideo(dir.file("nine.png"));
    ASSERT_TRUE(picture.error.empty()) << picture.error;
    expectSameFrames(picture.frames, {drawn[9]});
}

TEST(VideoExport, TheReadoutIsTheOneAPlayingReplayShowsAtTheSameSpeed) {
    testfiles::TempDir dir;
    const std::string ride = craftedride::writeCraftedRide(dir);
    // Up to the record before the last: a replay that a key has touched pauses
    // on its last record, and its readout says so; an export plays through.
    const int lastCompared = craftedride::recordCount - 2;
    // Each step is exported and replayed at the same speed, since the readout depends on the speed
    // as well as on the record.
    for (int step : {0, 1}) {
        ridetool::VideoJob job;
        job.to = lastCompared;
        job.readout = true;
        // replayDrawing loads the same digit strip, so the digits can match pixel for pixel.
        job.digitStripPath = testcanvas::digitStripPath();
        job.speed = {1 << step, 1};
        const Exported exported = exportRide(ride, dir.file("ride.mkv"), "", std::nullopt, job);
        ASSERT_TRUE(exported.result.ok) << exported.result.error;
        // lastCompared is 14. Step 0 shows records 0 to 14, so 15 frames; step 1 shows 0, 2 and so
        // on up to 14, so (14 >> 1) + 1 = 8.
        const Frames drawn = craftedride::replayDrawing(ride, (lastCompared >> step) + 1, "", step);
        expectSameFrames(decodeVideo(dir.file("ride.mkv")).frames, drawn);
    }
}

// How far each drawn (not black) pixel of the lossless frames lies from the
// block of pixels it became in the lossy video, as the PSNR over them.
double linePsnr(const Frames& exact, const decodedvideo::DecodedVideo& lossy, int scale) {
    // Sums the squared differences of the three colour channels over the drawn pixels only. The
    // black background compresses almost perfectly, and counting it would hide the colour lost in
    // thin lines.
    double squared = 0.0;
    long samples = 0;
    // Nothing is checked here: lossy must hold at least as many frames as exact, each scale times
    // the game's width and height. The calling test asserts this first.
    for (std::size_t k = 0; k < exact.size(); ++k)
        for (int y = 0; y < windowHeight; ++y)
            for (int x = 0; x < windowWidth; ++x) {
                const std::uint32_t p = exact[k][y * windowWidth + x];
                if (p == 0) continue;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) {
                        // At scale 2 the pixel at x 3, y 5 is compared with columns 6 and 7 of
                        // rows 10 and 11, and each of the four counts.
                        const std::uint32_t q = lossy.frames[k][(y * scale + dy) * lossy.width + x * scale + dx];
                        for (int shift : {16, 8, 0}) {
                            const double d = static_cast<double>((p >> shift) & 0xFF) - ((q >> shift) & 0xFF);
                            squared += d * d;
                        }
                        samples += 3;
                    }
            }
    // PSNR is 10 log10(255 * 255 / mean squared error), with the mean being squared / samples. The
    // floor of 1e-9 avoids a division by zero for identical frames; with no drawn pixel at all the
    // result is 0.
    return samples == 0 ? 0.0 : 10.0 * std::log10(255.0 * 255.0 * samples / std::max(squared, 1e-9));
}

// By default an .mp4 or .webm is twice the size, each pixel a 2 x 2 block,
// so one-pixel lines keep their colour through 4:2:0; --fast keeps the
// game's size and loses it. Either way the video is one that browsers and
// phones play: 4:2:0, H.264 in High profile or below, VP9 in profile 0.
TEST(VideoExport, LinesKeepTheirColourAtTwiceTheSizeAndLoseItWithFast) {
    testfiles::TempDir dir;
    const std::string ride = craftedride::writeCraftedRide(dir);
    const int last = 3;
    ridetool::VideoJob job;
    job.to = last;
    // The lossless export serves as the reference for the lossy ones, limited to the same records
    // 0 to 3.
    ASSERT_TRUE(exportRide(ride, dir.file("exact.mkv"), "", std::nullopt, job).result.ok);
    const Frames exact = decodeVideo(dir.file("exact.mkv")).frames;
    for (const char* extension : {".mp4", ".webm"}) {
        SCOPED_TRACE(extension);
        for (bool fast : {false, true}) {
            // The job is reused, so fast is set on every pass; the rest of it stays the same for
            // all four exports.
            job.fast = fast;
            const std::string out = dir.file(std::string(fast ? "fast" : "fine") + extension);
            const Exported exported = exportRide(ride, out, "", std::nullopt, job);
            ASSERT_TRUE(exported.result.ok) << exported.result.error;
            const decodedvideo::DecodedVideo video = decodeVideo(out);
            ASSERT_TRUE(video.error.empty()) << video.error;
            const int scale = fast ? 1 : 2;
            // linePsnr indexes the decoded frames by these sizes, so a mismatch has to end the
            // test before it is called.
            ASSERT_EQ(video.width, windowWidth * scale);
            ASSERT_EQ(video.height, windowHeight * scale);
            ASSERT_EQ(video.frames.size(), exact.size());
            EXPECT_EQ(video.pixelFormat, "yuv420p");
            const std::vector<std::string> playable =
                std::string(extension) == ".mp4" ? std::vector<std::string>{"Constrained Baseline", "Baseline", "Main", "High"}
                                                 : std::vector<std::string>{"Profile 0"};
            EXPECT_NE(std::find(playable.begin(), playable.end(), video.profile), playable.end()) << video.profile;
            // 20 dB is a root mean square error of 25.5 out of 255 per channel, 33 dB one of about
            // 5.7. The wide gap between the limits leaves room for encoders to vary while still
            // telling the two sizes apart.
            if (fast) {
                EXPECT_LT(linePsnr(exact, video, scale), 20.0);
            } else {
                EXPECT_GT(linePsnr(exact, video, scale), 33.0);
            }
        }
    }
}

// Exports record 9 twice with the readout on, once with a path where no digit strip exists and
// once with the built one. The missing strip must neither fail the export nor change a pixel.
TEST(VideoExport, WithoutADigitStripTheReadoutHasTheProjectsOwnDigits) {
    testfiles::TempDir dir;
    const std::string ride = craftedride::writeCraftedRide(dir);
    ridetool::VideoJob job;
    job.readout = true;
    job.digitStripPath = dir.file("no-nums.bmp");
    const Exported exported = exportRide(ride, dir.file("nine.png"), "", 9, job);
    ASSERT_TRUE(exported.result.ok) << exported.result.error;
    // The build writes those same digits to nums.bmp.
    job.digitStripPath = testcanvas::digitStripPath();
    const Exported withStrip = exportRide(ride, dir.file("strip.png"), "", 9, job);
    ASSERT_TRUE(withStrip.result.ok) << withStrip.result.error;
    expectSameFrames(decodeVideo(dir.file("nine.png")).frames, decodeVideo(dir.file("strip.png")).frames);
}

TEST(VideoEncoder, AGifTakesColoursItWasNotToldOfExactly) {
    // 40 colours in stripes that move, none of them named beforehand.
    constexpr int side = 40;
    Frames pushed;
    for (int k = 0; k < 3; ++k) {
        std::vector<std::uint32_t> frame(side * side);
        // The factor gives each channel its own step: at 39 red is 234, green 195 and blue 117, so
        // no channel carries into the next and the 40 products are 40 different colours. Adding k
        // moves the stripes one pixel to the left per frame.
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) frame[y * side + x] = static_cast<std::uint32_t>(((x + k) % side) * 0x060503);
        pushed.push_back(frame);
    }
    testfiles::TempDir dir;
    video::VideoEncoder encoder;
    video::EncoderSettings settings;
    settings.width = settings.height = side;
    std::string error;
    // The format is looked up by another name than the file's, in capitals, so the lookup must
    // ignore the case of the extension.
    ASSERT_TRUE(encoder.open(dir.file("stripes.gif"), *video::outputFormatFor("x.GIF"), settings, error)) << error;
    // The second argument is the length of a row in bytes: 40 pixels of 4 bytes make 160.
    for (const auto& frame : pushed) ASSERT_TRUE(encoder.push(frame.data(), side * 4, error)) << error;
    // The file is read back only after finish has succeeded, as the encoder may still hold frames
    // until then.
    ASSERT_TRUE(encoder.finish(error)) << error;
    const decodedvideo::DecodedVideo gif = decodeVideo(dir.file("stripes.gif"));
    ASSERT_TRUE(gif.error.empty()) << gif.error;
    ASSERT_EQ(gif.frames.size(), pushed.size());
    for (std::size_t k = 0; k < pushed.size(); ++k) EXPECT_EQ(gif.frames[k], pushed[k]) << "frame " << k;
}

// Encodes one still picture five times and checks single pixels of the last decoded frame. Areas
// much larger than the 2 x 2 blocks of 4:2:0 must keep their colours, so a wrong colour matrix or
// value range shows up here.
TEST(VideoEncoder, LossyFormatsKeepTheGamesColoursInFlatAreas) {
    // Quadrants of the scene's colours around a black cross, 64 x 64 pixels.
    constexpr int side = 64;
    const std::uint32_t quadrants[4] = {0xFF0000, 0x0000FF, 0x00FF00, 0x646464};
    std::vector<std::uint32_t> picture(side * side);
    // x / 4 equal to 7 or 8 covers pixels 28 to 35, so both bars of the cross are 8 pixels wide.
    // Elsewhere the index is 0 for top left (red), 1 for top right (blue), 2 for bottom left
    // (green) and 3 for bottom right (grey).
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            picture[y * side + x] = (x / 4 == 7 || x / 4 == 8 || y / 4 == 7 || y / 4 == 8)
                                        ? 0
                                        : quadrants[(y >= side / 2) * 2 + (x >= side / 2)];
    for (const char* name : {"flat.mp4", "flat.webm"}) {
        testfiles::TempDir dir;
        video::VideoEncoder encoder;
        video::EncoderSettings settings;
        settings.width = settings.height = side;
        std::string error;
        ASSERT_TRUE(encoder.open(dir.file(name), *video::outputFormatFor(name), settings, error)) << error;
        for (int k = 0; k < 5; ++k) ASSERT_TRUE(encoder.push(picture.data(), side * 4, error)) << error;
        ASSERT_TRUE(encoder.finish(error)) << error;
        const decodedvideo::DecodedVideo decoded = decodeVideo(dir.file(name));
        ASSERT_TRUE(decoded.error.empty()) << decoded.error;
        ASSERT_EQ(decoded.frames.size(), 5u) << name;
        // One point in each quadrant, then the middle of the cross and a point near the left end
        // of its horizontal bar. All lie several pixels from a change of colour, where lossy
        // coding blurs.
        for (const auto& [x, y] : {std::pair{12, 12}, {50, 12}, {12, 50}, {50, 50}, {32, 32}, {2, 32}}) {
            const std::uint32_t want = picture[y * side + x], got = decoded.frames.back()[y * side + x];
            // Each channel may be off by 10 of 255, which leaves room for rounding in the YUV
            // conversion and for quantisation.
            for (int shift : {16, 8, 0})
                EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((want >> shift) & 0xFF), 10)
                    << name << " at " << x << ", " << y << std::hex << ": want " << want << ", got " << got;
        }
    }
}

TEST(VideoEncoder, AnEncoderMissingFromTheLibrariesIsNamed) {
    testfiles::TempDir dir;
    // A format put together by hand with an encoder name that FFmpeg does not know. The message
    // expected below is built from its fields: the readable name, the encoder's name and the
    // extension.
    const video::OutputFormat missing{".mkv", video::Container::Matroska, "matroska", "no-such-encoder", "Nothing"};
    video::VideoEncoder encoder;
    video::EncoderSettings settings;
    settings.width = 16;
    settings.height = 16;
    std::string error;
    EXPECT_FALSE(encoder.open(dir.file("x.mkv"), missing, settings, error));
    EXPECT_EQ(error, "the installed FFmpeg libraries have no Nothing encoder (no-such-encoder) for .mkv");
    // A failed open must not leave even an empty file under the output's name.
    EXPECT_FALSE(testfiles::fileExists(dir.file("x.mkv")));
}

}  // namespace
