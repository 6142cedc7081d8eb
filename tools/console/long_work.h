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

class ProgressLine {
public:
    // Shows "PROGRAM: WHAT, N %" on standard error, when that is a terminal.
    ProgressLine(std::string program, std::string what);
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
    bool shown_;
    bool written_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_{};
};

// From the call on, SIGINT, SIGTERM and SIGHUP only note themselves.
void catchStopSignals();
bool stopRequested();
// Ends the program by the noted signal, as it would have ended without the
// catch; does nothing when none came.
void actOnStopSignal();

}  // namespace console
