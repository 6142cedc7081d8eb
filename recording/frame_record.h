#pragma once
// One recorded frame, as a recording holds it: 64 bytes, the three body
// positions and then the centre point, each x then y as a little-endian
// double. The recorder, the player, the ghost, the game's check of a file
// given to replay, the cutter and the level tool all take it from here.

#include <cmath>
#include <cstddef>
#include <cstring>

#include "physics/vec2.h"

struct FrameRecord {
    Vec2 pos[3];
    Vec2 centre;
};
constexpr std::size_t frameRecordBytes = 64;
static_assert(sizeof(FrameRecord) == frameRecordBytes, "a frame record is 64 bytes on disk");
// Records are stored in the machine's own order, which is little-endian.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "recordings are little-endian");

// The first `length` bytes of a record (all 64, or as far as a partial last
// record goes) over `record`: each field the bytes do not reach keeps its value.
inline void decodeFrameRecord(const void* bytes, std::size_t length, FrameRecord& record) {
    std::memcpy(&record, bytes, length < frameRecordBytes ? length : frameRecordBytes);
}

// Records of real rides hold finite numbers of normal size, the bodies and
// the centre within reach of each other. A ride's bodies can be flung far
// apart (the spread key, pressed again and again, throws them thousands of
// units and more), so the reach is a million units on each axis: far beyond
// a start or a cut of any ride a player makes, and still far below what the
// doubles of a file that is no recording spread over.
constexpr double maxPoseSpread = 1e6;

inline bool isPoseCoordinate(double v) { return std::isfinite(v) && std::fpclassify(v) != FP_SUBNORMAL; }

// Whether a record can be a pose of the vehicle: how a file given as a
// recording is told from one that is not.
inline bool isVehiclePose(const FrameRecord& record) {
    const Vec2 points[4] = {record.pos[0], record.pos[1], record.pos[2], record.centre};
    for (const Vec2& p : points)
        if (!isPoseCoordinate(p.x) || !isPoseCoordinate(p.y)) return false;
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (std::fabs(points[i].x - points[j].x) > maxPoseSpread || std::fabs(points[i].y - points[j].y) > maxPoseSpread)
                return false;
    return true;
}
