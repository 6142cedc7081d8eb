/*
 * Turns a goal into the bytes of its block and back. Encoding takes the boxes as they are given,
 * while decoding checks tag, size, checksum, version and boxes in turn and returns at the first
 * failure. Both sides take the size from goalBlockBytes and must agree on the order of the fields.
 */
#include "level/goal_format.h"

#include <algorithm>
#include <cstring>

#include "level/level_format.h"
#include "platform/crc32.h"

namespace {

std::uint32_t checksumOf(const unsigned char* bytes, std::size_t size) { return platform::crc32(bytes, size); }

std::uint32_t uint32At(const unsigned char* bytes) { return static_cast<std::uint32_t>(decodeInt32LE(bytes)); }

GoalBox boxAt(const unsigned char* bytes) {
    return {decodeInt32LE(bytes), decodeInt32LE(bytes + 4), decodeInt32LE(bytes + 8), decodeInt32LE(bytes + 12)};
}

void appendBox(std::string& out, const GoalBox& box) {
    appendInt32LE(out, box.x0);
    appendInt32LE(out, box.y0);
    appendInt32LE(out, box.x1);
    appendInt32LE(out, box.y1);
}

GoalBlockRead damaged(std::string problem) {
    GoalBlockRead read;
    read.status = GoalBlockStatus::Damaged;
    read.problem = std::move(problem);
    return read;
}

}  // namespace

// Equal edges are refused too: x0 5 with x1 5 has no width.
std::string goalBoxProblem(const GoalBox& box) {
    if (box.x0 >= box.x1) return "x0 " + std::to_string(box.x0) + " is not below x1 " + std::to_string(box.x1);
    if (box.y0 >= box.y1) return "y0 " + std::to_string(box.y0) + " is not below y1 " + std::to_string(box.y1);
    return "";
}

std::string encodeGoalBlock(const Goal& goal) {
    std::string out(goalTag, sizeof goalTag);
    // The length leaves out the tag and itself, 8 bytes: two gates give 16 + 48 + 4 - 8 = 60.
    appendInt32LE(out, static_cast<std::int32_t>(goalBlockBytes(goal.gates.size()) - 8));
    appendInt32LE(out, static_cast<std::int32_t>(goalVersion));
    appendInt32LE(out, static_cast<std::int32_t>(goal.gates.size()));
    appendBox(out, goal.finish);
    for (const GoalBox& gate : goal.gates) appendBox(out, gate);
    // Covers everything appended so far, so it has to stay the last field.
    appendInt32LE(out, static_cast<std::int32_t>(
                           checksumOf(reinterpret_cast<const unsigned char*>(out.data()), out.size())));
    return out;
}

GoalBlockRead decodeGoalBlock(const unsigned char* tail, std::size_t size) {
    // A tail shorter than the tag is compared over its own length: "GO" passes and is then
    // reported as cut short, while "GX" is Absent.
    if (size == 0 || std::memcmp(tail, goalTag, std::min(size, sizeof goalTag)) != 0) return {};
    if (size < goalHeadBytes) return damaged("is cut short");
    const std::uint32_t length = uint32At(tail + 4);
    const std::uint32_t version = uint32At(tail + 8);
    const std::uint32_t gates = uint32At(tail + 12);
    // Limiting the count first keeps the whole block at 548 bytes or less, so the size computed
    // from it cannot overflow.
    if (gates > maxGates) return damaged("has " + std::to_string(gates) + " gates, more than " + std::to_string(maxGates));
    const std::size_t whole = goalBlockBytes(gates);
    if (length != whole - 8) return damaged("has a length of " + std::to_string(length) + " for " + std::to_string(gates) + " gates");
    // Only a lack of bytes is an error; bytes beyond the block are ignored.
    if (size < whole) return damaged("is cut short");
    if (checksumOf(tail, whole - 4) != uint32At(tail + whole - 4)) return damaged("fails its checksum");
    // Checked after the checksum, so a version number altered by damage is reported as a failed
    // checksum.
    if (version != goalVersion) return damaged("has version " + std::to_string(version) + ", which this program does not know");
    GoalBlockRead read;
    read.goal.finish = boxAt(tail + goalHeadBytes);
    // The finish box fills bytes 16 to 31, hence the 1 + g: gate 0 starts at 32.
    for (std::uint32_t g = 0; g < gates; ++g) read.goal.gates.push_back(boxAt(tail + goalHeadBytes + goalBoxBytes * (1 + g)));
    std::string problem = goalBoxProblem(read.goal.finish);
    for (std::size_t g = 0; g < read.goal.gates.size() && problem.empty(); ++g) problem = goalBoxProblem(read.goal.gates[g]);
    if (!problem.empty()) return damaged("holds an impossible box (" + problem + ")");
    read.status = GoalBlockStatus::Read;
    read.bytes = whole;
    return read;
}
