#pragma once
// Pictures of levels: edges in the game's red on black, the vehicle's start
// pose, and optionally the body point's path of a recorded ride.

#include <cstdint>
#include <string>
#include <vector>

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

// The whole level, the start pose and the ride fit in `width` pixels across;
// the height follows from the level's proportions.
Picture renderLevel(const std::vector<FileTriangle>& triangles, const std::vector<Point>& ridePath, int width,
                    PictureFrame* frameUsed = nullptr);

// Returns "" on success, else what went wrong.
std::string writePng(const std::string& path, const Picture& picture);

// The body point's position in every frame of a recording.
bool readRidePath(const std::string& path, std::vector<Point>& bodyPath);

}  // namespace leveltool
