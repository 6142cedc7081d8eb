// skorva in a web page: the desktop game's frames, driven by the browser's
// animation frames. On load it rides the shipped course and records, as the
// desktop game started without arguments does; with an argument (a share
// link, index.html?replay=URL) it replays that recording. Esc ends the ride,
// Backspace ends it and starts a new one; the page can also hand it a
// recording to replay, a level for the ride in progress or a course of the
// pack to ride. A ride on a course with a best races that best, as on the
// desktop, unless the page says not to.

#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/course_pack.h"
#include "game/course_timing.h"
#include "game/frame.h"
#include "game/game.h"
#include "game/session.h"
#include "web/browser_window.h"

#ifndef SKORVA_VERSION
#define SKORVA_VERSION "unknown"
#endif

namespace {

// The game's folder, the working directory, is kept in the browser's storage
// by the page: the rides are written there, named as on the desktop, and the
// level is read from its 0.lev. The shipped course and digit strip are packed
// with the site in their own folder; the course is put in the game's folder
// on every load, so a level chosen on the page lasts until the page is
// reloaded.
constexpr const char* gameFolder = "/game";
constexpr const char* shippedCourse = "/shipped/0.lev";
constexpr const char* shippedDigitStrip = "/shipped/nums.bmp";
constexpr const char* shippedCourses = "/shipped/courses";

// 16 ms a frame, 62.5 frames a second, whatever the display's refresh rate.
// After a pause longer than a few frames (a hidden tab gets no animation
// frames) the rhythm starts again instead of racing to catch up.
constexpr double framePeriodMs = 16.0;
constexpr int maxFramesPerCallback = 4;

enum class Mode { Riding = 0, Replaying = 1, Over = 2 };

struct Session {
    std::unique_ptr<Game> game;
    std::unique_ptr<BrowserWindow> window;
    LoopKeys keys;
    Mode mode = Mode::Over;
    std::string ghostPath;  // raced by every ride once the page has chosen one
    std::string coursePath;  // the course of the pack chosen on the page; "" rides the game's 0.lev
    bool raceBest = true;    // a ride on a course with a best races it, unless the page says not to
    double nextFrameAt = 0.0;
};

Session session;

// The page lists a ride once it is closed, and keeps the ride folder in the
// browser's storage.
EM_JS(void, tellPageRideClosed, (const char* path), {
    if (Module.onRideClosed) Module.onRideClosed(UTF8ToString(path));
});
EM_JS(void, tellPageRideStarted, (const char* path), {
    if (Module.onRideStarted) Module.onRideStarted(UTF8ToString(path));
});
EM_JS(void, tellPageModeChanged, (int mode), {
    if (Module.onModeChanged) Module.onModeChanged(mode);
});

void setMode(Mode mode) {
    session.mode = mode;
    tellPageModeChanged(static_cast<int>(mode));
}

// Closes whatever runs: a ride is complete in its recording and listed.
void endGame(RideEnd how) {
    if (!session.game) return;
    Game& g = *session.game;
    const bool wasRecording = g.recordMode && g.recorder.file;
    const std::string path = g.recorder.path;
    closeRecordingStream(g, how);
    if (wasRecording) tellPageRideClosed(path.c_str());
    setMode(Mode::Over);
}

void loadLiveLevel(Game& g) {
    const LevelLoadResult result = loadLevel(g.level, g.liveLevelPath);
    for (const std::string& message :
         {describeLevelLoad(result, g.liveLevelPath), describeGoalLoad(result, g.liveLevelPath)})
        if (!message.empty()) std::cerr << message << "\n";
}

void startFrames() {
    session.window->clear();
    session.keys = LoopKeys{session.window->keys(), session.window->keys()};
    session.nextFrameAt = emscripten_get_now();
}

// The ghost the page chose, or, on a course with a best, the best.
void chooseGhost(Game& g) {
    if (!session.ghostPath.empty()) {
        raceGhost(g, session.ghostPath.c_str());
        return;
    }
    if (!session.raceBest) return;
    if (const std::optional<std::int32_t> frames = raceBestRide(g))
        std::cout << "racing your best on this course, " << timeText(*frames) << std::endl;
}

void startRide() {
    session.game = std::make_unique<Game>();
    Game& g = *session.game;
    g.recordMode = true;
    if (!session.coursePath.empty()) g.liveLevelPath = session.coursePath;
    resetRide(g);
    loadLiveLevel(g);
    chooseGhost(g);
    openRecording(g, "", SKORVA_VERSION);
    if (g.recorder.file) tellPageRideStarted(g.recorder.path.c_str());
    startFrames();
    setMode(Mode::Riding);
}

bool startReplay(const char* path) {
    session.game = std::make_unique<Game>();
    Game& g = *session.game;
    g.recordMode = false;
    g.sim.gravity = gravityOn;
    if (!openPlayer(g.player, path)) {
        std::cerr << "skorva: cannot open recording \"" << path << "\".\n";
        setMode(Mode::Over);
        return false;
    }
    if (!useRideLog(g, path)) loadLiveLevel(g);
    initSimState(g.sim);
    startFrames();
    setMode(Mode::Replaying);
    return true;
}

// One frame of the window loop, as the desktop's: the frame, then the keys
// and presenting. Backspace in a ride closes it and starts a new one; a quit
// in the same frame wins.
void runLoopFrame() {
    Game& g = *session.game;
    BrowserWindow& window = *session.window;
    const FrameEnd end = runFrame(g, window.canvas, session.keys.frame);
    tellTiming(g, end.timing);
    const WindowEvents events = window.takeEvents(keysForWindow(g, session.keys, end));
    window.present();
    if (events.quit || end.rideOver) {
        endGame(rideEndOf(events.quitCause));
        return;
    }
    takeWindowKeys(g, session.keys, events);
    if (events.newRide && g.recordMode) {
        endGame(RideEnd::Restart);
        startRide();
    }
}

// The browser's animation frame: as many 16 ms frames as are due.
void onAnimationFrame() {
    if (session.mode == Mode::Over) {
        // The canvas keeps the last frame; Backspace starts a new ride.
        const WindowEvents events = session.window->takeEvents(Keys{});
        if (events.newRide) startRide();
        return;
    }
    const double now = emscripten_get_now();
    for (int n = 0; n < maxFramesPerCallback && now >= session.nextFrameAt && session.mode != Mode::Over; ++n) {
        runLoopFrame();
        session.nextFrameAt += framePeriodMs;
    }
    if (now - session.nextFrameAt > maxFramesPerCallback * framePeriodMs) session.nextFrameAt = now;
}

bool copyFile(const char* from, const char* to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    return in && out;
}

}  // namespace

// Called by the page.
extern "C" {

// Ends what runs and replays the recording at path (its ride log beside it).
EMSCRIPTEN_KEEPALIVE int skorva_replay(const char* path) {
    endGame(RideEnd::WindowClosed);
    return startReplay(path) ? 1 : 0;
}

// A level was written to 0.lev: the ride in progress takes it at its next
// reload; when none is in progress, a new ride starts on it. A course chosen
// before gives way to it.
EMSCRIPTEN_KEEPALIVE void skorva_level_chosen() {
    session.coursePath.clear();
    if (session.mode == Mode::Riding) {
        session.game->liveLevelPath = "0.lev";
    } else {
        endGame(RideEnd::WindowClosed);
        startRide();
    }
}

// Ends what runs and starts a ride racing the ride at path (its ride log
// beside it) as a ghost; the rides after it race it too.
EMSCRIPTEN_KEEPALIVE void skorva_ghost(const char* path) {
    session.ghostPath = path;
    endGame(RideEnd::WindowClosed);
    startRide();
}

// The course pack as `skorva --courses` lists it, one line a course, with
// the player's best on each.
EMSCRIPTEN_KEEPALIVE const char* skorva_courses() {
    static std::string text;
    text.clear();
    for (const std::string& line : describeCourses(shippedCourses)) text += line + "\n";
    return text.c_str();
}

// Ends what runs and starts a new ride on course n of the pack, as Backspace
// starts one; 0 when the pack has no course n.
EMSCRIPTEN_KEEPALIVE int skorva_course(int n) {
    const std::vector<std::string> courses = coursePaths(shippedCourses);
    if (n < 1 || static_cast<std::size_t>(n) > courses.size()) return 0;
    session.coursePath = courses[static_cast<std::size_t>(n) - 1];
    endGame(RideEnd::Restart);
    startRide();
    return 1;
}

// Whether rides race the best on their course; a ride in progress starts
// again with the choice.
EMSCRIPTEN_KEEPALIVE void skorva_race_best(int on) {
    session.raceBest = on != 0;
    if (session.mode == Mode::Riding) {
        endGame(RideEnd::Restart);
        startRide();
    }
}

EMSCRIPTEN_KEEPALIVE int skorva_frame_count() { return session.game ? session.game->sim.frameCount : 0; }
EMSCRIPTEN_KEEPALIVE int skorva_mode() { return static_cast<int>(session.mode); }

}  // extern "C"

int main(int argc, char** argv) {
    // The best time of each course is kept in the game's folder as well, so
    // the browser's storage keeps it with the rides.
    setenv("XDG_DATA_HOME", "/game/.data", 1);
    mkdir(gameFolder, 0755);  // mounted by the page, which keeps it; a plain folder otherwise
    if (chdir(gameFolder) != 0 || !copyFile(shippedCourse, "0.lev"))
        std::cerr << "skorva: cannot put the shipped course in " << gameFolder << ".\n";
    session.window = std::make_unique<BrowserWindow>(shippedDigitStrip);
    if (!session.window->canvas.digits.loaded())
        std::cerr << "skorva: the digit strip nums.bmp is missing; the numbers are not drawn.\n";
    if (argc < 2 || !startReplay(argv[1])) startRide();
    // The browser calls back once per animation frame; main returns and the
    // game lives on in those calls.
    emscripten_set_main_loop(onAnimationFrame, 0, 0);
    return 0;
}
