// Seeking in a replay: the record at a random place of a recording (1 GiB in
// bench_replay.sh) shown by the player, and a whole touched replay frame that
// jumps there and draws it, each beside its anchor in the same iteration: a
// bare pread of one record at a random offset. The counters "ratio_show" and
// "ratio_frame" are the player's time over the anchor's.
//
//   replay_seek_bench RECORDING [benchmark flags]   the timings
//   replay_seek_bench --replay RECORDING            a replay with seeks all over
//                                                   the recording (for time -v)
//   replay_seek_bench --anchor RECORDING            one pread of one record (its
//                                                   memory anchor)

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "game/frame.h"

namespace {

std::string recordingPath;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

Canvas& benchCanvas() {
    static MemoryCanvas* canvas = new MemoryCanvas;
    return canvas->canvas;
}

std::unique_ptr<Game> touchedReplay() {
    auto game = std::make_unique<Game>();
    game->recordMode = false;
    initSimState(game->sim);
    if (!openPlayer(game->player, recordingPath)) return nullptr;
    game->replay.touched = true;
    game->replay.paused = true;
    return game;
}

void BM_SeekInRecording(benchmark::State& state) {
    auto game = touchedReplay();
    const int fd = open(recordingPath.c_str(), O_RDONLY);
    if (!game || fd < 0) {
        state.SkipWithError("cannot open the recording");
        return;
    }
    const std::uint64_t records = countRecords(game->player).whole;
    std::mt19937_64 random(14);
    double anchorSeconds = 0, showSeconds = 0, frameSeconds = 0;
    char bytes[sizeof(FrameRecord)];
    for (auto _ : state) {
        auto start = Clock::now();
        const ssize_t got = pread(fd, bytes, sizeof bytes, static_cast<off_t>(random() % records * sizeof bytes));
        benchmark::DoNotOptimize(got);
        anchorSeconds += secondsSince(start);

        start = Clock::now();
        benchmark::DoNotOptimize(showRecord(game->player, game->sim, random() % records));
        showSeconds += secondsSince(start);

        game->replay.record = random() % records;
        start = Clock::now();
        runReplayFrame(*game, benchCanvas(), Keys{});
        frameSeconds += secondsSince(start);
    }
    close(fd);
    const double n = static_cast<double>(state.iterations());
    state.counters["anchor_pread_us"] = anchorSeconds / n * 1e6;
    state.counters["show_us"] = showSeconds / n * 1e6;
    state.counters["frame_us"] = frameSeconds / n * 1e6;
    state.counters["ratio_show"] = showSeconds / anchorSeconds;
    state.counters["ratio_frame"] = frameSeconds / anchorSeconds;
    state.counters["records"] = static_cast<double>(records);
}

BENCHMARK(BM_SeekInRecording)->Unit(benchmark::kMicrosecond);

// A replay watched with every kind of jump: End, Home, the tenths, long and
// short seeks and steps, each followed by a few frames of playing.
int replayWithSeeks() {
    auto game = touchedReplay();
    if (!game) return 1;
    const int jumps[] = {key::end, key::home, key::digit0 + 5, key::up,    key::digit0 + 9, key::down,
                         key::left, key::right, key::period,    key::comma, key::digit0 + 1};
    for (int round = 0; round < 20; ++round)
        for (int jump : jumps) {
            Keys keys{};
            keys[jump] = 1;
            runReplayFrame(*game, benchCanvas(), keys);
            keys[jump] = 0;
            keys[key::space] = 1;
            runReplayFrame(*game, benchCanvas(), keys);
            for (int frame = 0; frame < 5; ++frame) runReplayFrame(*game, benchCanvas(), Keys{});
        }
    std::printf("replayed with seeks up to record %llu of %llu\n",
                static_cast<unsigned long long>(game->player.shownRecord),
                static_cast<unsigned long long>(countRecords(game->player).whole));
    return 0;
}

int preadOneRecord() {
    const int fd = open(recordingPath.c_str(), O_RDONLY);
    if (fd < 0) return 1;
    char bytes[sizeof(FrameRecord)];
    const ssize_t got = pread(fd, bytes, sizeof bytes, 0);
    close(fd);
    return got == static_cast<ssize_t>(sizeof bytes) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && (std::strcmp(argv[1], "--replay") == 0 || std::strcmp(argv[1], "--anchor") == 0)) {
        recordingPath = argv[2];
        return std::strcmp(argv[1], "--replay") == 0 ? replayWithSeeks() : preadOneRecord();
    }
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: replay_seek_bench RECORDING [benchmark flags] | --replay RECORDING | --anchor RECORDING\n");
        return 2;
    }
    recordingPath = argv[1];
    argv[1] = argv[0];
    --argc;
    ++argv;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
