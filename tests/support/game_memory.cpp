/*
 * Reads the frame counter of a running game directly from its memory. The constructor works out
 * once how far the counter lies from the program's load address; stopAndCount halts the process,
 * looks up that address and reads the value. This needs Linux's /proc, the nm tool, and a test
 * built with the same Game layout as the program. The game stays stopped afterwards, with or
 * without a result, until someone sends SIGCONT.
 */
#include "tests/support/game_memory.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "game/game.h"

namespace e2e {

namespace {

std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// Address of the program's Game value relative to where the program is loaded.
std::optional<unsigned long> gameSymbolOffset(const std::string& program) {
    std::istringstream symbols(commandOutput("nm --defined-only '" + program + "'"));
    std::string line;
    while (std::getline(symbols, line)) {
        std::istringstream fields(line);
        // The name compared below is the mangled form of a variable called game in an unnamed
        // namespace, so renaming or moving that variable breaks the lookup.
        std::string address, type, name;
        if (fields >> address >> type >> name && name == "_ZN12_GLOBAL__N_14gameE")
            return std::stoul(address, nullptr, 16);
    }
    return std::nullopt;
}

// Where the process's program file is mapped from its first byte.
std::optional<unsigned long> loadBase(pid_t pid, const std::string& program) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, path;
        fields >> range >> perms >> offset >> device >> inode >> path;
        // The paths must match exactly, so program has to be absolute, as the kernel lists it.
        // Mappings without a file leave path empty and are passed over.
        if (path == program && std::stoul(offset, nullptr, 16) == 0)
            return std::stoul(range.substr(0, range.find('-')), nullptr, 16);
    }
    return std::nullopt;
}

bool isStopped(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself contain spaces or a ')', so the last
    // one is sought. In "42 (skorva) T" the state letter is two characters after it.
    const std::size_t close = all.rfind(')');
    return close != std::string::npos && all.size() > close + 2 && all[close + 2] == 'T';
}

std::optional<std::int32_t> readInt32(pid_t pid, unsigned long address) {
    const int mem = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
    if (mem < 0) return std::nullopt;
    std::int32_t value = 0;
    // In this file the offset is the address in the other process. An unmapped address makes the
    // read fail, which ends as nullopt.
    const ssize_t got = pread(mem, &value, sizeof value, static_cast<off_t>(address));
    close(mem);
    if (got != sizeof value) return std::nullopt;
    return value;
}

}  // namespace

GameFrameCounter::GameFrameCounter(const std::string& program) : program_(program) {
    const std::optional<unsigned long> symbol = gameSymbolOffset(program);
    // Leaves frameCountOffset_ empty, and stopAndCount then returns nullopt.
    if (!symbol) return;
    // A real Game is built only to measure the distance from its start to sim.frameCount, which is
    // added to the symbol's offset.
    const auto layout = std::make_unique<Game>();
    frameCountOffset_ = *symbol + static_cast<unsigned long>(reinterpret_cast<const char*>(&layout->sim.frameCount) -
                                                             reinterpret_cast<const char*>(layout.get()));
}

std::optional<std::int32_t> GameFrameCounter::stopAndCount(Child& game) const {
    game.signal(SIGSTOP);
    // SIGSTOP takes effect some time after kill returns, so the state is polled, for about a
    // second at most (200 times 5 ms). Reading earlier could catch a counter that is still moving.
    for (int tries = 0; tries < 200 && !isStopped(game.pid()); ++tries) sleepSeconds(0.005);
    if (!isStopped(game.pid()) || !frameCountOffset_) return std::nullopt;
    const std::optional<unsigned long> base = loadBase(game.pid(), program_);
    if (!base) return std::nullopt;
    return readInt32(game.pid(), *base + *frameCountOffset_);
}

}  // namespace e2e
