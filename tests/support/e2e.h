#pragma once
// Helpers for end-to-end tests of the real programs: a private Xvfb server,
// child processes with time limits, xdotool key presses and window
// screenshots. The file helpers of files.h are reachable as e2e:: too.

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace e2e {

using namespace testfiles;

// Starts one Xvfb for this process (on a display it picks itself, so tests
// can run in parallel) and points DISPLAY at it. Idempotent.
void ensureDisplay();

struct ExitResult {
    bool exited = false;  // false: still running at the deadline (it was killed)
    int status = -1;      // exit status when exited normally, 128 + signal when signalled
};

// A child process with its standard input on a pipe and its standard output
// and error collected in files. Each extraEnv entry is NAME=VALUE, or a bare
// NAME to remove that variable. XDG_DATA_HOME is a folder of the test
// process's own unless extraEnv names one.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::string& cwd,
          const std::vector<std::string>& extraEnv = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    void writeStdin(const std::string& text);
    void closeStdin();
    void signal(int sig);
    // Waits up to timeoutSeconds; kills the child (SIGKILL) if it is still running.
    ExitResult wait(double timeoutSeconds);
    bool running();
    std::string stdoutText() const;
    std::string stderrText() const;

private:
    pid_t pid_ = -1;
    int stdinFd_ = -1;
    std::string outPath_, errPath_;
    std::optional<ExitResult> result_;
};

// Runs to completion (or the deadline) with the given standard input.
struct RunResult {
    ExitResult exit;
    std::string out;
    std::string err;
};
RunResult run(const std::vector<std::string>& argv, const std::string& cwd, const std::string& input = "",
              double timeoutSeconds = 30, const std::vector<std::string>& extraEnv = {});

// A copy of the game in a build tree of its own, tree/bin/skorva, with no
// shipped files: a game that finds no 0.lev or nums.bmp anywhere.
std::string gameWithoutShippedFiles(const TempDir& tree);

// The X window id of the KERU window of a process, waiting up to timeoutSeconds.
std::optional<std::string> waitForWindow(pid_t pid, double timeoutSeconds = 20);
// Key names as xdotool knows them: "d", "space", "Return", "Up", "Shift_L".
void keyDown(const std::string& window, const std::string& keyName);
void keyUp(const std::string& window, const std::string& keyName);
// Presses and releases each key in turn with no pause, all in one xdotool
// run: the game mostly sees each press and release between the same two frames.
void tap(const std::string& window, const std::vector<std::string>& keyNames);
void sleepSeconds(double seconds);

// The records of the first recording (".rec") in dir, once it holds at least
// count of them or timeoutSeconds have passed, whichever comes first.
std::vector<FrameRecord> waitForRecords(const TempDir& dir, std::size_t count, double timeoutSeconds);

// An RGB picture of a window, 8 bits per channel.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3
    std::uint8_t r(int x, int y) const { return rgb[(y * width + x) * 3]; }
    std::uint8_t g(int x, int y) const { return rgb[(y * width + x) * 3 + 1]; }
    std::uint8_t b(int x, int y) const { return rgb[(y * width + x) * 3 + 2]; }
};
std::optional<Image> screenshot(const std::string& window);

}  // namespace e2e
