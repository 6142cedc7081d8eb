#pragma once
// What a console tool shows while it works long and how it is stopped: a
// progress line on a terminal for work longer than a second, and Ctrl-C, a
// hang-up or a termination noted so that the work stops between two pieces
// and removes what it has not finished writing.

#include <chrono>
#include <csignal>
#include <cstdint>
#include <string>

namespace console {

// What the line says: "PROGRAM: WHAT, N %", or for frames made one by one
// "PROGRAM: frame N of M, F frames/s, S s left".
enum class ProgressStyle { Percent, Frames };

class ProgressLine {
public:
    // Shown on standard error when that is a terminal and the line is wanted.
    ProgressLine(std::string program, std::string what, ProgressStyle style = ProgressStyle::Percent,
                 bool wanted = true);
    ~ProgressLine() { clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // A few times a second at most; cheap enough to call for every frame.
    void update(std::uint64_t done, std::uint64_t total) {
        if (shown_) show(done, total);
    }
    void clear();

private:
    void show(std::uint64_t done, std::uint64_t total);

    std::string program_;
    std::string what_;
    ProgressStyle style_;
    bool shown_;
    bool written_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_{};
};

// From the call on, SIGINT, SIGTERM, SIGHUP and SIGPIPE (a reader of the
// output that has gone) only note themselves.
void catchStopSignals();
bool stopRequested();
// Ends the program by the noted signal, as it would have ended without the
// catch; does nothing when none came.
void actOnStopSignal();

}  // namespace console
