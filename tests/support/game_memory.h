#pragma once
// How many frames a running game has completed, read from the game itself:
// the frame counter of its one Game value, found through the program's
// symbol table and read from /proc/PID/mem while the game is stopped.
// Wall-clock time would only bound it from above.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "tests/support/e2e.h"

namespace e2e {

class GameFrameCounter {
public:
    explicit GameFrameCounter(const std::string& program);
    // False when the program's symbol table holds no Game value.
    bool found() const { return frameCountOffset_.has_value(); }

    // Stops the game (SIGSTOP, waiting until it is stopped) and reads its
    // frame counter; SIGCONT lets it go on.
    std::optional<std::int32_t> stopAndCount(Child& game) const;

private:
    std::string program_;
    std::optional<unsigned long> frameCountOffset_;  // from where the program is loaded
};

}  // namespace e2e
