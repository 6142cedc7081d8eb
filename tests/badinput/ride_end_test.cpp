// How a ride ends and what its recording keeps. Closed, SIGTERM or SIGINT:
// every frame that began is in the recording. Killed outright (SIGKILL): all
// but at most its last second, in whole records.
//
// How many frames ran is read from the stopped game itself: the frame
// counter of its one Game value, found through the symbol table and read
// from /proc/PID/mem. Wall-clock time would only bound it from above.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "game/game.h"
#include "recording/recording.h"
#include "recording/ride_log.h"
#include "tests/badinput/rides.h"
#include "tests/support/e2e.h"

namespace {

std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// Address of the program's Game value relative to where the program is loaded.
std::optional<unsigned long> gameSymbolOffset(const std::string& program) {
    std::istringstream symbols(commandOutput("nm --defined-only '" + program + "'"));
    std::string line;
    while (std::getline(symbols, line)) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name && name == "_ZN12_GLOBAL__N_14gameE")
            return std::stoul(address, nullptr, 16);
    }
    return std::nullopt;
}

// Where the process's program file is mapped from its first byte.
std::optional<unsigned long> loadBase(pid_t pid, const std::string& program) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, path;
        fields >> range >> perms >> offset >> device >> inode >> path;
        if (path == program && std::stoul(offset, nullptr, 16) == 0)
            return std::stoul(range.substr(0, range.find('-')), nullptr, 16);
    }
    return std::nullopt;
}

bool isStopped(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = all.rfind(')');
    return close != std::string::npos && all.size() > close + 2 && all[close + 2] == 'T';
}

std::optional<std::int32_t> framesRun(pid_t pid, unsigned long address) {
    const int mem = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
    if (mem < 0) return std::nullopt;
    std::int32_t frames = 0;
    const ssize_t got = pread(mem, &frames, sizeof frames, static_cast<off_t>(address));
    close(mem);
    if (got != sizeof frames) return std::nullopt;
    return frames;
}

std::string floorLevel() { return encodeLevelFile(e2e::flatFloor(300)); }

// A ride of the real game that can be stopped to count its frames.
class RideEnd : public ::testing::Test {
protected:
    void SetUp() override {
        e2e::ensureDisplay();
        const std::optional<unsigned long> symbol = gameSymbolOffset(program);
        ASSERT_TRUE(symbol) << "the game's state is not in the symbol table of " << program;
        const auto layout = std::make_unique<Game>();
        frameCountAddress = *symbol + static_cast<unsigned long>(reinterpret_cast<const char*>(&layout->sim.frameCount) -
                                                                 reinterpret_cast<const char*>(layout.get()));
        dir = badinput::rideDirectory(floorLevel());
    }

    // Stops the game and returns how many frames it has completed.
    std::int32_t stopAndCountFrames(e2e::Child& game) {
        game.signal(SIGSTOP);
        for (int tries = 0; tries < 200 && !isStopped(game.pid()); ++tries) e2e::sleepSeconds(0.005);
        EXPECT_TRUE(isStopped(game.pid()));
        const std::optional<unsigned long> base = loadBase(game.pid(), program);
        EXPECT_TRUE(base);
        const std::optional<std::int32_t> frames = base ? framesRun(game.pid(), *base + frameCountAddress) : std::nullopt;
        EXPECT_TRUE(frames) << "cannot read the stopped game's memory";
        return frames.value_or(-1);
    }

    void removeRecordings() {
        for (const char* suffix : {".rec", ".rec.ride"})
            for (const std::string& old : dir->filesEndingWith(suffix)) std::remove(dir->file(old).c_str());
    }

    const std::string program = e2e::program("skorva");
    unsigned long frameCountAddress = 0;
    std::unique_ptr<e2e::TempDir> dir;
};

// What the window manager sends when the window's close button is pressed.
bool sendWindowClose(const std::string& window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XCloseDisplay(display);
    return sent != 0;
}

struct Ending {
    const char* name;
    int signal;  // 0: the window is closed
    ::RideEnd logged;  // how the ride log says the ride ended
};

// Test listings show a case by its name rather than its bytes.
void PrintTo(const Ending& c, std::ostream* os) { *os << c.name; }

class RideEnded : public RideEnd, public ::testing::WithParamInterface<Ending> {};

// The end is delivered while the game is stopped, so the frame it is in is
// the last or the one before: the recording holds those frames and all
// before them.
TEST_P(RideEnded, EveryFrameThatBeganIsRecorded) {
    e2e::Child game({program}, dir->path());
    const std::optional<std::string> window = e2e::waitForWindow(game.pid());
    ASSERT_TRUE(window) << game.stdoutText();
    e2e::sleepSeconds(1.2);

    const std::int32_t frames = stopAndCountFrames(game);
    if (GetParam().signal != 0)
        game.signal(GetParam().signal);
    else
        ASSERT_TRUE(sendWindowClose(*window));
    game.signal(SIGCONT);
    const e2e::ExitResult exit = game.wait(10);
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.status, 0) << game.stdoutText() << game.stderrText();

    const std::string bytes = e2e::readFileBytes(badinput::recordingIn(*dir));
    const long records = static_cast<long>(bytes.size() / 64);
    std::printf("ended by %s after %d frames: %ld records\n", GetParam().name, frames, records);
    EXPECT_EQ(bytes.size() % 64, 0u) << "a partial record";
    EXPECT_GE(records, frames + 1L) << "frames were lost";
    EXPECT_LE(records, frames + 2L);

    const RideLogRead log = readRideLogFile(badinput::recordingIn(*dir) + ".ride");
    ASSERT_FALSE(log.problem) << describeRideLogProblem(*log.problem);
    ASSERT_TRUE(log.log.end) << "the ride log does not say how the ride ended";
    EXPECT_EQ(log.log.end->how, GetParam().logged) << describeRideEnd(log.log.end->how);
    EXPECT_EQ(log.log.end->frameCount, records);
}

INSTANTIATE_TEST_SUITE_P(Endings, RideEnded,
                         ::testing::Values(Ending{"SIGTERM", SIGTERM, ::RideEnd::Signal},
                                           Ending{"SIGINT", SIGINT, ::RideEnd::Signal},
                                           Ending{"WindowClose", 0, ::RideEnd::WindowClosed}),
                         [](const ::testing::TestParamInfo<Ending>& info) { return info.param.name; });

TEST_F(RideEnd, SigkillLosesAtMostTheLastSecondAndLeavesWholeRecords) {
    // Kills at several points of the flush cycle.
    for (double rideSeconds : {1.3, 2.1, 2.75}) {
        removeRecordings();
        e2e::Child game({program}, dir->path());
        ASSERT_TRUE(e2e::waitForWindow(game.pid())) << game.stdoutText();
        e2e::sleepSeconds(rideSeconds);
        const std::int32_t frames = stopAndCountFrames(game);
        game.signal(SIGKILL);
        const e2e::ExitResult exit = game.wait(10);
        ASSERT_TRUE(exit.exited);
        EXPECT_EQ(exit.status, 128 + SIGKILL);

        const std::string path = badinput::recordingIn(*dir);
        ASSERT_FALSE(path.empty());
        const std::string bytes = e2e::readFileBytes(path);
        const long records = static_cast<long>(bytes.size() / 64);
        std::printf("killed after %.2f s: %d frames run, %ld records on disk, %ld lost\n", rideSeconds, frames,
                    records, frames - records);
        EXPECT_EQ(bytes.size() % 64, 0u) << "a partial record";
        EXPECT_GT(frames, 60) << "the ride was too short to show anything";
        EXPECT_LE(frames - records, 60) << "more than a second of the ride was lost";
        EXPECT_LE(records, frames + 1L) << "more records than frames";
        // Whole records of the ride: the first one starts at the start pose's
        // centre, and every value is a finite position.
        const std::vector<FrameRecord> ride = e2e::readRecording(path);
        ASSERT_FALSE(ride.empty());
        EXPECT_EQ(ride[0].centre.x, 200.0);
        EXPECT_EQ(ride[0].centre.y, 167.0);
        for (const FrameRecord& record : ride)
            for (const Vec2& p : record.pos) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        // The log was written with the records: readable, with no end, and
        // no entry past them.
        const RideLogRead log = readRideLogFile(path + ".ride");
        ASSERT_TRUE(log.opened);
        EXPECT_FALSE(log.problem) << describeRideLogProblem(*log.problem);
        EXPECT_FALSE(log.log.end);
        EXPECT_EQ(log.log.levels.size(), 1u);
        EXPECT_FALSE(compareWithRecording(log, records)) << "the log ran ahead of its recording";
    }
}

}  // namespace
