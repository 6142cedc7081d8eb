#pragma once
// Pictures of levels: edges in the game's red on black, the vehicle's start
// pose, and optionally the body point's path of a recorded ride.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "level/goal_format.h"
#include "tools/level/level_file.h"
#include "tools/level/shapes.h"

namespace leveltool {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3
};

// Where world points land in the picture: pixel = (world - origin) * scale.
struct PictureFrame {
    double originX = 0, originY = 0, scale = 1;
};

constexpr int defaultPictureWidth = 1600;
constexpr int ridePathMarkEvery = 30;  // frames between marks on a ride's path

// The whole level, its finish and gates, the start pose and the ride fit in
// `width` pixels across; the height follows from the level's proportions.
Picture renderLevel(const std::vector<FileTriangle>& triangles, const std::vector<Point>& ridePath, int width,
                    PictureFrame* frameUsed = nullptr, const std::optional<Goal>& goal = std::nullopt);

// Returns "" on success, else what went wrong.
std::string writePng(const std::string& path, const Picture& picture);

// Frames whose body point lies farther than this from the start are left out
// of a picture: farther than any ride goes, and a box that size would shrink
// the level out of sight (or overflow).
constexpr double rideReach = 1e7;

struct RidePath {
    std::vector<Point> points;  // the body point of every frame drawn
    std::size_t frames = 0;     // frames in the recording
    std::size_t leftOut = 0;    // frames beyond rideReach or not numbers
};

// The body point's path of a recording. A file that is not one (not whole
// 64-byte records, a first frame that is no start of a ride) is refused:
// returns "" on success, else what is wrong.
std::string readRidePath(const std::string& path, RidePath& ride);

// Whether a file of fileSize bytes that starts with `start` is a recording:
// whole 64-byte records, the first of them a pose of the vehicle.
bool looksLikeRecording(const std::string& start, std::size_t fileSize);

}  // namespace leveltool
