// Makes the ride the check benchmark times: a level of exactly 5000
// triangles (a long bumpy ground, walled at both ends) and the log of a
// one-hour ride on it (225,000 frames with the keys held and pressed as a
// rider would), beside a stand-in recording of as many records. skorva-ride
// rerun turns the two into a real ride and its recording.
//
//   ride_bench_fixture DIR   writes DIR/level.lev, DIR/seed.rec, DIR/seed.rec.ride

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "level/level_format.h"
#include "platform/frame_rhythm.h"
#include "recording/recording.h"
#include "recording/ride_log.h"

namespace {

constexpr std::int32_t rideFrames = framesPerHour;  // an hour of riding

// 4996 triangles of ground in pairs (a bump every other pair) and two walls
// of two triangles each: 5000.
std::vector<FileTriangle> bumpyGround() {
    std::vector<FileTriangle> level;
    constexpr std::int32_t width = 40, top = 300, bottom = 500, walls = 2;
    constexpr std::int32_t pairs = (maxTriangles - 2 * walls) / 2;
    const std::int32_t left = -pairs / 2 * width;
    for (std::int32_t i = 0; i < pairs; ++i) {
        const std::int32_t x0 = left + i * width, x1 = x0 + width;
        const std::int32_t peak = i % 2 == 0 ? top - 6 : top;
        level.push_back({x0, top, x1, peak, x1, bottom});
        level.push_back({x0, top, x1, bottom, x0, bottom});
    }
    const std::int32_t right = left + pairs * width;
    for (const std::int32_t x : {left - 200, right}) {
        level.push_back({x, -3000, x + 200, -3000, x + 200, bottom});
        level.push_back({x, -3000, x + 200, bottom, x, bottom});
    }
    return level;
}

// Up held nearly all the time; the drive wheel switched every 20 seconds so
// the ride goes back and forth; now and then a boost, a rotation, a brake.
std::vector<RideKeyChange> riderKeys() {
    std::vector<RideKeyChange> keys;
    auto press = [&keys](std::int32_t from, std::int32_t to, int code) {
        keys.push_back({from, static_cast<std::uint16_t>(code), true});
        keys.push_back({to, static_cast<std::uint16_t>(code), false});
    };
    for (std::int32_t start = 0; start < rideFrames; start += 1250) {
        press(start + 10, start + 1200, key::up);
        if ((start / 1250) % 2 == 1) press(start + 1210, start + 1211, key::space);
        if ((start / 1250) % 3 == 0) press(start + 600, start + 601, key::q);
        if ((start / 1250) % 5 == 0) press(start + 800, start + 830, key::right);
        if ((start / 1250) % 7 == 0) press(start + 1000, start + 1040, key::down);
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const RideKeyChange& a, const RideKeyChange& b) { return a.frame < b.frame; });
    return keys;
}

bool write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: ride_bench_fixture DIR\n";
        return 2;
    }
    const std::string dir = argv[1];
    const std::string level = encodeLevelFile(bumpyGround());
    RideLog log;
    log.header.programVersion = "bench";
    log.header.levelPath = "level.lev";
    log.levels.push_back({0, level});
    log.keyChanges = riderKeys();
    log.end = RideLogEnd{rideFrames, RideEnd::Escape};
    const std::string seed = dir + "/seed.rec";
    if (!write(dir + "/level.lev", level) || !write(rideLogPathFor(seed), encodeRideLog(log)) ||
        !write(seed, std::string(static_cast<std::size_t>(rideFrames) * sizeof(FrameRecord), '\0'))) {
        std::cerr << "ride_bench_fixture: cannot write into " << dir << "\n";
        return 1;
    }
    return 0;
}
