/*
 * Draws a throttled progress line on standard error and turns stop signals into a flag. After
 * catchStopSignals() a signal only sets stopSignal; the work polls stopRequested() between pieces,
 * cleans up and then calls actOnStopSignal() to die by that signal.
 */
#include "tools/console/long_work.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace console {

namespace {

volatile sig_atomic_t stopSignal = 0;

void noteStopSignal(int sig) { stopSignal = sig; }

}  // namespace

ProgressLine::ProgressLine(std::string program, std::string what, ProgressStyle style, bool wanted)
    : program_(std::move(program)), what_(std::move(what)), style_(style),
      shown_(wanted && isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()) {}

void ProgressLine::show(std::uint64_t done, std::uint64_t total) {
    const auto now = std::chrono::steady_clock::now();
    // Waiting out the first second also keeps the divisor of the rate below above zero.
    if (total == 0 || now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(250)) return;
    last_ = now;
    written_ = true;
    if (style_ == ProgressStyle::Percent) {
        std::cerr << "\r" << program_ << ": " << what_ << ", " << done * 100 / total << " %" << std::flush;
        return;
    }
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double perSecond = static_cast<double>(done) / seconds;
    // With 300 of 900 frames done after 10 s, the rate is 30 and 20 s are left. done must not
    // exceed total, as the difference is unsigned.
    const double left = perSecond > 0.0 ? static_cast<double>(total - done) / perSecond : 0.0;
    char line[160];
    std::snprintf(line, sizeof line, ": frame %llu of %llu, %.0f frames/s, %.0f s left\033[K",
                  static_cast<unsigned long long>(done), static_cast<unsigned long long>(total), perSecond, left);
    std::cerr << "\r" << program_ << line << std::flush;
}

void ProgressLine::clear() {
    if (written_) std::cerr << "\r\033[K" << std::flush;
    written_ = false;
}

void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = noteStopSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(sig, &action, nullptr);
}

bool stopRequested() { return stopSignal != 0; }

void actOnStopSignal() {
    if (stopSignal == 0) return;
    // Restoring the default action first lets raise end the process, so its parent sees a death by
    // that signal.
    signal(stopSignal, SIG_DFL);
    raise(stopSignal);
}

}  // namespace console
