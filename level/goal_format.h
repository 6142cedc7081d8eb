#pragma once
// The goal block of a level file: a finish box and up to maxGates gates,
// passed in order, kept after the last triangle. Readers that take only the
// count and the triangles (the game's loader, and games from before goals)
// never see it.
//
//   offset   size  field
//   0        4     tag "GOAL"
//   4        4     uint32 length of the rest of the block, 28 + 16 G
//   8        4     uint32 version (1)
//   12       4     uint32 G, the number of gates (0 .. 32)
//   16       16    the finish box: int32 x0 y0 x1 y1 in file units
//   32       16 G  the gate boxes in the order they are passed, the same way
//   32+16G   4     uint32 CRC-32 (zlib's) of bytes 0 .. 31 + 16 G
//
// All numbers little-endian. Every box has x0 < x1 and y0 < y1.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr char goalTag[4] = {'G', 'O', 'A', 'L'};
constexpr std::uint32_t goalVersion = 1;
constexpr std::size_t maxGates = 32;
constexpr std::size_t goalBoxBytes = 16;
constexpr std::size_t goalHeadBytes = 16;  // tag, length, version, gate count
constexpr std::size_t goalBlockBytes(std::size_t gates) { return goalHeadBytes + goalBoxBytes * (1 + gates) + 4; }
constexpr std::size_t maxGoalBlockBytes = goalBlockBytes(maxGates);

// Whether `extra` bytes after a level's triangles have the size of a goal
// block: a ride log takes a level entry that long, and what the block holds
// is judged only when the level is used.
constexpr bool isGoalBlockLength(std::uint64_t extra) {
    return extra >= goalBlockBytes(0) && extra <= maxGoalBlockBytes && (extra - goalBlockBytes(0)) % goalBoxBytes == 0;
}

// A box in file units, x0 < x1 and y0 < y1.
struct GoalBox {
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const GoalBox& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
    bool operator!=(const GoalBox& o) const { return !(*this == o); }
};

struct Goal {
    GoalBox finish;
    std::vector<GoalBox> gates;  // passed in this order
    bool operator==(const Goal& o) const { return finish == o.finish && gates == o.gates; }
    bool operator!=(const Goal& o) const { return !(*this == o); }
};

// "" for a box a goal may hold, else what is wrong with it.
std::string goalBoxProblem(const GoalBox& box);

// The block's bytes, checksum included.
std::string encodeGoalBlock(const Goal& goal);

enum class GoalBlockStatus {
    Absent,   // nothing after the triangles, or bytes that are no goal block
    Read,     // a whole goal block with a good checksum
    Damaged,  // a goal block cut short, with a bad checksum or impossible contents
};

struct GoalBlockRead {
    GoalBlockStatus status = GoalBlockStatus::Absent;
    Goal goal;            // when Read
    std::string problem;  // when Damaged: "is cut short", "fails its checksum", ...
    std::size_t bytes = 0;  // the block's length when Read
};

// Reads the bytes that follow the last triangle. A tail that begins with the
// tag (or is a beginning of it) is a goal block; anything else is not.
GoalBlockRead decodeGoalBlock(const unsigned char* tail, std::size_t size);
inline GoalBlockRead decodeGoalBlock(const std::string& tail) {
    return decodeGoalBlock(reinterpret_cast<const unsigned char*>(tail.data()), tail.size());
}
