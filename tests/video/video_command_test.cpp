// skorva-ride video as a process: an MP4's frames, rate and duration as
// libavformat reads them, the final line, the errors (one line each, the
// output as it was, nothing left behind) and an export stopped by SIGTERM.

#include <gtest/gtest.h>

#include <csignal>
#include <cmath>

#include "tests/support/e2e.h"
#include "tests/video/crafted_ride.h"
#include "tests/video/decoded_video.h"

namespace {

// With no display to be had: an export needs none.
e2e::RunResult video(const std::vector<std::string>& args, const std::string& cwd) {
    std::vector<std::string> argv{e2e::program("skorva-ride"), "video"};
    argv.insert(argv.end(), args.begin(), args.end());
    return e2e::run(argv, cwd, "", 120, {"DISPLAY", "SDL_VIDEODRIVER"});
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Temporary files the export makes beside its output, ".NAME.XXXXXX".
std::size_t leftovers(const testfiles::TempDir& dir) {
    // Looks only for the temporary files of out.mp4, out.mkv and keep.mp4; those of another output
    // name would not be counted.
    std::size_t count = 0;
    for (const char* name : {".out.mp4.", ".out.mkv.", ".keep.mp4."})
        for (const std::string& file : dir.filesEndingWith(""))
            if (file.find(name) != std::string::npos) ++count;
    return count;
}

// Exports a recording without a ride log over the 0.lev beside it, and checks both the final line
// and the file. 62.5 frames a second is 125/2, so a frame lasts 2/125 s: 16 frames take 0.256 s,
// which the final line rounds to 0.3 s.
TEST(VideoCommand, AnMp4HoldsOneFramePerShownRecordAt62AndAHalfFramesPerSecond) {
    struct Case {
        std::vector<std::string> options;
        int frames;
    };
    testfiles::TempDir dir;
    const std::string ride = craftedride::writeCraftedRide(dir, false);
    testfiles::writeLevel(dir.file("0.lev"), testfiles::flatFloor(240));
    // The recording has records 0 to 15. Half speed shows each twice, 32 frames; 3 to 12 at double
    // speed shows 3, 5, 7, 9 and 11, 5 frames; a --to of 99 is cut to the last record, 16 frames.
    for (const Case& c : std::vector<Case>{{{}, 16}, {{"--speed", "0.5"}, 32}, {{"--from", "3", "--to", "12", "--speed", "2"}, 5},
                                           {{"--to", "99"}, 16}}) {
        std::vector<std::string> args{ride, "-o", dir.file("out.mp4")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const e2e::RunResult run = video(args, dir.path());
        ASSERT_EQ(run.exit.status, 0) << run.err;
        // Without a ride log it says what it draws over; no progress line off a terminal.
        EXPECT_TRUE(contains(run.err, "no ride log")) << run.err;
        EXPECT_FALSE(contains(run.err, "\r")) << run.err;
        char seconds[16];
        std::snprintf(seconds, sizeof seconds, "%.1f s", c.frames * 2.0 / 125.0);
        EXPECT_TRUE(contains(run.out, "wrote " + dir.file("out.mp4") + ": " + std::to_string(c.frames) + " frames, " +
                                          seconds))
            << run.out;

        // The frames are only counted here, so their pixels are not kept.
        const decodedvideo::DecodedVideo mp4 = decodedvideo::decodeVideo(dir.file("out.mp4"), false);
        ASSERT_TRUE(mp4.error.empty()) << mp4.error;
        EXPECT_EQ(mp4.codec, "h264");
        EXPECT_EQ(mp4.containerFrames, c.frames);
        EXPECT_EQ(static_cast<int>(mp4.frames.size()), c.frames);
        EXPECT_EQ(mp4.rateNumerator, 125);
        EXPECT_EQ(mp4.rateDenominator, 2);
        EXPECT_NEAR(mp4.durationSeconds, c.frames * 2.0 / 125.0, 1e-9);
        // The index ahead of the frames, so a browser plays it while it loads.
        const std::string bytes = testfiles::readFileBytes(dir.file("out.mp4"));
        // moov is the MP4 box with the index, mdat the one with the frame data. A missing moov
        // gives npos, the largest value, and fails the check.
        EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));
    }
    EXPECT_EQ(leftovers(dir), 0u);
}

// Runs every refused command line in one directory, beside an older video and an older picture
// that must keep their bytes. Status 2 goes with options refused by themselves (a bad value,
// --frame beside --from, no -o), status 1 with an output name, recording or range that cannot be
// used.
TEST(VideoCommand, EachErrorIsOneLineAndLeavesTheOutputAsItWas) {
    struct Case {
        std::vector<std::string> args;  // after the recording; "RIDE" and "DIR" are replaced
        int status;
        const char* says;
    };
    testfiles::TempDir dir;
    const std::string ride = craftedride::writeCraftedRide(dir);
    testfiles::writeFileBytes(dir.file("keep.mp4"), "an older video");
    testfiles::writeFileBytes(dir.file("keep.gif"), "an older picture");
    const std::string keep = dir.file("keep.mp4");
    // Records are numbered from 0, so with 16 of them 16 is the first number past the end.
    for (const Case& c : std::vector<Case>{
             {{"RIDE", "-o", dir.file("out.avi")}, 1, "(supported: .mp4, .webm, .mkv, .gif, .png)"},
             {{"RIDE", "-o", dir.file("keep.gif"), "--frame", "3"}, 1, "--frame makes one picture"},
             {{"RIDE", "-o", dir.file("one.png")}, 1, "--frame N"},
             {{dir.file("missing.rec"), "-o", keep}, 1, "cannot read"},
             {{dir.path(), "-o", keep}, 1, "is a directory"},
             {{"RIDE", "-o", keep, "--from", "9", "--to", "3"}, 1, "--from 9 is after --to 3"},
             {{"RIDE", "-o", keep, "--from", "16"}, 1, "--from 16 is past the end"},
             {{"RIDE", "-o", dir.file("one.png"), "--frame", "16"}, 1, "--frame 16 is past the end"},
             {{"RIDE", "-o", dir.file("no/such/folder/out.mp4")}, 1, "folder/out.mp4\": No such file or directory"},
             {{"RIDE", "-o", dir.path() + "/"}, 1, "cannot tell the format"},
             {{"RIDE", "-o", keep, "--speed", "9"}, 2, "--speed needs a speed from 1/8 to 8"},
             {{"RIDE", "-o", keep, "--from", "-1"}, 2, "--from needs a record number"},
             {{"RIDE", "-o", keep, "--frame", "2", "--from", "1"}, 2, "takes no --from"},
             {{"RIDE"}, 2, "video needs -o"},
         }) {
        std::vector<std::string> args = c.args;
        // Only an argument that is exactly RIDE is replaced; paths inside the directory are
        // already complete in the table.
        for (std::string& arg : args)
            if (arg == "RIDE") arg = ride;
        const e2e::RunResult run = video(args, dir.path());
        EXPECT_EQ(run.exit.status, c.status) << c.says << "\n" << run.err;
        EXPECT_TRUE(contains(run.err, c.says)) << run.err;
        // A usage text printed after the message would fail here.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(testfiles::readFileBytes(keep), "an older video");
        EXPECT_EQ(testfiles::readFileBytes(dir.file("keep.gif")), "an older picture");
    }
    // Two cases name one.png as their output, one without --frame and one with a frame past the
    // end; neither may create it.
    EXPECT_FALSE(testfiles::fileExists(dir.file("one.png")));
    EXPECT_EQ(leftovers(dir), 0u);
}

// Stops a long export with SIGTERM while it writes over an existing name. The frames go to a
// temporary file beside the output, so the older video must keep its bytes and the temporary file
// must be gone afterwards.
TEST(VideoCommand, SigtermMidWayLeavesNothingAndTheOutputAsItWas) {
    testfiles::TempDir dir;
    // Long enough that the export is still running when the signal comes.
    const std::string ride = craftedride::writeCraftedRide(dir, true, 200000);
    testfiles::writeFileBytes(dir.file("out.mkv"), "an older video");
    e2e::Child child({e2e::program("skorva-ride"), "video", ride, "-o", dir.file("out.mkv")}, dir.path());
    // Once the temporary file is there, frames are being encoded into it.
    for (int wait = 0; wait < 200 && leftovers(dir) == 0 && child.running(); ++wait) e2e::sleepSeconds(0.05);
    // The loop above polls up to 200 times, 0.05 s apart, so about 10 s, and gives up early if the
    // child ends. Either way this fails with what the child printed.
    ASSERT_EQ(leftovers(dir), 1u) << child.stderrText();
    // Lets the encoding get under way, so the signal does not come just as the file appears.
    e2e::sleepSeconds(0.3);
    child.signal(SIGTERM);
    const e2e::ExitResult exit = child.wait(30);
    ASSERT_TRUE(exit.exited);
    // 128 + 15 = 143, the status a shell reports for a process ended by SIGTERM; here the program
    // must return it itself.
    EXPECT_EQ(exit.status, 128 + SIGTERM) << child.stderrText();
    EXPECT_TRUE(contains(child.stderrText(), "interrupted")) << child.stderrText();
    EXPECT_EQ(testfiles::readFileBytes(dir.file("out.mkv")), "an older video");
    EXPECT_EQ(leftovers(dir), 0u);
}

}  // namespace
