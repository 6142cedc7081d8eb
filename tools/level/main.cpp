// skorva-level: builds, checks, dumps, pictures and watches skorva levels.

#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "tools/console/files.h"
#include "tools/level/check.h"
#include "tools/level/compile.h"
#include "tools/level/goal_source.h"
#include "tools/level/level_file.h"
#include "tools/level/render.h"
#include "tools/level/ride_log_file.h"

using namespace leveltool;

namespace {

// The statuses the help promises to scripts: 1 for work that failed, 2 for a command line that was
// not understood.
constexpr int exitOk = 0, exitFailed = 1, exitUsage = 2;

// Also the list of known commands: runCommandLine accepts a word when it is a key here, and
// usageError prints the matching entry. The limits quoted in the texts, such as 5000 triangles or
// 1600 pixels, are plain words, so they have to be changed by hand together with the constants the
// code uses.
const std::map<std::string, std::string> commandHelp = {
    {"build",
     "skorva-level build SOURCE -o OUT.lev [--simplify TOLERANCE]\n"
     "  Compiles SOURCE (a text source or an SVG drawing, told by its content) into the\n"
     "  game's level file OUT.lev, which must be another file than SOURCE.\n"
     "  Text format, file units (world units / 1.5), '#' starts a comment:\n"
     "    tri x0 y0 x1 y1 x2 y2        one triangle, vertices in the order written\n"
     "    poly x0 y0 x1 y1 ... xn yn   a simple polygon of at least 3 points, filled\n"
     "    finish x0 y0 x1 y1           the finish box (x0 < x1, y0 < y1; at most one)\n"
     "    gate x0 y0 x1 y1             a gate box, passed in the order written (up to 32)\n"
     "  SVG: what a renderer paints is ground (fills under their fill-rule, strokes,\n"
     "  clips); one CSS pixel is one world unit (y downwards). Elements with the id or\n"
     "  label finish, gate1, gate2, ... are no ground: their boxes are the goal.\n"
     "  --simplify TOLERANCE: a drawing needing more than 5000 triangles has its\n"
     "  outlines simplified by up to TOLERANCE world units until it fits.\n"
     "  Exit 0 with one summary line, 1 on errors (file:line: what), 2 on usage errors.\n"},
    {"dump",
     "skorva-level dump LEVEL.lev\n"
     "  Writes the level's triangles as tri lines in file order, then its finish and\n"
     "  gate lines; building that text gives back the same file byte for byte.\n"},
    {"check",
     "skorva-level check LEVEL.lev|SOURCE\n"
     "  Tells what the game will make of the file; a text source or drawing (told by\n"
     "  its content) is checked as the level it builds. Errors (unreadable, shorter\n"
     "  than its count, more than 5000 triangles) exit 1; warnings (zero-area or repeated\n"
     "  triangles, bytes after the last triangle, the vehicle's start pose inside the\n"
     "  ground, nothing below the start, a finish at the start or far from any ground,\n"
     "  a damaged goal block) are listed, then the finish and the gates. Ends with the\n"
     "  triangle count and bounding box in world units.\n"},
    {"render",
     "skorva-level render [LEVEL] -o OUT.png [--ride RIDE.rec] [--width W]\n"
     "  Draws LEVEL (a built level, text source or drawing) as a PNG W pixels wide\n"
     "  (default 1600): edges in red on black, the finish and gates as outlines, the\n"
     "  vehicle's start pose in the game's\n"
     "  colours; with --ride, the body point's path of that recording in yellow, with\n"
     "  a white mark every 30 frames (frames beyond 1e7 world units left out).\n"
     "  Without LEVEL the ride is drawn over the level it began on, from its ride log\n"
     "  RIDE.rec.ride; a ride that used more than one level is said so.\n"},
    {"watch",
     "skorva-level watch SOURCE -o OUT.lev\n"
     "  Builds SOURCE, then rebuilds it whenever it changes, replacing OUT.lev in one\n"
     "  step so that the game never reads a half-written level. One line per rebuild;\n"
     "  on errors the last good OUT.lev stays. Runs until interrupted.\n"},
};

// The order of the general help, since the map itself would list build, check, dump, render,
// watch. at() throws for a name without an entry, so each name here must be a key of commandHelp.
const char* const commandOrder[] = {"build", "dump", "check", "render", "watch"};

void printToolHelp(std::ostream& out) {
    out << "skorva-level: the level makers' tool for skorva.\n\n";
    for (const char* name : commandOrder) out << commandHelp.at(name) << "\n";
    out << "skorva-level COMMAND --help shows the help of one command.\n";
}

// Returns the status so that a caller can report and leave in one statement. An empty command has
// no entry in commandHelp and gets the general hint.
int usageError(const std::string& command, const std::string& message) {
    std::cerr << "skorva-level: " << message << "\n";
    if (commandHelp.count(command))
        std::cerr << "usage: " << commandHelp.at(command);
    else
        std::cerr << "Try 'skorva-level --help'.\n";
    return exitUsage;
}

// error is empty when parsing worked. When it is set, the other two fields hold just what was read
// before the fault, and runCommandLine goes no further.
struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;  // "-o", "--ride", "--width"
    std::string error;
};

// Splits the words after the command into options with their values and positional words. For
// render, 'a.lev -o a.png' gives the positional word a.lev and the option -o with the value a.png.
// An option without a value is an error, and one given twice keeps its last value.
Arguments parseArguments(const std::vector<std::string>& args, const std::vector<std::string>& allowed) {
    Arguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone '-' is too short to be an option and counts as a positional word.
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
            // Steps over the value so that the loop does not look at it again; a value may
            // therefore begin with '-' itself.
            parsed.options[a] = args[++i];
        } else {
            parsed.positional.push_back(a);
        }
    }
    return parsed;
}

// A broken source can have an error on every line; the first ones tell the
// maker enough.
constexpr std::size_t errorsShown = 20;

// Each line begins with lead.
void printErrors(const std::vector<SourceError>& errors, std::size_t notListed = 0, std::ostream& out = std::cerr,
                 const char* label = "", const char* lead = "") {
    for (std::size_t i = 0; i < errors.size() && i < errorsShown; ++i) {
        const SourceError& e = errors[i];
        out << lead << (e.where.empty() ? "" : e.where + ": ") << label << e.what << "\n";
    }
    // The list may have been cut before it came here, and notListed is the number dropped then.
    // With 25 errors and 10 not listed, 20 lines are printed and 15 more are counted. The
    // subtraction cannot go below zero, because the minimum is at most errors.size().
    const std::size_t more = errors.size() + notListed - std::min(errors.size(), errorsShown);
    if (more > 0) out << lead << "... and " << more << " more errors\n";
}

std::string triangleCount(std::size_t n) { return std::to_string(n) + (n == 1 ? " triangle" : " triangles"); }

// " and a finish with 3 gates", or "" for a level without a goal.
std::string goalSummary(const std::optional<Goal>& goal) {
    if (!goal) return "";
    const std::size_t n = goal->gates.size();
    return " and a finish" + (n == 0 ? std::string() : " with " + std::to_string(n) + (n == 1 ? " gate" : " gates"));
}

// Set by the signal handler and read by the loops of runWatch; volatile sig_atomic_t is a type
// that a handler may write while the interrupted code reads it.
volatile std::sig_atomic_t stopWatching = 0;
// While a source is read and compiled nothing has been written yet, so a stop
// request then ends the program at once instead of after the build.
volatile std::sig_atomic_t stopAtOnce = 0;
void onStopSignal(int) {
    // _exit may be called from a signal handler, while exit may not: it runs destructors and
    // flushes streams that the interrupted code could be in the middle of using. Being stopped
    // counts as a normal end, hence status 0.
    if (stopAtOnce) _exit(exitOk);
    stopWatching = 1;
}

// One line when the output would replace an input; "" when it is another file.
std::string overwritesInput(const std::string& input, const std::string& out) {
    if (!sameFile(input, out)) return "";
    return "skorva-level: the output " + out + " is the input " + input + " (the same file); choose another output";
}

// Compiles source and writes out; returns the message line and whether it worked.
bool buildOnce(const std::string& source, const std::string& out, std::string& line, const BuildOptions& options = {}) {
    // A failure with one cause is told in the one line.
    line = overwritesInput(source, out);
    if (!line.empty()) return false;
    // The flag goes up before stopWatching is tested. A signal that came earlier is seen by the
    // test, and one that comes later ends the process in the handler, so no request falls between
    // the two. Outside watch the handler is not installed and the flags have no effect.
    stopAtOnce = 1;
    if (stopWatching) _exit(exitOk);
    const SourceFile read = readSourceFile(source);
    // An unreadable file or a built level is not compiled; the empty result standing in for it is
    // not looked at, because both cases return below.
    const bool compilable = read.error.empty() && read.kind != SourceKind::Level;
    const CompiledLevel level = compilable ? compileSource(read, source, options) : CompiledLevel{};
    // From here the output may be written, so a stop request no longer cuts the work off: the
    // handler just sets stopWatching and the replacement can finish.
    stopAtOnce = 0;
    if (!read.error.empty()) {
        line = source + ": " + read.error + "; " + out + " unchanged";
        return false;
    }
    if (read.kind == SourceKind::Level) {
        line = source + (read.kindFromExtension ? ": is a built level, not a source ('skorva-level dump' turns it into text)"
                                                : ": is neither a text source nor an SVG drawing") +
               "; " + out + " unchanged";
        return false;
    }
    // A single error fits into the summary line, which keeps watch at one line for such a rebuild.
    // With more, the list goes to standard error first and the line gives the total.
    if (errorCount(level) == 1) {
        line = formatError(level.errors[0]) + "; " + out + " unchanged";
        return false;
    }
    if (!level.errors.empty()) {
        printErrors(level.errors, level.errorsNotListed);
        line = out + " unchanged: " + std::to_string(errorCount(level)) + " errors in " + source;
        return false;
    }
    // line doubles as the failure text: empty means the file was replaced, and the summary then
    // takes its place.
    line = replaceFileAtomically(out, encodeLevelFile(level.triangles, level.goal));
    if (!line.empty()) {
        line += "; " + out + " unchanged";
        return false;
    }
    line = out + ": " + triangleCount(level.triangles.size()) + goalSummary(level.goal) + " written";
    for (const std::string& note : level.notes) line += " (" + note + ")";
    return true;
}

int runBuild(const Arguments& a) {
    if (a.positional.size() != 1 || !a.options.count("-o")) return usageError("build", "build needs SOURCE and -o OUT.lev");
    BuildOptions options;
    if (a.options.count("--simplify")) {
        char* end = nullptr;
        const std::string& text = a.options.at("--simplify");
        options.simplify = std::strtod(text.c_str(), &end);
        // strtod stops at the first character it cannot use: end at the start means no number, as
        // in 'abc', and a character left over means trailing text, as in '2px'. The negated range
        // also turns away NaN, for which the comparisons are false, and the upper bound turns away
        // infinity.
        if (end == text.c_str() || *end != '\0' || !(options.simplify > 0 && options.simplify < 1e9))
            return usageError("build", "--simplify needs a positive TOLERANCE in world units");
    }
    std::string line;
    // The line goes to the stream that summaryStream picks for this output on success, and to
    // standard error on failure.
    const bool ok = buildOnce(a.positional[0], a.options.at("-o"), line, options);
    (ok ? console::summaryStream(a.options.at("-o")) : std::cerr) << line << std::endl;
    return ok ? exitOk : exitFailed;
}

// A built level, as much of it as the game reads.
std::string readLevel(const std::string& path, LevelBytes& level) {
    const SourceFile read = readSourceFile(path);
    if (!read.error.empty()) return read.error;
    if (read.kind != SourceKind::Level) return "is a source, not a built level; build it first";
    level = decodeLevel(read.bytes, read.size);
    return "";
}

int runDump(const Arguments& a) {
    if (a.positional.size() != 1 || !a.options.empty()) return usageError("dump", "dump needs one LEVEL.lev");
    LevelBytes level;
    const std::string& path = a.positional[0];
    // "dump x.lev > x.lev" has emptied the level before it is read; appending
    // to it would never end well either.
    if (descriptorIsFile(STDOUT_FILENO, path)) {
        std::cerr << "skorva-level: standard output is " << path << " itself; dump it into another file\n";
        return exitFailed;
    }
    const std::string failure = readLevel(path, level);
    if (!failure.empty()) {
        std::cerr << path << ": " << failure << "\n";
        return exitFailed;
    }
    // A dump of just the triangles present would read like a complete source, so a level cut short
    // gives no text at all.
    if (!gameTakesLevel(level)) {
        std::cerr << path << ": shorter than its triangle count; run check for details\n";
        return exitFailed;
    }
    // Standard output receives source text alone; the remarks below go to standard error, so
    // redirected output can be built again.
    for (const FileTriangle& t : level.triangles) {
        std::cout << "tri";
        for (std::int32_t v : t) std::cout << ' ' << v;
        std::cout << '\n';
    }
    if (level.goal.status == GoalBlockStatus::Read) std::cout << goalText(level.goal.goal);
    if (level.goal.status == GoalBlockStatus::Damaged)
        std::cerr << path << ": the goal block " << level.goal.problem << "; the finish and gates are left out\n";
    // The two remarks exclude each other: with more triangles announced than the game uses, the
    // surplus is told by the count, and extraBytes is mentioned just in the other case.
    if (level.announced > maxTriangles)
        std::cerr << path << ": " << level.announced << " triangles announced; the first " << maxTriangles
                  << ", which the game uses, are dumped\n";
    else if (level.extraBytes > 0)
        std::cerr << path << ": " << level.extraBytes << " bytes after the last triangle left out\n";
    return exitOk;
}

// Prints to standard output, errors included, since the report is what check was asked for. The
// summary comes last and is skipped when empty.
void printReport(const std::string& path, const CheckReport& report) {
    for (const std::string& e : report.errors) std::cout << path << ": error: " << e << "\n";
    for (const std::string& w : report.warnings) std::cout << path << ": warning: " << w << "\n";
    for (const std::string& g : report.goal) std::cout << path << ": " << g << "\n";
    if (!report.summary.empty()) std::cout << path << ": " << report.summary << "\n";
}

int runCheck(const Arguments& a) {
    if (a.positional.size() != 1 || !a.options.empty()) return usageError("check", "check needs one LEVEL.lev or SOURCE");
    const std::string& path = a.positional[0];
    const SourceFile read = readSourceFile(path);
    if (!read.error.empty()) {
        std::cout << path << ": error: " << read.error << "\n";
        return exitFailed;
    }
    if (read.kind == SourceKind::Level) {
        const CheckReport report = checkLevel(decodeLevel(read.bytes, read.size));
        printReport(path, report);
        return report.errors.empty() ? exitOk : exitFailed;
    }
    // A source is checked as the level it builds.
    const CompiledLevel level = compileSource(read, path);
    // Errors in a source go to standard output under the same 'error: ' label that printReport
    // uses, so both kinds of check read alike.
    if (!level.errors.empty()) {
        printErrors(level.errors, level.errorsNotListed, std::cout, "error: ");
        return exitFailed;
    }
    // Encoding and decoding in memory turns the compiled triangles into what a level file would
    // hold, so checkLevel judges a source by the same rules as a built level. Nothing is written
    // to disk.
    CheckReport report = checkLevel(decodeLevel(encodeLevelFile(level.triangles, level.goal)));
    report.summary = "builds " + report.summary;
    printReport(path, report);
    return report.errors.empty() ? exitOk : exitFailed;
}

// "from frames 0, 1000 and 2000" for the first few levels of a log.
std::string levelFrames(const std::vector<RideLevel>& levels) {
    // With seven levels the first five are separated by commas and ', ...' follows; ' and ' does
    // not appear then, because it belongs to the last level of the whole list.
    constexpr std::size_t listed = 5;
    std::string text = "from frames";
    for (std::size_t i = 0; i < levels.size() && i < listed; ++i)
        text += (i == 0 ? " " : i + 1 == levels.size() ? " and " : ", ") + std::to_string(levels[i].firstFrame);
    if (levels.size() > listed) text += ", ...";
    return text;
}

// Render names itself in every message it writes.
constexpr const char* programLead = "skorva-level: ";

// What the ride's log says about the levels under the picture: the level the
// ride began on when no LEVEL is given (false when there is none to take),
// and a line when the ride used more than one.
bool levelsOfRide(const std::string& ridePath, bool levelGiven, const std::string& levelShown,
                  std::vector<FileTriangle>& triangles, std::optional<Goal>& goal) {
    // With a LEVEL given the log just supplies remarks, so a fault in it is reported and the
    // picture goes ahead. Without one the log has to supply the level itself, and a fault ends the
    // command. The second argument of rideLogFault passes on which case this is.
    const RideLogFile log = readRideLogBeside(ridePath);
    const std::string fault = rideLogFault(log, !levelGiven);
    if (!fault.empty()) {
        if (levelGiven) {
            std::cerr << programLead << fault << "; the picture shows " << levelShown << "\n";
            return true;
        }
        std::cerr << programLead << fault << "; name the LEVEL to draw the ride over\n";
        return false;
    }
    if (!log.read.opened) return true;
    const std::vector<RideLevel>& levels = log.read.log.levels;
    if (!levelGiven) {
        // front() needs a log with at least one level, so this step depends on the fault test
        // above having turned an empty one away. A goal is taken over when its block could be
        // read; otherwise goal stays as the caller left it.
        const LevelBytes first = decodeLevel(levels.front().levelFile);
        triangles = first.triangles;
        if (first.goal.status == GoalBlockStatus::Read) goal = first.goal.goal;
    }
    if (levels.size() > 1)
        std::cerr << programLead << ridePath << ": the ride used " << levels.size() << " levels (" << levelFrames(levels)
                  << "); the picture shows " << (levelGiven ? levelShown : "the one it began on") << "\n";
    return true;
}

int runRender(const Arguments& a) {
    const bool levelGiven = a.positional.size() == 1;
    if (a.positional.size() > 1 || (!levelGiven && !a.options.count("--ride")) || !a.options.count("-o"))
        return usageError("render", "render needs LEVEL (or --ride RIDE.rec) and -o OUT.png");
    int width = defaultPictureWidth;
    if (a.options.count("--width")) {
        char* end = nullptr;
        const long w = std::strtol(a.options.at("--width").c_str(), &end, 10);
        // strtol gives 0 for an empty value and its largest number on overflow, so the range
        // refuses both; *end catches text after the digits, as in '800px'. The range also keeps
        // the cast to int from losing anything.
        if (*end != '\0' || w < 64 || w > 16384) return usageError("render", "--width must be a whole number from 64 to 16384");
        width = static_cast<int>(w);
    }
    const std::string& out = a.options.at("-o");
    // The output is compared with the level, the recording and the recording's log in turn. The
    // first match is kept as the message, and the tests come before anything is compiled or drawn.
    std::string clash = levelGiven ? overwritesInput(a.positional[0], out) : "";
    if (clash.empty() && a.options.count("--ride")) clash = overwritesInput(a.options.at("--ride"), out);
    if (clash.empty() && a.options.count("--ride"))
        clash = overwritesInput(rideLogPathFor(a.options.at("--ride")), out);
    if (!clash.empty()) {
        std::cerr << clash << "\n";
        return exitFailed;
    }
    std::vector<FileTriangle> triangles;
    std::optional<Goal> goal;
    if (levelGiven) {
        const CompiledLevel level = compileSourceFile(a.positional[0]);
        if (!level.errors.empty()) {
            printErrors(level.errors, level.errorsNotListed, std::cerr, "", programLead);
            return exitFailed;
        }
        triangles = level.triangles;
        goal = level.goal;
    }
    // Stays empty without --ride, and renderLevel then gets no points for a path.
    RidePath ride;
    if (a.options.count("--ride")) {
        const std::string& ridePath = a.options.at("--ride");
        const std::string failure = readRidePath(ridePath, ride);
        if (!failure.empty()) {
            std::cerr << programLead << ridePath << ": " << failure << "\n";
            return exitFailed;
        }
        // Without LEVEL, triangles and goal are still empty here and levelsOfRide fills them, so
        // it has to run before renderLevel.
        if (!levelsOfRide(ridePath, levelGiven, levelGiven ? a.positional[0] : "", triangles, goal)) return exitFailed;
        if (ride.leftOut > 0)
            std::cerr << programLead << ridePath << ": " << ride.leftOut << " of " << ride.frames
                      << " frames lie farther than " << rideReach << " world units from the start, or are not numbers;"
                      << " the picture leaves them out\n";
    }
    const Picture picture = renderLevel(triangles, ride.points, width, nullptr, goal);
    const std::string failure = writePng(a.options.at("-o"), picture);
    if (!failure.empty()) {
        std::cerr << programLead << failure << "\n";
        return exitFailed;
    }
    console::summaryStream(a.options.at("-o")) << a.options.at("-o") << ": " << picture.width << " x " << picture.height << " pixels, "
              << triangleCount(triangles.size()) << std::endl;
    return exitOk;
}

std::string clockText() {
    const std::time_t now = std::time(nullptr);
    // The time takes 8 characters and a closing zero, so 16 are enough.
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", std::localtime(&now));
    return text;
}

// Each rebuild runs in a child process, so that whatever a save holds (a
// drawing that needs more memory than there is, a fault in a library) ends
// that one build, never the watch.
void reportRebuild(const std::string& source, const std::string& out) {
    // fork copies the stream's buffer too, and text still waiting in it could be printed by both
    // processes.
    std::cout.flush();
    const pid_t child = fork();
    if (child == 0) {
        std::string line;
        const bool ok = buildOnce(source, out, line);
        (ok ? std::cout : std::cerr) << clockText() << " " << line << std::endl;
        // _exit keeps the child from running the exit handlers and static destructors it shares
        // with the parent; std::endl has already flushed the line.
        _exit(ok ? exitOk : exitFailed);
    }
    int status = 0;
    if (child < 0) {
        std::cerr << clockText() << " cannot start a build: " << std::strerror(errno) << "; " << out << " unchanged"
                  << std::endl;
        return;
    }
    // A stop signal can interrupt the wait, because the handler is installed without SA_RESTART.
    // Waiting again collects the child and its status before runWatch looks at stopWatching.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child that exits has told its own result, so a line is added just for one killed by a
    // signal. SIGINT and SIGTERM are left out, since they are requests to stop rather than
    // failures of the build.
    if (WIFSIGNALED(status) && WTERMSIG(status) != SIGINT && WTERMSIG(status) != SIGTERM)
        std::cerr << clockText() << " " << source << ": the build failed (" << strsignal(WTERMSIG(status)) << "); "
                  << out << " unchanged" << std::endl;
}

// True when the events read from fd name the watched file.
bool eventsNameFile(int fd, const std::string& fileName) {
    // The kernel fills the buffer with whole events of varying length, and the alignment lets them
    // be read in place as inotify_event.
    alignas(inotify_event) char buffer[16 * 1024];
    bool named = false;
    // The descriptor is non-blocking: with nothing to read n is -1, the loop is skipped and the
    // answer is false.
    const ssize_t n = read(fd, buffer, sizeof buffer);
    for (ssize_t offset = 0; offset < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        // The name is padded with zero bytes up to len, so it is compared as a C string; len is 0
        // for an event without a name.
        if (event->len > 0 && fileName == event->name) named = true;
        // The next event begins after the fixed part and the padded name: with a header of 16
        // bytes and len 16, it is 32 bytes on.
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    return named;
}

int runWatch(const Arguments& a) {
    if (a.positional.size() != 1 || !a.options.count("-o")) return usageError("watch", "watch needs SOURCE and -o OUT.lev");
    const std::string source = a.positional[0], out = a.options.at("-o");
    // buildOnce repeats this test for each rebuild, but testing here ends the command at once
    // instead of leaving a watch that could not build.
    const std::string clash = overwritesInput(source, out);
    if (!clash.empty()) {
        std::cerr << clash << "\n";
        return exitFailed;
    }
    const auto slash = source.rfind('/');
    // 'maps/a.svg' gives the directory 'maps' and the name 'a.svg'. 'a.svg' alone gives '.', and
    // '/a.svg' keeps its one slash, because an empty directory name could not be watched.
    const std::string directory = slash == std::string::npos ? "." : source.substr(0, slash == 0 ? 1 : slash);
    const std::string fileName = slash == std::string::npos ? source : source.substr(slash + 1);

    // Editors often save by writing a new file and renaming it over the old
    // one, so the directory is watched rather than the file.
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // IN_CLOSE_WRITE comes when a file written in place is closed, IN_MOVED_TO when a finished
    // file is renamed into the directory, so both ways of saving are noticed.
    if (fd < 0 || inotify_add_watch(fd, directory.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        std::cerr << "skorva-level: cannot watch " << directory << "\n";
        return exitFailed;
    }
    // Children forked later inherit the handler, which is how stopAtOnce takes effect during their
    // builds.
    struct sigaction stop {};
    stop.sa_handler = onStopSignal;
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);

    // The watch is already in place, so a save during this first build waits in the descriptor and
    // is found by the first poll.
    reportRebuild(source, out);
    pollfd watched{fd, POLLIN, 0};
    while (!stopWatching) {
        // A signal makes poll return -1; going back to the loop condition lets stopWatching end
        // the loop.
        if (poll(&watched, 1, -1) <= 0) continue;
        // The loop below calls eventsNameFile before it looks at changed, so events are read even
        // when a change is already known. The other way round they would stay unread and poll
        // would report them without pause. It ends after 50 milliseconds with no new event in the
        // directory.
        bool changed = eventsNameFile(fd, fileName);
        // A save may come as several events; let them settle into one rebuild.
        while (!stopWatching && poll(&watched, 1, 50) > 0) changed = eventsNameFile(fd, fileName) || changed;
        // An output renamed into this same directory raises an event too, but under its own name,
        // so a rebuild does not set off the next one.
        if (changed && !stopWatching) reportRebuild(source, out);
    }
    close(fd);
    return exitOk;
}

int runCommandLine(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usageError("", "no command given");
    const std::string command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        printToolHelp(std::cout);
        return exitOk;
    }
    if (!commandHelp.count(command)) return usageError("", "unknown command '" + command + "'");
    std::vector<std::string> rest(args.begin() + 1, args.end());
    // Help is looked for before the options are parsed, so it works in a command line that is
    // otherwise wrong, and also where an option's value would stand.
    for (const std::string& a : rest)
        if (a == "--help" || a == "-h") {
            std::cout << "usage: " << commandHelp.at(command);
            return exitOk;
        }
    // dump and check get an empty list, so parseArguments refuses whatever looks like an option.
    const std::vector<std::string> allowed =
        command == "render" ? std::vector<std::string>{"-o", "--ride", "--width"}
        : command == "build"   ? std::vector<std::string>{"-o", "--simplify"}
        : command == "watch"   ? std::vector<std::string>{"-o"}
                                                     : std::vector<std::string>{};
    const Arguments parsed = parseArguments(rest, allowed);
    if (!parsed.error.empty()) return usageError(command, parsed.error);
    if (command == "build") return runBuild(parsed);
    if (command == "dump") return runDump(parsed);
    if (command == "check") return runCheck(parsed);
    if (command == "render") return runRender(parsed);
    // watch is what remains, as the command was checked against commandHelp above. A command added
    // there needs its own line before this one, or it would run as watch.
    return runWatch(parsed);
}
// Clipper catches every exception inside it and goes on with its state half
// torn down, so an allocation that fails there must never throw: running out
// of memory ends the program at once, before anything has been written (an
// output is only ever renamed into place whole).
void outOfMemory() {
    static const char line[] = "skorva-level: not enough memory for this work; no output was written\n";
    // Writing straight to the descriptor needs no allocation, which a C++ stream might ask for
    // when there is no memory left. The size leaves out the closing zero byte.
    const ssize_t written = write(STDERR_FILENO, line, sizeof line - 1);
    (void)written;
    // A new handler that returned would be called again for the same request, so this one has to
    // end the process.
    _exit(exitFailed);
}

}  // namespace

int main(int argc, char** argv) {
    platform::keepFreedMemory();
    // operator new calls the handler when it finds no memory, and the handler does not return, so
    // a plain failed allocation ends there. The bad_alloc case below remains for one thrown in
    // another way, such as for an array length that is too large. The children of watch inherit
    // the handler.
    std::set_new_handler(outOfMemory);
    // Every known failure has its own message; this is the last resort that
    // keeps an unforeseen one to a line and a status.
    try {
        return runCommandLine(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cerr << "skorva-level: not enough memory for this work\n";
    } catch (const std::exception& e) {
        std::cerr << "skorva-level: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "skorva-level: an unexpected failure\n";
    }
    return exitFailed;
}
