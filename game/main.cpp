// skorva: with no argument, ride and record; with the path of a recording,
// replay it (hold f to fast-forward).

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "display/window.h"
#include "platform/regular_file.h"
#include "game/window_loop.h"
#include "game/best_times.h"
#include "game/course_pack.h"
#include "game/frame.h"
#include "game/game.h"
#include "game/shipped_files.h"
#include "game/session.h"
#include "recording/recording.h"
#include "recording/ride_log.h"

#ifndef SKORVA_VERSION
#define SKORVA_VERSION "unknown"
#endif

namespace {

// Static storage: the level store and the vehicle live for the whole run.
Game game;

constexpr const char* usageText =
    "usage: skorva                 ride on 0.lev and record the ride\n"
    "       skorva --level FILE    ride on FILE instead (re-read every 1000 frames)\n"
    "       skorva --course N      ride course N of the shipped pack\n"
    "       skorva --courses       list the pack with your best time on each course\n"
    "       skorva --ghost RIDE    race the ride RIDE (a recording of the same course)\n"
    "       skorva RECORDING       replay a recording (hold f to fast-forward)\n"
    "       skorva RECORDING --ghost OTHER   replay it beside the ride OTHER\n"
    "       skorva --help | --version\n";

constexpr const char* helpText =
    "\n"
    "Reads 0.lev and nums.bmp from the working directory (where either is missing,\n"
    "the shipped one of the data folder below) and writes each ride to\n"
    "mMM-DD-YY-hh-mm-ss.rec there. Keys: Up drives, Down brakes, Left/Right rotate,\n"
    "q/e boost, Return spreads, Left Shift turns gravity off, a/d/w/s nudge, Space\n"
    "switches the drive wheel. Esc or closing the window ends the ride; Backspace\n"
    "ends it and starts a new ride with a new recording. A recording whose name\n"
    "starts with '-' is given as ./-name.\n"
    "\n"
    "A ghost is another ride's vehicle, drawn dim beside yours at the same frame\n"
    "from its recording; its ride log's first level must be the course in use.\n"
    "--no-ghost rides without one. Backspace starts the ghost again with the ride.\n"
    "\n"
    "Replay keys: Space pause, . , one record forward / back, Right / Left 60,\n"
    "Up / Down 600 records, Home / End, 0-9 jump to 0-90 %, ] [ speed x2 / x0.5,\n"
    "Backspace normal speed, r backwards, i readout, f (held) four times as fast.\n"
    "\n"
    "Installed, the menu entry starts it through skorva-play, which runs it in\n"
    "$XDG_DATA_HOME/skorva (by default ~/.local/share/skorva): the shipped course\n"
    "and digit strip are copied there on the first start, and the rides collect there.\n";

struct Options {
    enum class Action { Play, Help, Version, BadUsage, ListCourses } action = Action::Play;
    const char* replayPath = nullptr;  // replay mode when set
    const char* levelPath = nullptr;   // --level FILE
    const char* ghostPath = nullptr;   // --ghost RIDE
    int course = 0;                    // --course N: 1 and up
    bool noGhost = false;              // --no-ghost
    std::string problem;               // what was wrong, for BadUsage
    std::vector<std::string> ignored;  // arguments after the recording
};

Options badUsage(std::string problem) {
    Options options;
    options.action = Options::Action::BadUsage;
    options.problem = std::move(problem);
    return options;
}

// Options in any order; the first other argument is a recording to replay,
// and further ones are ignored, as they always were.
Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            options.action = Options::Action::Help;
            return options;
        } else if (arg == "--version") {
            options.action = Options::Action::Version;
            return options;
        } else if (arg == "--level") {
            if (!hasValue) return badUsage("--level needs a level file");
            options.levelPath = argv[++i];
        } else if (arg == "--courses") {
            options.action = Options::Action::ListCourses;
            return options;
        } else if (arg == "--course") {
            if (!hasValue) return badUsage("--course needs the number of a course");
            const std::string number = argv[++i];
            if (number.empty() || number.size() > 4 || number.find_first_not_of("0123456789") != std::string::npos ||
                std::stoi(number) < 1)
                return badUsage("--course needs the number of a course (1, 2, ...), not '" + number + "'");
            options.course = std::stoi(number);
        } else if (arg == "--ghost") {
            if (!hasValue) return badUsage("--ghost needs a recording to race");
            options.ghostPath = argv[++i];
        } else if (arg == "--no-ghost") {
            options.noGhost = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return badUsage("unknown option " + arg);
        } else if (options.levelPath) {
            return badUsage("--level takes one level file");
        } else if (!options.replayPath) {
            options.replayPath = argv[i];
        } else {
            // Further arguments are ignored, as they always were, but not silently.
            options.ignored.push_back(argv[i]);
        }
    }
    if (options.course && (options.levelPath || options.replayPath))
        return badUsage("--course is for riding a course of the pack, without --level or a recording");
    if (options.levelPath && options.replayPath)
        return badUsage("--level is for riding: a replay draws the levels of its ride log");
    if (options.ghostPath && options.noGhost) return badUsage("--ghost and --no-ghost do not go together");
    return options;
}

std::string workingDirectory() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

// Only a game run from the source tree has `make play` to offer.
void tellWhereTheGameLooked(const std::string& baseDir, const std::string& name, const ShippedFiles& shipped) {
    std::cerr << "skorva: looked for " << name << " in " << workingDirectory() << (baseDir.empty() ? "" : "/" + baseDir)
              << (shipped.dataDir.empty() ? "" : " and in " + shipped.dataDir)
              << (shipped.fromBuildTree ? "; `make play` runs the game in play/ with the shipped course" : "")
              << ".\n";
}

bool isDirectory(const char* path) {
    struct stat info {};
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// "a FIFO", "a device", ... for a path that is there but is no regular
// file; nullptr otherwise.
const char* otherKindOfFile(const char* path) {
    struct stat info {};
    if (stat(path, &info) != 0 || S_ISREG(info.st_mode)) return nullptr;
    return platform::fileKindName(info.st_mode);
}

// Any file replays, as records; one that cannot be a recording is replayed
// all the same, after a warning.
void warnWhenNoRecording(const char* path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return;
    const std::streamoff size = in.tellg();
    std::string why;
    char bytes[frameRecordBytes];
    FrameRecord first;
    if (size % static_cast<std::streamoff>(frameRecordBytes) != 0) {
        why = "its size is not a whole number of 64-byte records";
    } else if (size > 0 && in.seekg(0) && in.read(bytes, sizeof bytes)) {
        decodeFrameRecord(bytes, sizeof bytes, first);
        if (!isVehiclePose(first)) why = "its first record is no vehicle pose";
    }
    if (!why.empty())
        std::cerr << "skorva: \"" << path << "\" does not look like a recording (" << why
                  << "); replaying it anyway.\n";
}

void tellIgnoredArguments(const std::vector<std::string>& ignored) {
    if (ignored.empty()) return;
    std::cerr << "skorva: only one recording is replayed; ignoring";
    for (const std::string& argument : ignored) std::cerr << " \"" << argument << "\"";
    std::cerr << ".\n";
}

bool openReplay(Game& g, const char* path) {
    if (isDirectory(path)) {
        std::cerr << "skorva: \"" << path << "\" is a directory, not a recording.\n";
        return false;
    }
    if (!openPlayer(g.player, path)) {
        std::cerr << "skorva: cannot open recording \"" << path << "\" (" << std::strerror(errno) << ").\n";
        return false;
    }
    warnWhenNoRecording(path);
    return true;
}

// The first load; false when a level named with --level cannot be used.
// Without --level and without 0.lev here, the shipped course is ridden (the
// reloads still look for 0.lev here, so one made meanwhile shows up).
bool loadFirstLevel(Game& g, const std::string& baseDir, const char* levelPath, const ShippedFiles& shipped,
                    std::vector<std::string>& taken) {
    const std::string path = levelPath ? std::string(levelPath) : fileToRead(baseDir + "0.lev", "0.lev", shipped, taken);
    if (const char* kind = levelPath ? otherKindOfFile(levelPath) : nullptr) {
        std::cerr << "skorva: \"" << path << "\" is " << kind << ", not a level.\n";
        return false;
    }
    const LevelLoadResult result = loadLevel(g.level, path);
    const std::string message = describeLevelLoad(result, path);
    if (levelPath && result.status == LevelLoadStatus::Unopened) {
        std::cerr << "skorva: cannot open level \"" << path << "\" (" << std::strerror(errno) << ").\n";
        return false;
    }
    if (!message.empty()) std::cerr << "skorva: " << message << "\n";
    const std::string goalMessage = describeGoalLoad(result, path);
    if (!goalMessage.empty()) std::cerr << "skorva: " << goalMessage << "\n";
    if (!levelPath && result.status == LevelLoadStatus::Unopened) tellWhereTheGameLooked(baseDir, "0.lev", shipped);
    return true;
}

// The ghost asked for, or, for a ride on a course with a best, the best.
void chooseGhost(Game& g, const char* path) {
    if (path) {
        raceGhost(g, path);
        return;
    }
    if (const std::optional<std::int32_t> frames = raceBestRide(g))
        std::cout << "racing your best on this course, " << timeText(*frames) << " (--no-ghost rides alone)"
                  << std::endl;
}

void reportNoWindow(bool driverChosenByUser) {
    if (driverChosenByUser) {
        std::cerr << "skorva: cannot open the game window with SDL_VIDEODRIVER=" << std::getenv("SDL_VIDEODRIVER")
                  << ": " << SDL_GetError() << "\n";
        return;
    }
    const char* display = std::getenv("DISPLAY");
    std::cerr << "skorva: no display to open the game window on ("
              << (display && *display ? "DISPLAY=" + std::string(display) + " cannot be reached"
                                      : std::string("DISPLAY is not set"))
              << "); run it in a desktop session, or under a virtual X server with xvfb-run"
              << " (on a Linux console, SDL_VIDEODRIVER=fbcon).\n";
}

}  // namespace

int main(int argc, char** argv) {
    // SDL 1.2 on Linux has no main wrapper to do this for us.
    std::atexit(SDL_Quit);

    const Options options = parseOptions(argc, argv);
    switch (options.action) {
        case Options::Action::Help: {
            const ShippedFiles shipped = findShippedFiles();
            std::cout << usageText << helpText << "\nData folder (the shipped course and digit strip): "
                      << (shipped.dataDir.empty() ? "none found" : shipped.dataDir) << "\n";
            return 0;
        }
        case Options::Action::Version:
            std::cout << "skorva " << SKORVA_VERSION << "\n";
            return 0;
        case Options::Action::BadUsage:
            std::cerr << "skorva: " << options.problem << "\n" << usageText;
            return 2;
        case Options::Action::ListCourses: {
            const std::string folder = courseFolder(findShippedFiles());
            const std::vector<std::string> lines = describeCourses(folder);
            if (lines.empty()) {
                std::cerr << "skorva: no course pack found" << (folder.empty() ? "" : " in " + folder) << "\n";
                return 1;
            }
            for (const std::string& line : lines) std::cout << line << "\n";
            std::cout << "Ride one with: skorva --course N\n";
            return 0;
        }
        case Options::Action::Play:
            break;
    }
    std::string coursePath;
    if (options.course) {
        const std::string folder = courseFolder(findShippedFiles());
        const std::vector<std::string> courses = coursePaths(folder);
        if (static_cast<std::size_t>(options.course) > courses.size()) {
            std::cerr << "skorva: there is no course " << options.course
                      << (courses.empty() ? std::string(": no course pack found")
                                          : " (the pack has courses 1 to " + std::to_string(courses.size()) + ")")
                      << "\n";
            return 1;
        }
        coursePath = courses[static_cast<std::size_t>(options.course) - 1];
    }
    const char* levelPath = options.course ? coursePath.c_str() : options.levelPath;

    game.recordMode = options.replayPath == nullptr;
    if (levelPath) game.liveLevelPath = levelPath;
    const std::string baseDir = baseDirOf(argv[0] ? argv[0] : "");

    if (!game.recordMode && !openReplay(game, options.replayPath)) return 1;
    if (!game.recordMode) tellIgnoredArguments(options.ignored);
    const bool levelFromLog = !game.recordMode && useRideLog(game, options.replayPath);

    const ShippedFiles shipped = findShippedFiles();
    std::vector<std::string> taken;  // files of the data folder used in place of missing ones
    try {
        if (!levelFromLog && !loadFirstLevel(game, baseDir, levelPath, shipped, taken)) return 1;
    } catch (...) {
        // The level reader reports nothing by exception, but building the
        // path or reading the count can still throw (std::bad_alloc). Had it
        // left main, std::terminate would end the game with an abort, a core
        // dump and no word; instead the game ends here, before any window
        // opens, with the short "IOER" on the console and status 0.
        std::cout << "IOER" << std::flush;
        return 0;
    }

    if (!options.noGhost) chooseGhost(game, options.ghostPath);

    // A replay needs the strip only for its readout, which has digits of its
    // own without one: only a ride says where it came from, or that it is missing.
    std::vector<std::string> stripTaken;
    const std::string digitStrip = fileToRead(baseDir + "nums.bmp", "nums.bmp", shipped, stripTaken);
    if (game.recordMode) taken.insert(taken.end(), stripTaken.begin(), stripTaken.end());
    const std::string takenLine = describeTakenFiles(taken, workingDirectory(), shipped);
    if (!takenLine.empty()) std::cerr << takenLine << "\n";
    if (game.recordMode && access(digitStrip.c_str(), F_OK) != 0) tellWhereTheGameLooked(baseDir, "nums.bmp", shipped);

    const bool driverChosenByUser = videoDriverChosenByUser();  // the Window picks one otherwise
    Window window(game.recordMode, digitStrip);
    if (!window.isOpen()) {
        reportNoWindow(driverChosenByUser);
        closeRecordingStream(game);
        return 1;
    }
    // Created only once the window is open, so a game that cannot start
    // leaves no empty recording behind (a missing digit image still does).
    if (game.recordMode) openRecording(game, baseDir, SKORVA_VERSION);

    startRideState(game.sim);
    if (!window.digitStripMissing) runWindowLoop(window, game, baseDir, SKORVA_VERSION);

    closeRecordingStream(game);  // after a loop, already closed
    return 0;
}
