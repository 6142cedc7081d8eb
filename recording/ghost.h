#pragma once
// A ghost: another ride's vehicle, shown beside the rider at the record of
// the same index, straight from that ride's recording. Nothing is simulated
// and nothing is shared with the rider's physics; after its last record the
// ghost stays at its last pose. Its recording is read at the offsets of its
// records, so nothing is loaded whole. A ghost races on the course it was
// ridden on: the first level of its ride log must be the course in use, byte
// for byte.

#include <cstdint>
#include <string>

#include "physics/vec2.h"
#include "recording/ride_log.h"

// Where the ghost's vehicle is at one record: its three bodies, its centre
// point and the wheel that drove then.
struct GhostPose {
    Vec2 pos[3] = {Vec2(0.0), Vec2(0.0), Vec2(0.0)};
    Vec2 centre = Vec2(0.0);
    std::int32_t driveWheel = 1;
};

struct Ghost {
    int fd = -1;  // -1: no ghost
    std::string path;
    std::uint64_t records = 0;  // whole records when it was opened
    RideLog log;                // for the wheel that drove at each record
    std::string course;         // the level file bytes of the course it was ridden on
    GhostPose pose;             // the last record read

    Ghost() = default;
    ~Ghost();
    Ghost(const Ghost&) = delete;
    Ghost& operator=(const Ghost&) = delete;
};

inline bool ghostShown(const Ghost& ghost) { return ghost.fd >= 0; }

// Opens the ride at path as a ghost over the course whose level file bytes are
// courseLevel. "" on success; otherwise why there is no ghost, in words that
// follow the ghost's quoted path ("was ridden on another course ..."), and the
// ghost stays closed.
std::string openGhost(Ghost& ghost, const std::string& path, const std::string& courseLevel);
void closeGhost(Ghost& ghost);

// The ghost at record `index` of its ride, or at its last record past the
// end. A record that can no longer be read (the file shrank) leaves the pose
// as it was.
const GhostPose& ghostPoseAt(Ghost& ghost, std::uint64_t index);

// A ghost as one frame erases and draws it: the pose the frame before drew,
// repainted in black, and the pose this frame draws first of all, under the
// level and the rider. Null: nothing to erase, or nothing to draw.
struct GhostFrame {
    const GhostPose* erased = nullptr;
    const GhostPose* drawn = nullptr;
};

// A ghost on a canvas: the ride raced and the pose the last frame drew of it
// (onScreen false: none since the canvas was black).
struct SceneGhost {
    Ghost ride;
    bool onScreen = false;
    GhostPose drawn;
};
// The ghost's part of a frame that shows record `record`: what the frame
// before drew, and the ride's pose at that record when there is a ghost.
GhostFrame ghostFrameAt(SceneGhost& ghost, std::uint64_t record);
// After drawScene: what it drew of the ghost is what the next frame erases.
void keepDrawnGhost(SceneGhost& ghost, const GhostFrame& frame);
