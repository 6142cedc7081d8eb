/*
 * Runs the real programs as child processes and drives their windows from outside. ensureDisplay
 * sets DISPLAY, which later children inherit, so it has to run before a Child that opens a window
 * on the private server. A Child sends its output to files that the text getters read back, and
 * its end is kept once in result_, which wait, running and signal all consult. Window work goes
 * through xdotool and import in a shell, addressed by the id that waitForWindow returns.
 */
#include "tests/support/e2e.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {

namespace {

double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Folds both ways of ending into one number, as a shell does: exit code 3 gives 3, death by
// SIGTERM (15) gives 143. exited is true for both, since it only tells an end from a timeout.
ExitResult decodeStatus(int status) {
    ExitResult result;
    result.exited = true;
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.status = 128 + WTERMSIG(status);
    return result;
}

// Runs a command through the shell and returns its standard output.
std::string capture(const std::string& command) {
    // A command that prints nothing and a pipe that cannot be opened both give an empty string,
    // and the exit code is dropped, so callers judge by the text alone.
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// The players' data folder the programs see (their bests, for one): a
// private one for this test process, so no test reads or writes the real
// one, nor sees what another test left there. A test names its own in extraEnv.
const std::string& privateDataHome() {
    // Made on the first call and removed by the static destructor when the test process exits
    // normally.
    static const TempDir folder;
    return folder.path();
}

// Positive only while a server started here is running. stopXvfb relies on that test, as kill with
// -1 would signal every process it may reach.
pid_t xvfbPid = -1;

void stopXvfb() {
    if (xvfbPid > 0) {
        kill(xvfbPid, SIGTERM);
        waitpid(xvfbPid, nullptr, 0);
        xvfbPid = -1;
    }
}

}  // namespace

void ensureDisplay() {
    if (xvfbPid > 0) return;
    // The server reports the display number it picked through this pipe, so reading it also waits
    // until the server is ready to name one.
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    xvfbPid = fork();
    if (xvfbPid == 0) {
        close(fds[0]);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent has to drop its copy of the write end. Otherwise a server that dies without
    // writing would leave the read below waiting for an end of file that never comes.
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    // Also reached when Xvfb is not installed: execlp fails, the child exits with 127 and the pipe
    // closes with nothing in it.
    if (number.empty()) throw std::runtime_error("Xvfb did not start (is the xvfb package installed?)");
    setenv("DISPLAY", (":" + number).c_str(), 1);
    std::atexit(stopXvfb);
}

Child::Child(const std::vector<std::string>& argv, const std::string& cwd,
             const std::vector<std::string>& extraEnv) {
    static int counter = 0;
    // The pid keeps parallel test processes apart and the counter keeps children of one process
    // apart: the first child of process 1234 writes to .child-1234-0.out and .child-1234-0.err.
    const std::string stem = cwd + "/.child-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    outPath_ = stem + ".out";
    errPath_ = stem + ".err";
    int in[2];
    if (pipe(in) != 0) throw std::runtime_error("pipe failed");
    // A child that ends without reading its input must not kill the test
    // with SIGPIPE when the input is written; the child gets the default back.
    ::signal(SIGPIPE, SIG_IGN);
    // Called before the fork so that the parent creates the folder and removes it later. A first
    // call inside the child would make a folder that no destructor cleans up after the exec.
    const std::string dataHome = privateDataHome();
    pid_ = fork();
    if (pid_ == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        // While the child itself held the write end, closeStdin in the parent could not give it an
        // end of file.
        close(in[1]);
        dup2(in[0], 0);
        dup2(open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        dup2(open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        // Has to follow the opening of the output files: their paths begin with cwd, and a
        // relative cwd would no longer resolve from inside it.
        if (chdir(cwd.c_str()) != 0) _exit(126);
        // Set before extraEnv is applied, so an entry there can replace or remove it.
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        for (const std::string& assignment : extraEnv) {
            // putenv keeps the pointer it is given instead of copying the text, hence the strdup.
            if (assignment.find('=') == std::string::npos)
                unsetenv(assignment.c_str());
            else
                putenv(strdup(assignment.c_str()));
        }
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        // execv does not search PATH, so argv[0] must be a path, and a relative one is resolved
        // from cwd. It returns only on failure, which then shows as status 127.
        execv(args[0], args.data());
        _exit(127);
    }
    close(in[0]);
    stdinFd_ = in[1];
    signal(0);
}

Child::~Child() {
    // With a timeout of 0 the polling loop is skipped: a child that has already ended is reaped,
    // one still running is killed at once. Either way it is gone before its files are unlinked.
    if (!result_) wait(0);
    closeStdin();
    unlink(outPath_.c_str());
    unlink(errPath_.c_str());
}

// Blocks while the pipe is full, so a child must be reading if the text exceeds what the pipe
// holds. After closeStdin this does nothing.
void Child::writeStdin(const std::string& text) {
    if (stdinFd_ >= 0) {
        const ssize_t written = write(stdinFd_, text.data(), text.size());
        (void)written;
    }
}

void Child::closeStdin() {
    if (stdinFd_ >= 0) close(stdinFd_);
    // Makes a second call harmless; the destructor closes again after run has already done so.
    stdinFd_ = -1;
}

void Child::signal(int sig) {
    // Once the child is reaped its pid may be given to another process, so no signal goes out
    // after result_ is set.
    if (pid_ > 0 && !result_) kill(pid_, sig);
}

bool Child::running() {
    if (result_) return false;
    int status;
    // Reaps the child if it has ended. That works only once per pid, so the status is stored here
    // for later calls.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        result_ = decodeStatus(status);
        return false;
    }
    return true;
}

ExitResult Child::wait(double timeoutSeconds) {
    if (result_) return *result_;
    const double deadline = now() + timeoutSeconds;
    while (now() < deadline) {
        if (!running()) return *result_;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A last look after the deadline, so a child that ended during the final sleep keeps its real
    // status instead of counting as killed.
    if (!running()) return *result_;
    kill(pid_, SIGKILL);
    int status;
    waitpid(pid_, &status, 0);
    // exited stays false to mark the timeout, and status becomes 137 (128 + 9).
    result_ = ExitResult{};
    result_->status = 128 + SIGKILL;
    return *result_;
}

std::string Child::stdoutText() const { return readFileBytes(outPath_); }
std::string Child::stderrText() const { return readFileBytes(errPath_); }

RunResult run(const std::vector<std::string>& argv, const std::string& cwd, const std::string& input,
              double timeoutSeconds, const std::vector<std::string>& extraEnv) {
    Child child(argv, cwd, extraEnv);
    child.writeStdin(input);
    // Closed before waiting, or a child that reads to the end of its input would run until the
    // deadline.
    child.closeStdin();
    RunResult result;
    result.exit = child.wait(timeoutSeconds);
    result.out = child.stdoutText();
    result.err = child.stderrText();
    return result;
}

std::optional<std::string> waitForWindow(pid_t pid, double timeoutSeconds) {
    const double deadline = now() + timeoutSeconds;
    while (now() < deadline) {
        std::istringstream ids(capture("xdotool search --pid " + std::to_string(pid) + " --name '^KERU$' 2>/dev/null"));
        std::string id;
        if (ids >> id) {
            // Give the window a moment to be mapped and drawn.
            sleepSeconds(0.3);
            return id;
        }
        // SDL 1.2 may not set _NET_WM_PID; fall back to the caption alone.
        std::istringstream byName(capture("xdotool search --name '^KERU$' 2>/dev/null"));
        if (byName >> id) {
            sleepSeconds(0.3);
            return id;
        }
        sleepSeconds(0.05);
    }
    return std::nullopt;
}

void keyDown(const std::string& window, const std::string& keyName) {
    std::system(("xdotool keydown --window " + window + " " + keyName + " 2>/dev/null").c_str());
}

void keyUp(const std::string& window, const std::string& keyName) {
    std::system(("xdotool keyup --window " + window + " " + keyName + " 2>/dev/null").c_str());
}

std::string gameWithoutShippedFiles(const TempDir& tree) {
    mkdir(tree.file("bin").c_str(), 0755);
    writeFileBytes(tree.file("CMakeCache.txt"), "");
    const std::string game = tree.file("bin/skorva");
    writeFileBytes(game, readFileBytes(program("skorva")));
    // writeFileBytes creates a plain file without execute permission, so the copy could not be
    // started without this.
    if (chmod(game.c_str(), 0755) != 0) throw std::runtime_error("cannot make " + game + " executable");
    return game;
}

void tap(const std::string& window, const std::vector<std::string>& keyNames) {
    // For "d" and "space" the chain is d down, d up, space down, space up, all in one process;
    // separate runs would put process start-up time between the keys.
    std::string command = "xdotool";
    for (const std::string& name : keyNames)
        command += " keydown --delay 0 --window " + window + " " + name + " keyup --delay 0 --window " + window + " " + name;
    std::system((command + " 2>/dev/null").c_str());
}

void sleepSeconds(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::vector<FrameRecord> waitForRecords(const TempDir& dir, std::size_t count, double timeoutSeconds) {
    std::vector<FrameRecord> records;
    // Only the sleeps are counted: a timeout of 1 allows four reads, at 0, 0.25, 0.5 and 0.75.
    // After that the last records read are returned, even if fewer than count.
    for (double waited = 0; waited < timeoutSeconds; waited += 0.25) {
        const std::vector<std::string> rides = dir.filesEndingWith(".rec");
        if (!rides.empty()) records = readRecording(dir.file(rides[0]));
        if (records.size() >= count) break;
        sleepSeconds(0.25);
    }
    return records;
}

std::optional<Image> screenshot(const std::string& window) {
    // import waits for ever on a window that goes away while it reads it.
    const std::string ppm = capture("timeout 10 import -silent -window " + window + " -depth 8 ppm:- 2>/dev/null");
    std::istringstream in(ppm);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    // A failed or timed-out import leaves no header, so magic stays empty and is turned away here.
    if (magic != "P6" || maxValue != 255 || width <= 0 || height <= 0) return std::nullopt;
    // Exactly one whitespace byte separates the header from the binary pixels; left in place, it
    // would shift every colour by one byte.
    in.get();
    Image image;
    image.width = width;
    image.height = height;
    image.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    in.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
    if (static_cast<std::size_t>(in.gcount()) != image.rgb.size()) return std::nullopt;
    return image;
}

}  // namespace e2e
