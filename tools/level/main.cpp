// skorva-level: builds, checks, dumps, pictures and watches skorva levels.

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "tools/level/check.h"
#include "tools/level/compile.h"
#include "tools/level/level_file.h"
#include "tools/level/render.h"

using namespace leveltool;

namespace {

constexpr int exitOk = 0, exitFailed = 1, exitUsage = 2;

const std::map<std::string, std::string> commandHelp = {
    {"build",
     "skorva-level build SOURCE -o OUT.lev\n"
     "  Compiles SOURCE (.level text or .svg drawing) into the game's level file OUT.lev.\n"
     "  Text format, file units (world units / 1.5), '#' starts a comment:\n"
     "    tri x0 y0 x1 y1 x2 y2        one triangle, vertices in the order written\n"
     "    poly x0 y0 x1 y1 ... xn yn   a simple polygon of at least 3 points, filled\n"
     "  SVG: every closed shape is ground, a subpath inside another is a hole;\n"
     "  user units are world units (pixels, y downwards).\n"
     "  Exit 0 with one summary line, 1 on errors (file:line: what), 2 on usage errors.\n"},
    {"dump",
     "skorva-level dump LEVEL.lev\n"
     "  Writes the level's triangles as tri lines in file order; building that text\n"
     "  gives back the same file byte for byte.\n"},
    {"check",
     "skorva-level check LEVEL.lev\n"
     "  Tells what the game will make of the file. Errors (unreadable, shorter than its\n"
     "  count, more than 5000 triangles) exit 1; warnings (zero-area or repeated\n"
     "  triangles, bytes after the last triangle, the vehicle's start pose inside the\n"
     "  ground, nothing below the start) are listed. Ends with the triangle count and\n"
     "  bounding box in world units.\n"},
    {"render",
     "skorva-level render LEVEL -o OUT.png [--ride RIDE.rec] [--width W]\n"
     "  Draws LEVEL (.lev, .level or .svg) as a PNG W pixels wide (default 1600): edges\n"
     "  in red on black, the vehicle's start pose; with --ride, the body point's path\n"
     "  of that recording in yellow, with a white mark every 30 frames.\n"},
    {"watch",
     "skorva-level watch SOURCE -o OUT.lev\n"
     "  Builds SOURCE, then rebuilds it whenever it changes, replacing OUT.lev in one\n"
     "  step so that the game never reads a half-written level. One line per rebuild;\n"
     "  on errors the last good OUT.lev stays. Runs until interrupted.\n"},
};

const char* const commandOrder[] = {"build", "dump", "check", "render", "watch"};

void printToolHelp(std::ostream& out) {
    out << "skorva-level: the level makers' tool for skorva.\n\n";
    for (const char* name : commandOrder) out << commandHelp.at(name) << "\n";
    out << "skorva-level COMMAND --help shows the help of one command.\n";
}

int usageError(const std::string& command, const std::string& message) {
    std::cerr << "skorva-level: " << message << "\n";
    if (commandHelp.count(command))
        std::cerr << "usage: " << commandHelp.at(command);
    else
        std::cerr << "Try 'skorva-level --help'.\n";
    return exitUsage;
}

struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;  // "-o", "--ride", "--width"
    std::string error;
};

Arguments parseArguments(const std::vector<std::string>& args, const std::vector<std::string>& allowed) {
    Arguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.size() > 1 && a[0] == '-') {
            bool known = false;
            for (const std::string& o : allowed) known = known || o == a;
            if (!known) {
                parsed.error = "unknown option " + a;
                return parsed;
            }
            if (i + 1 >= args.size()) {
                parsed.error = "option " + a + " needs a value";
                return parsed;
            }
            parsed.options[a] = args[++i];
        } else {
            parsed.positional.push_back(a);
        }
    }
    return parsed;
}

void printErrors(const std::vector<SourceError>& errors) {
    for (const SourceError& e : errors) std::cerr << formatError(e) << "\n";
}

std::string triangleCount(std::size_t n) { return std::to_string(n) + (n == 1 ? " triangle" : " triangles"); }

volatile std::sig_atomic_t stopWatching = 0;
// While a source is compiled nothing has been written yet, so a stop request
// then ends the program at once instead of after the build.
volatile std::sig_atomic_t stopAtOnce = 0;
void onStopSignal(int) {
    if (stopAtOnce) _exit(exitOk);
    stopWatching = 1;
}

// Compiles source and writes out; returns the message line and whether it worked.
bool buildOnce(const std::string& source, const std::string& out, std::string& line) {
    const SourceKind kind = sourceKindOf(source);
    if (kind != SourceKind::Text && kind != SourceKind::Svg) {
        printErrors({{source, "unknown kind of source (expected .level or .svg)"}});
        line = out + " unchanged";
        return false;
    }
    stopAtOnce = 1;
    if (stopWatching) _exit(exitOk);
    const CompiledLevel level = compileSourceFile(source);
    stopAtOnce = 0;
    if (!level.errors.empty()) {
        printErrors(level.errors);
        line = out + " unchanged: " + std::to_string(level.errors.size()) + (level.errors.size() == 1 ? " error" : " errors") +
               " in " + source;
        return false;
    }
    const std::string failure = replaceFileAtomically(out, encodeLevel(level.triangles));
    if (!failure.empty()) {
        std::cerr << failure << "\n";
        line = out + " unchanged";
        return false;
    }
    line = out + ": " + triangleCount(level.triangles.size()) + " written";
    return true;
}

int runBuild(const Arguments& a) {
    if (a.positional.size() != 1 || !a.options.count("-o")) return usageError("build", "build needs SOURCE and -o OUT.lev");
    std::string line;
    const bool ok = buildOnce(a.positional[0], a.options.at("-o"), line);
    (ok ? std::cout : std::cerr) << line << std::endl;
    return ok ? exitOk : exitFailed;
}

bool readLevel(const std::string& path, LevelBytes& level) {
    std::string bytes;
    if (!readWholeFile(path, bytes)) return false;
    level = decodeLevel(bytes);
    return true;
}

int runDump(const Arguments& a) {
    if (a.positional.size() != 1 || !a.options.empty()) return usageError("dump", "dump needs one LEVEL.lev");
    LevelBytes level;
    const std::string& path = a.positional[0];
    if (!readLevel(path, level)) {
        std::cerr << path << ": cannot be read\n";
        return exitFailed;
    }
    if (!level.hasCount || level.triangles.size() < static_cast<std::size_t>(std::max(level.announced, 0))) {
        std::cerr << path << ": shorter than its triangle count; run check for details\n";
        return exitFailed;
    }
    for (const FileTriangle& t : level.triangles) {
        std::cout << "tri";
        for (std::int32_t v : t) std::cout << ' ' << v;
        std::cout << '\n';
    }
    if (level.extraBytes > 0) std::cerr << path << ": " << level.extraBytes << " bytes after the last triangle left out\n";
    if (level.triangles.size() > static_cast<std::size_t>(triangleCapacity))
        std::cerr << path << ": more than " << triangleCapacity << " triangles; build refuses such a level\n";
    return exitOk;
}

int runCheck(const Arguments& a) {
    if (a.positional.size() != 1 || !a.options.empty()) return usageError("check", "check needs one LEVEL.lev");
    LevelBytes level;
    const std::string& path = a.positional[0];
    if (!readLevel(path, level)) level.opened = false;
    const CheckReport report = checkLevel(level);
    for (const std::string& e : report.errors) std::cout << path << ": error: " << e << "\n";
    for (const std::string& w : report.warnings) std::cout << path << ": warning: " << w << "\n";
    if (!report.summary.empty()) std::cout << path << ": " << report.summary << "\n";
    return report.errors.empty() ? exitOk : exitFailed;
}

int runRender(const Arguments& a) {
    if (a.positional.size() != 1 || !a.options.count("-o"))
        return usageError("render", "render needs LEVEL and -o OUT.png");
    int width = defaultPictureWidth;
    if (a.options.count("--width")) {
        char* end = nullptr;
        const long w = std::strtol(a.options.at("--width").c_str(), &end, 10);
        if (*end != '\0' || w < 64 || w > 16384) return usageError("render", "--width must be a whole number from 64 to 16384");
        width = static_cast<int>(w);
    }
    const CompiledLevel level = compileSourceFile(a.positional[0]);
    if (!level.errors.empty()) {
        printErrors(level.errors);
        return exitFailed;
    }
    std::vector<Point> ride;
    if (a.options.count("--ride") && !readRidePath(a.options.at("--ride"), ride)) {
        std::cerr << a.options.at("--ride") << ": cannot be read\n";
        return exitFailed;
    }
    const Picture picture = renderLevel(level.triangles, ride, width);
    const std::string failure = writePng(a.options.at("-o"), picture);
    if (!failure.empty()) {
        std::cerr << failure << "\n";
        return exitFailed;
    }
    std::cout << a.options.at("-o") << ": " << picture.width << " x " << picture.height << " pixels, "
              << triangleCount(level.triangles.size()) << std::endl;
    return exitOk;
}

std::string clockText() {
    const std::time_t now = std::time(nullptr);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", std::localtime(&now));
    return text;
}

void reportRebuild(const std::string& source, const std::string& out) {
    std::string line;
    const bool ok = buildOnce(source, out, line);
    (ok ? std::cout : std::cerr) << clockText() << " " << line << std::endl;
}

// True when the events read from fd name the watched file.
bool eventsNameFile(int fd, const std::string& fileName) {
    alignas(inotify_event) char buffer[16 * 1024];
    bool named = false;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    for (ssize_t offset = 0; offset < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        if (event->len > 0 && fileName == event->name) named = true;
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    return named;
}

int runWatch(const Arguments& a) {
    if (a.positional.size() != 1 || !a.options.count("-o")) return usageError("watch", "watch needs SOURCE and -o OUT.lev");
    const std::string source = a.positional[0], out = a.options.at("-o");
    const auto slash = source.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : source.substr(0, slash == 0 ? 1 : slash);
    const std::string fileName = slash == std::string::npos ? source : source.substr(slash + 1);

    // Editors often save by writing a new file and renaming it over the old
    // one, so the directory is watched rather than the file.
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0 || inotify_add_watch(fd, directory.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        std::cerr << "skorva-level: cannot watch " << directory << "\n";
        return exitFailed;
    }
    struct sigaction stop {};
    stop.sa_handler = onStopSignal;
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);

    reportRebuild(source, out);
    pollfd watched{fd, POLLIN, 0};
    while (!stopWatching) {
        if (poll(&watched, 1, -1) <= 0) continue;
        bool changed = eventsNameFile(fd, fileName);
        // A save may come as several events; let them settle into one rebuild.
        while (!stopWatching && poll(&watched, 1, 50) > 0) changed = eventsNameFile(fd, fileName) || changed;
        if (changed && !stopWatching) reportRebuild(source, out);
    }
    close(fd);
    return exitOk;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usageError("", "no command given");
    const std::string command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        printToolHelp(std::cout);
        return exitOk;
    }
    if (!commandHelp.count(command)) return usageError("", "unknown command '" + command + "'");
    std::vector<std::string> rest(args.begin() + 1, args.end());
    for (const std::string& a : rest)
        if (a == "--help" || a == "-h") {
            std::cout << "usage: " << commandHelp.at(command);
            return exitOk;
        }
    const std::vector<std::string> allowed =
        command == "render" ? std::vector<std::string>{"-o", "--ride", "--width"}
        : (command == "build" || command == "watch") ? std::vector<std::string>{"-o"}
                                                     : std::vector<std::string>{};
    const Arguments parsed = parseArguments(rest, allowed);
    if (!parsed.error.empty()) return usageError(command, parsed.error);
    if (command == "build") return runBuild(parsed);
    if (command == "dump") return runDump(parsed);
    if (command == "check") return runCheck(parsed);
    if (command == "render") return runRender(parsed);
    return runWatch(parsed);
}
