// The replay's keys in the real game: xdotool presses them in the window of a
// replay whose records are easy to tell apart (record k moves the vehicle k
// pixels right, in rows of 600 records 12 pixels apart), and screenshots say
// which record is on the screen and whether it is drawn exactly.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/replay_readout.h"
#include "recording/ride_log.h"
#include "tests/support/e2e.h"
#include "tests/support/game_memory.h"
#include "tests/support/replay_picture.h"

namespace {

using replaypicture::drawnInProcess;
using replaypicture::expectSamePicture;

constexpr int recordsPerRow = 600;
constexpr int rowStep = 12;

// Far from 0 in every coordinate, so every record's picture is record 0's
// moved by whole pixels.
FrameRecord craftedRecord(int k) {
    const Vec2 body(1700.0 + k % recordsPerRow, 1850.0 + rowStep * (k / recordsPerRow));
    FrameRecord record;
    record.pos[0] = body;
    record.pos[1] = body + Vec2(-50, 80);
    record.pos[2] = body + Vec2(50, 80);
    record.centre = Vec2(2000, 2000);
    return record;
}

std::vector<FrameRecord> craftedRide(int records) {
    std::vector<FrameRecord> ride;
    for (int k = 0; k < records; ++k) ride.push_back(craftedRecord(k));
    return ride;
}

struct Corner {
    int x = -1, y = -1;
};

// The top-left corner of the green drive-wheel marker: it is the only green.
template <typename Pixels>
Corner markerCorner(const Pixels& isGreen) {
    Corner corner;
    for (int y = 0; y < windowHeight; ++y)
        for (int x = 0; x < windowWidth; ++x)
            if (isGreen(x, y)) {
                if (corner.y < 0) corner.y = y;
                if (corner.x < 0 || x < corner.x) corner.x = x;
            }
    return corner;
}

class ReplayKeys : public ::testing::Test {
protected:
    void SetUp() override {
        e2e::ensureDisplay();
        dir.copyAsset("nums.bmp");
        e2e::writeLevel(dir.file("0.lev"), e2e::flatFloor(2301, 1401, 2601));
        const std::vector<replaypicture::Rgb> first = drawnInProcess(dir.file("0.lev"), craftedRecord(0));
        recordZero = markerCorner([&](int x, int y) { return first[y * windowWidth + x] == replaypicture::Rgb{0, 255, 0}; });
    }

    void start(int records) {
        this->records = records;
        e2e::writeRecording(dir.file("ride.rec"), craftedRide(records));
        game = std::make_unique<e2e::Child>(std::vector<std::string>{e2e::program("skorva"), "ride.rec"}, dir.path());
        const std::optional<std::string> found = e2e::waitForWindow(game->pid());
        ASSERT_TRUE(found) << game->stderrText();
        window = *found;
        e2e::sleepSeconds(0.3);
    }

    // keydown, a few frames, keyup: one press.
    void tap(const std::string& keyName) {
        e2e::keyDown(window, keyName);
        e2e::sleepSeconds(0.1);
        e2e::keyUp(window, keyName);
        e2e::sleepSeconds(0.1);
    }

    e2e::Image shot() {
        std::optional<e2e::Image> image = e2e::screenshot(window);
        EXPECT_TRUE(image);
        return image.value_or(e2e::Image{});
    }

    // The record the picture shows, -1 when it shows none of them.
    int recordIn(const e2e::Image& image) const {
        if (image.width != windowWidth || image.height != windowHeight) return -1;
        const Corner c = markerCorner([&](int x, int y) { return image.r(x, y) == 0 && image.g(x, y) == 255 && image.b(x, y) == 0; });
        const int dx = c.x - recordZero.x, dy = c.y - recordZero.y;
        if (c.x < 0 || dx < 0 || dx >= recordsPerRow || dy < 0 || dy % rowStep != 0) return -1;
        return dx + recordsPerRow * (dy / rowStep);
    }

    // Screenshots until the window shows the record (a frame or two may pass
    // before a key shows), then the last one.
    e2e::Image waitForRecord(int record, double seconds = 10) {
        e2e::Image image = shot();
        for (double waited = 0; recordIn(image) != record && waited < seconds; waited += 0.1) {
            e2e::sleepSeconds(0.1);
            image = shot();
        }
        EXPECT_EQ(recordIn(image), record);
        return image;
    }

    void expectShowsExactly(const e2e::Image& image, int record) {
        expectSamePicture(image, drawnInProcess(dir.file("0.lev"), craftedRecord(record)));
    }

    void endWithEscape() {
        tap("Escape");
        const e2e::ExitResult exit = game->wait(20);
        EXPECT_TRUE(exit.exited) << "Esc did not end the replay";
        EXPECT_EQ(exit.status, 0) << game->stderrText();
    }

    e2e::TempDir dir;
    Corner recordZero;
    int records = 0;
    std::unique_ptr<e2e::Child> game;
    std::string window;
};

TEST_F(ReplayKeys, PauseStepsAndSeeksShowTheirRecordsExactly) {
    start(1500);
    tap("space");
    e2e::sleepSeconds(0.3);
    const e2e::Image paused = shot();
    e2e::sleepSeconds(1.0);
    const e2e::Image second = shot();
    const int p = recordIn(paused);
    ASSERT_GE(p, 0) << "the paused picture shows no record";
    ASSERT_LT(p, 800) << "paused too late for the seeks below";
    EXPECT_TRUE(paused.rgb == second.rgb) << "the picture changed while paused";

    tap("Up");
    waitForRecord(p + 600);
    for (int press = 0; press < 3; ++press) tap("period");
    expectShowsExactly(waitForRecord(p + 603), p + 603);
    tap("Left");
    waitForRecord(p + 543);
    tap("End");
    waitForRecord(1499);
    tap("comma");
    expectShowsExactly(waitForRecord(1498), 1498);
    tap("5");
    waitForRecord(750);
    endWithEscape();
}

TEST_F(ReplayKeys, ATouchedReplayStaysOnItsLastFrameUntilEsc) {
    start(1500);
    tap("9");  // 1350 on, playing
    waitForRecord(1499, 30);
    e2e::sleepSeconds(1.5);
    EXPECT_TRUE(game->running()) << "the touched replay ended by itself";
    expectShowsExactly(waitForRecord(1499), 1499);
    tap("space");  // resuming on the last record stays there
    e2e::sleepSeconds(0.5);
    EXPECT_EQ(recordIn(shot()), 1499);
    endWithEscape();
}

TEST_F(ReplayKeys, ReversePlaysRecordsInFallingOrderAndTheReadoutShows) {
    start(1500);
    tap("5");
    tap("r");
    std::vector<int> shown;
    for (int s = 0; s < 4; ++s) {
        e2e::sleepSeconds(0.3);
        shown.push_back(recordIn(shot()));
    }
    for (std::size_t s = 1; s < shown.size(); ++s) {
        EXPECT_GE(shown[s - 1], 0);
        EXPECT_LT(shown[s], shown[s - 1]) << "screenshot " << s;
    }
    EXPECT_LE(shown.front(), 750);

    auto readoutPixels = [&](const e2e::Image& image) {
        int lit = 0;
        for (int y = readoutBoxY0; y < readoutBoxY1; ++y)
            for (int x = readoutBoxX0; x < readoutBoxX1; ++x) lit += image.r(x, y) + image.g(x, y) + image.b(x, y) > 0;
        return lit;
    };
    tap("space");
    e2e::sleepSeconds(0.3);
    const int scene = readoutPixels(shot());
    tap("i");
    e2e::sleepSeconds(0.3);
    EXPECT_GT(readoutPixels(shot()), scene + 200) << "no readout";
    tap("i");
    e2e::sleepSeconds(0.3);
    const e2e::Image hidden = shot();
    expectShowsExactly(hidden, recordIn(hidden));
    endWithEscape();
}

TEST_F(ReplayKeys, HalfSpeedShowsEachRecordTwoFramesAndDoubleSpeedSkipsOne) {
    const e2e::GameFrameCounter counter(e2e::program("skorva"));
    ASSERT_TRUE(counter.found());
    start(1500);
    tap("2");
    // Records and frames over about a second of playing, read from the
    // stopped game so the two belong together.
    auto recordsPerFrame = [&]() {
        const std::optional<std::int32_t> f1 = counter.stopAndCount(*game);
        const int r1 = recordIn(shot());
        game->signal(SIGCONT);
        e2e::sleepSeconds(1.0);
        const std::optional<std::int32_t> f2 = counter.stopAndCount(*game);
        const int r2 = recordIn(shot());
        game->signal(SIGCONT);
        EXPECT_TRUE(f1 && f2 && r1 >= 0 && r2 >= 0);
        const int frames = f2.value_or(0) - f1.value_or(0);
        std::printf("%d records in %d frames\n", r2 - r1, frames);
        EXPECT_GT(frames, 10);
        return std::pair<int, int>{r2 - r1, frames};
    };
    tap("bracketleft");
    const auto [slowRecords, slowFrames] = recordsPerFrame();
    EXPECT_NEAR(slowRecords, slowFrames / 2.0, 2.0);
    tap("bracketright");
    tap("bracketright");
    const auto [fastRecords, fastFrames] = recordsPerFrame();
    EXPECT_NEAR(fastRecords, fastFrames * 2.0, 4.0);
    endWithEscape();
}

// A game may still be recording into the file, or trimbo writing beside it.
TEST_F(ReplayKeys, ARecordingThatGrowsOrShrinksWhileReplayedIsFollowed) {
    start(300);
    tap("End");
    waitForRecord(299);
    // The file changes as a game recording into it or a cut in place would
    // change it, never passing through a shorter size: written anew, it is
    // empty for a moment, and a paused replay that sees that moment stays on
    // record 0.
    {
        std::ofstream grown(dir.file("ride.rec"), std::ios::binary | std::ios::app);
        for (int k = 300; k < 900; ++k) {
            const FrameRecord record = craftedRecord(k);
            grown.write(reinterpret_cast<const char*>(&record), sizeof record);
        }
    }
    tap("End");
    expectShowsExactly(waitForRecord(899), 899);
    ASSERT_EQ(truncate(dir.file("ride.rec").c_str(), 100 * sizeof(FrameRecord)), 0);
    expectShowsExactly(waitForRecord(99), 99);
    tap("Up");  // past the end: the last whole record
    e2e::sleepSeconds(0.3);
    EXPECT_EQ(recordIn(shot()), 99);
    EXPECT_TRUE(game->running());
    endWithEscape();
}

// A ride log beside the recording: level A until frame 700, level B from
// then on, and Space seen at frame 100, so wheel 2 drives from frame 101.
TEST_F(ReplayKeys, WithARideLogEverySeekShowsItsRecordsLevelAndWheel) {
    const std::vector<e2e::FileTriangle> levelA = e2e::flatFloor(2301, 1401, 2601);
    std::vector<e2e::FileTriangle> levelB = e2e::flatFloor(2250, 1500, 2499);
    levelB.push_back({1200, 1300, 1400, 1300, 1300, 1400});
    e2e::writeLevel(dir.file("a.lev"), levelA);
    e2e::writeLevel(dir.file("b.lev"), levelB);
    RideLog log;
    log.levels = {{0, encodeLevelFile(levelA)}, {700, encodeLevelFile(levelB)}};
    log.keyChanges = {{100, key::space, true}, {101, key::space, false}};
    e2e::writeFileBytes(dir.file("ride.rec.ride"), encodeRideLog(log));
    e2e::writeLevel(dir.file("0.lev"), {});  // the folder's level is not the ride's

    start(1500);
    const struct {
        const char* key;
        int record;
        const char* level;
        std::int32_t wheel;
    } seeks[] = {{"space", -1, "", 0},      {"End", 1499, "b.lev", 2}, {"Home", 0, "a.lev", 1},
                 {"5", 750, "b.lev", 2},    {"Left", 690, "a.lev", 2}, {"comma", 689, "a.lev", 2},
                 {"Down", 89, "a.lev", 1}, {"Up", 689, "a.lev", 2},   {"period", 690, "a.lev", 2}};
    for (const auto& seek : seeks) {
        tap(seek.key);
        if (seek.record < 0) continue;
        const std::vector<replaypicture::Rgb> drawn =
            drawnInProcess(dir.file(seek.level), craftedRecord(seek.record), seek.wheel);
        e2e::Image image = shot();
        for (double waited = 0; !replaypicture::samePicture(image, drawn) && waited < 10; waited += 0.1) {
            e2e::sleepSeconds(0.1);
            image = shot();
        }
        SCOPED_TRACE(std::string("after ") + seek.key);
        expectSamePicture(image, drawn);
    }
    endWithEscape();
}

// With the digit strip there, as a player's folder has it.
TEST_F(ReplayKeys, AnUntouchedReplayIsDrawnAsAlwaysAndEndsByItself) {
    start(200);
    const e2e::Image image = shot();
    const int k = recordIn(image);
    ASSERT_GE(k, 0);
    expectShowsExactly(image, k);
    const e2e::ExitResult exit = game->wait(60);
    EXPECT_TRUE(exit.exited) << "the untouched replay did not end by itself";
    EXPECT_EQ(exit.status, 0);
}

}  // namespace
