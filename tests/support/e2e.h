#pragma once
// Helpers for end-to-end tests of the real programs: a private Xvfb server,
// child processes with time limits, xdotool key presses, window screenshots,
// and small writers and readers of levels and recordings.

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "recording/recording.h"

namespace e2e {

// Paths handed over by CTest.
std::string binDir();    // where skorva, trimbo, ... are built
std::string assetDir();  // where the shipped 0.lev and nums.bmp are built
std::string program(const std::string& name);  // binDir() + "/" + name

// Starts one Xvfb for this process (on a display it picks itself, so tests
// can run in parallel) and points DISPLAY at it. Idempotent.
void ensureDisplay();

// A fresh directory, removed with everything in it when the value goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return dir_; }
    std::string file(const std::string& name) const { return dir_ + "/" + name; }
    // Copies a shipped asset (0.lev, nums.bmp) into the directory.
    void copyAsset(const std::string& name) const;
    std::vector<std::string> filesEndingWith(const std::string& suffix) const;

private:
    std::string dir_;
};

struct ExitResult {
    bool exited = false;  // false: still running at the deadline (it was killed)
    int status = -1;      // exit status when exited normally, 128 + signal when signalled
};

// A child process with its standard input on a pipe and its standard output
// and error collected in files. Each extraEnv entry is NAME=VALUE, or a bare
// NAME to remove that variable.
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

// The X window id of the KERU window of a process, waiting up to timeoutSeconds.
std::optional<std::string> waitForWindow(pid_t pid, double timeoutSeconds = 20);
// Key names as xdotool knows them: "d", "space", "Return", "Up", "Shift_L".
void keyDown(const std::string& window, const std::string& keyName);
void keyUp(const std::string& window, const std::string& keyName);
void sleepSeconds(double seconds);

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

// Levels in file units: each triangle six integers.
using FileTriangle = std::array<std::int32_t, 6>;
void writeLevel(const std::string& path, const std::vector<FileTriangle>& triangles);
// A floor of two triangles whose top edge lies at world y = topY (a multiple of 1.5),
// spanning world x from left to right.
std::vector<FileTriangle> flatFloor(double topY, double left = -3000, double right = 3000);

std::vector<FrameRecord> readRecording(const std::string& path);
void writeRecording(const std::string& path, const std::vector<FrameRecord>& records);
std::string readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);

}  // namespace e2e
