/*
 * Works out which record a touched replay shows next from the keys held in each frame.
 * applyReplayKeys pulls a record past the end back, applies the toggles and speed keys, then lets
 * moveByKeys seek and step; playOneFrame advances by the speed when nothing was moved and the
 * replay is not paused. Progress is kept in eighths of a record, so slow speeds need no floating
 * point. Key repeat counts calls and presses are found against keysBefore, so the whole is meant
 * to run once per frame.
 */
#include "recording/replay_controls.h"

#include <algorithm>

namespace {

constexpr int eighthsPerRecord = 8;
constexpr int fastForwardFactor = 4;
constexpr std::uint64_t shortSeek = 60;
constexpr std::uint64_t longSeek = 600;

// The keys whose press changes the replay; f alone is the old fast-forward.
constexpr int tableKeys[] = {
    key::space,       key::period,      key::comma,       key::right,       key::left,        key::up,
    key::down,        key::home,        key::end,         key::rightBracket, key::leftBracket, key::backspace,
    key::r,           key::i,           key::digit0,      key::digit0 + 1,  key::digit0 + 2,  key::digit0 + 3,
    key::digit0 + 4,  key::digit0 + 5,  key::digit0 + 6,  key::digit0 + 7,  key::digit0 + 8,  key::digit0 + 9,
};

bool wentDown(const ReplayControls& controls, const Keys& keys, int k) { return keys[k] && !controls.keysBefore[k]; }

// A step or seek key: acts as it goes down, then repeats while held.
bool actsWhileHeld(ReplayControls& controls, const Keys& keys, int k) {
    if (!keys[k]) {
        controls.framesHeld[k] = 0;
        return false;
    }
    // held is the number of earlier calls with the key down: with a delay of 25 and a period of 2
    // the key acts at 0, 25, 27, 29 and so on.
    const int held = controls.framesHeld[k]++;
    return held == 0 || (held >= repeatDelayFrames && (held - repeatDelayFrames) % repeatEveryFrames == 0);
}

std::uint64_t forwardBy(std::uint64_t record, std::uint64_t n, std::uint64_t last) {
    // Compares the distance left with n before adding, so record + n cannot wrap, and the first
    // test keeps last - record from wrapping.
    return record >= last || last - record <= n ? last : record + n;
}

std::uint64_t backBy(std::uint64_t record, std::uint64_t n) { return record > n ? record - n : 0; }

// Seeks and steps; true when one moved the record.
bool moveByKeys(ReplayControls& c, const Keys& keys, const RecordCount& count) {
    const std::uint64_t lastSeek = lastSeekRecord(count);
    const std::uint64_t start = c.record;
    bool stepped = false;
    if (actsWhileHeld(c, keys, key::period)) {
        c.record = forwardBy(c.record, 1, lastPlayedRecord(count));
        stepped = true;
    }
    if (actsWhileHeld(c, keys, key::comma)) {
        c.record = backBy(std::min(c.record, lastPlayedRecord(count)), 1);
        stepped = true;
    }
    if (stepped) c.paused = true;
    const struct {
        int key;
        std::uint64_t records;
        bool forward;
    } seeks[] = {{key::right, shortSeek, true},
                 {key::left, shortSeek, false},
                 {key::up, longSeek, true},
                 {key::down, longSeek, false}};
    bool sought = false;
    for (const auto& seek : seeks)
        if (actsWhileHeld(c, keys, seek.key)) {
            // Stepping can stand on the partial record, one past lastSeek, so the start is clamped
            // first: with 100 whole records and a partial one, Left from record 100 goes to 99 -
            // 60 = 39.
            c.record = seek.forward ? forwardBy(std::min(c.record, lastSeek), seek.records, lastSeek)
                                    : backBy(std::min(c.record, lastSeek), seek.records);
            sought = true;
        }
    if (wentDown(c, keys, key::home)) {
        c.record = 0;
        sought = true;
    }
    if (wentDown(c, keys, key::end)) {
        c.record = lastSeek;
        sought = true;
    }
    for (int d = 0; d <= 9; ++d)
        if (wentDown(c, keys, key::digit0 + d)) {
            // Splitting off the remainder avoids multiplying the full count: 1234 records at key 7
            // give 123 * 7 + 4 * 7 / 10 = 861 + 2 = 863.
            c.record = std::min(count.whole / 10 * d + count.whole % 10 * d / 10, lastSeek);
            sought = true;
        }
    if (stepped || sought) c.eighthsTowardNext = 0;
    // A key that acted counts even when the record stayed, as Home on record 0 does, so
    // playOneFrame is not run on top of it.
    return stepped || sought || c.record != start;
}

}  // namespace

int speedEighths(int speedStep, bool fastForwardHeld) {
    const int step = std::clamp(speedStep, slowestSpeedStep, fastestSpeedStep);
    // Clamping keeps the shift between 0 and 3: step -2 gives 8 >> 2 = 2 eighths, and f makes that
    // 8, normal speed.
    const int eighths = step >= 0 ? eighthsPerRecord << step : eighthsPerRecord >> -step;
    return fastForwardHeld ? eighths * fastForwardFactor : eighths;
}

SpeedFraction speedFraction(int speedStep, bool fastForwardHeld) {
    const int eighths = speedEighths(speedStep, fastForwardHeld);
    // The eighths are a power of two, so both divisions are exact: 32 becomes 4/1 and 2 becomes
    // 1/4.
    return eighths >= eighthsPerRecord ? SpeedFraction{eighths / eighthsPerRecord, 1}
                                       : SpeedFraction{1, eighthsPerRecord / eighths};
}

std::uint64_t recordAtFrame(std::uint64_t first, std::uint64_t frame, int speedStep) {
    // Multiplies before dividing, which matches the carried eighths: at half speed frames 0 to 3
    // show first, first, first + 1, first + 1.
    return first + frame * static_cast<std::uint64_t>(speedEighths(speedStep, false)) / eighthsPerRecord;
}

std::uint64_t lastPlayedRecord(const RecordCount& count) { return count.shown() > 0 ? count.shown() - 1 : 0; }

std::uint64_t lastSeekRecord(const RecordCount& count) {
    return count.whole > 0 ? count.whole - 1 : lastPlayedRecord(count);
}

bool pressesReplayKey(const ReplayControls& controls, const Keys& keys) {
    for (int k : tableKeys)
        if (wentDown(controls, keys, k)) return true;
    return false;
}

void playOneFrame(ReplayControls& c, bool fastForwardHeld, const RecordCount& count) {
    const std::uint64_t last = lastPlayedRecord(count);
    if (c.record > last) c.record = lastSeekRecord(count);
    const bool atEnd = c.backwards ? c.record == 0 : c.record >= last;
    // Resuming with Space at the end pauses again in the same call; reversing first is what gets
    // away from it.
    if (atEnd) {
        c.paused = true;
        c.eighthsTowardNext = 0;
        return;
    }
    c.eighthsTowardNext += speedEighths(c.speedStep, fastForwardHeld);
    const auto records = static_cast<std::uint64_t>(c.eighthsTowardNext / eighthsPerRecord);
    // The remainder is carried to the next frame: at 1/8 speed seven calls move nothing and the
    // eighth moves one record.
    c.eighthsTowardNext %= eighthsPerRecord;
    c.record = c.backwards ? backBy(c.record, records) : forwardBy(c.record, records, last);
    if (c.backwards ? c.record == 0 : c.record == last) {
        c.paused = true;
        c.eighthsTowardNext = 0;
    }
}

void applyReplayKeys(ReplayControls& c, const Keys& keys, const RecordCount& count) {
    // The recording may have shrunk under the record shown.
    if (c.record > lastPlayedRecord(count)) c.record = lastSeekRecord(count);
    if (wentDown(c, keys, key::space)) c.paused = !c.paused;
    if (wentDown(c, keys, key::rightBracket)) c.speedStep = std::min(c.speedStep + 1, fastestSpeedStep);
    if (wentDown(c, keys, key::leftBracket)) c.speedStep = std::max(c.speedStep - 1, slowestSpeedStep);
    if (wentDown(c, keys, key::backspace)) c.speedStep = 0;
    if (wentDown(c, keys, key::r)) c.backwards = !c.backwards;
    if (wentDown(c, keys, key::i)) c.readoutShown = !c.readoutShown;
    const bool moved = moveByKeys(c, keys, count);
    if (!c.paused && !moved) playOneFrame(c, keys[key::f] != 0, count);
    // Must come after every wentDown test, or no press would be seen.
    c.keysBefore = keys;
}
