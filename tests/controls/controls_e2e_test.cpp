// The player's keys in the real game: xdotool presses keys in the game's window
// on a private X server, and the recording (or a screenshot) shows what they did.

#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace {

constexpr double floorTop = 300.0;  // world y of the flat floor's top edge
constexpr double frameSeconds = 0.016;
constexpr std::size_t settleFrames = 180;
const double bodyMass[3] = {3.0, 10.0, 10.0};

// One recording ride on a flat floor, from start-up to the end of its recording.
struct Ride {
    e2e::TempDir dir;
    std::optional<e2e::Child> game;
    std::string window;

    Ride() {
        e2e::ensureDisplay();
        dir.copyAsset("nums.bmp");
        e2e::writeLevel(dir.file("0.lev"), e2e::flatFloor(floorTop));
        game.emplace(std::vector<std::string>{e2e::program("skorva")}, dir.path());
        window = e2e::waitForWindow(game->pid()).value_or("");
    }

    std::size_t recordedFrames() const {
        const std::vector<std::string> recordings = dir.filesEndingWith(".rec");
        if (recordings.size() != 1) return 0;
        return e2e::readFileBytes(dir.file(recordings[0])).size() / sizeof(FrameRecord);
    }

    // The vehicle drops onto the floor and comes to rest within 100 frames or
    // so; the recording, written out every 60 frames, tells how far the game is
    // however slow the machine.
    void settle() const {
        for (int wait = 0; wait < 600 && recordedFrames() < settleFrames; ++wait) e2e::sleepSeconds(0.05);
        ASSERT_GE(recordedFrames(), settleFrames) << "the game recorded too few frames";
    }

    void hold(const std::string& keyName, int frames) const {
        e2e::keyDown(window, keyName);
        e2e::sleepSeconds(frames * frameSeconds);
        e2e::keyUp(window, keyName);
    }

    std::vector<FrameRecord> finish() {
        game->signal(SIGTERM);
        const e2e::ExitResult result = game->wait(20);
        EXPECT_TRUE(result.exited) << "the game did not end on SIGTERM";
        const std::vector<std::string> recordings = dir.filesEndingWith(".rec");
        EXPECT_EQ(recordings.size(), 1u);
        if (recordings.size() != 1) return {};
        return e2e::readRecording(dir.file(recordings[0]));
    }
};

double massCentreX(const FrameRecord& frame) {
    double weighted = 0.0, total = 0.0;
    for (int i = 0; i < 3; ++i) {
        weighted += bodyMass[i] * frame.pos[i].x;
        total += bodyMass[i];
    }
    return weighted / total;
}

double distance(Vec2 a, Vec2 b) { return (a - b).length(); }

// A ride that comes to rest, then keyName held for the given frames, then half
// a second more; recording gets every frame of it.
void rideWithKey(const std::string& keyName, int frames, std::vector<FrameRecord>& recording) {
    Ride ride;
    ASSERT_FALSE(ride.window.empty()) << "no KERU window";
    ASSERT_NO_FATAL_FAILURE(ride.settle());
    ride.hold(keyName, frames);
    e2e::sleepSeconds(0.5);
    recording = ride.finish();
    ASSERT_GT(recording.size(), settleFrames);
}

TEST(ControlsEndToEnd, HoldingDMovesTheMassCentreFiveUnitsRightPerFrame) {
    std::vector<FrameRecord> frames;
    ASSERT_NO_FATAL_FAILURE(rideWithKey("d", 60, frames));

    auto step = [&frames](std::size_t k) { return massCentreX(frames[k]) - massCentreX(frames[k - 1]); };
    auto isNudge = [&step](std::size_t k) { return std::fabs(step(k) - 5.0) < 1e-6; };
    std::size_t first = 1;
    while (first < frames.size() && !isNudge(first)) ++first;
    ASSERT_LT(first, frames.size()) << "no frame moved the vehicle 5 to the right";
    EXPECT_GE(first, settleFrames) << "the vehicle moved 5 per frame before d went down";

    // From the first nudge on every frame moves the centre by 5: the nudges
    // while d is held, then the speed they leave behind, since every body's
    // velocity is its last frame's travel and a flat floor only pushes upwards.
    std::size_t last = first;
    while (last + 1 < frames.size() && isNudge(last + 1)) ++last;
    EXPECT_GE(last - first + 1, 20u) << "d was held for 60 frames of 16 ms";
}

// Where the drive marker's green circle is centred, in window pixels.
std::optional<Vec2> greenMarkerCentre(const e2e::Image& image) {
    Vec2 sum(0.0);
    int count = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.g(x, y) == 255 && image.r(x, y) == 0 && image.b(x, y) == 0) {
                sum += Vec2(x, y);
                ++count;
            }
    if (count < 40) return std::nullopt;
    return sum / count;
}

// The window shows a world point at its offset from the centre point plus the
// middle of the window.
Vec2 onScreen(const FrameRecord& frame, int body) {
    return frame.pos[body] - frame.centre + Vec2(512.0, 384.0);
}

TEST(ControlsEndToEnd, SpaceMovesTheDriveMarkerToTheOtherWheel) {
    Ride ride;
    ASSERT_FALSE(ride.window.empty()) << "no KERU window";
    ASSERT_NO_FATAL_FAILURE(ride.settle());
    const std::optional<e2e::Image> before = e2e::screenshot(ride.window);
    ride.hold("space", 6);
    e2e::sleepSeconds(0.5);
    const std::optional<e2e::Image> after = e2e::screenshot(ride.window);
    const std::vector<FrameRecord> frames = ride.finish();
    ASSERT_TRUE(before && after) << "no screenshot of the window";
    ASSERT_GT(frames.size(), 100u);

    // The vehicle has come to rest (it may still slide): seen from its centre
    // it stood still through both screenshots, so the last frame tells where
    // the wheels are in the window.
    const FrameRecord& last = frames.back();
    for (std::size_t k = frames.size() - 60; k < frames.size(); ++k)
        for (int i = 0; i < 3; ++i)
            ASSERT_LT(distance(onScreen(frames[k], i), onScreen(last, i)), 1.0) << "frame " << k;

    const std::optional<Vec2> markerBefore = greenMarkerCentre(*before);
    const std::optional<Vec2> markerAfter = greenMarkerCentre(*after);
    ASSERT_TRUE(markerBefore && markerAfter) << "no green drive marker in the window";
    EXPECT_LT(distance(*markerBefore, onScreen(last, 1)), 3.0) << "wheel 1 drives at first";
    EXPECT_LT(distance(*markerAfter, onScreen(last, 2)), 3.0) << "space hands the drive to wheel 2";
}

TEST(ControlsEndToEnd, ReturnSpreadsTheBodiesFromTheNextFrameOn) {
    std::vector<FrameRecord> frames;
    ASSERT_NO_FATAL_FAILURE(rideWithKey("Return", 6, frames));

    // The spread at the end of a frame pushes every body away from that frame's
    // centre by about its offset from it, so the next frame's record is the
    // first in which a body has jumped away.
    std::size_t spreadFrame = 0;
    for (std::size_t k = 100; k < frames.size() && spreadFrame == 0; ++k)
        for (int i = 0; i < 3; ++i)
            if (distance(frames[k].pos[i], frames[k - 1].centre) >
                distance(frames[k - 1].pos[i], frames[k - 1].centre) + 10.0)
                spreadFrame = k;
    ASSERT_NE(spreadFrame, 0u) << "no frame shows the bodies spreading";
    EXPECT_GT(spreadFrame, settleFrames) << "the bodies spread before return went down";

    const FrameRecord& pressed = frames[spreadFrame - 1];
    const FrameRecord& spread = frames[spreadFrame];
    for (int i = 0; i < 3; ++i) {
        const double before = distance(pressed.pos[i], pressed.centre);
        EXPECT_GT(distance(spread.pos[i], pressed.centre), before + 0.2 * before) << "body " << i;
    }
    // Until then the vehicle stood on the floor with its springs at rest.
    for (std::size_t k = 100; k < spreadFrame - 1; ++k)
        for (int i = 0; i < 3; ++i)
            ASSERT_LT(std::fabs(distance(frames[k].pos[i], frames[k].centre) -
                                distance(frames[k - 1].pos[i], frames[k - 1].centre)),
                      1.0)
                << "frame " << k << " body " << i;
}

}  // namespace
