/*
 * Decodes the leading bytes of a level file into its count, triangles and goal: what the file
 * holds is judged by fileSize, while contents come only from the bytes passed in.
 */
#include "level/level_format.h"

LevelBytes decodeLevel(const std::string& bytes, std::size_t fileSize) {
    LevelBytes level;
    level.opened = true;
    if (bytes.size() < levelCountBytes) return level;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    level.hasCount = true;
    level.announced = decodeInt32LE(data);
    // Cannot wrap, since fileSize is at least bytes.size(), checked above. A partial last triangle
    // is dropped: 60 bytes give 56 / 24 = 2.
    const std::size_t available = (fileSize - levelCountBytes) / levelTriangleBytes;
    const std::size_t wanted = level.announced > 0 ? static_cast<std::size_t>(level.announced) : 0;
    level.present = std::min(wanted, available);
    const std::size_t decoded = std::min({level.present, (bytes.size() - levelCountBytes) / levelTriangleBytes,
                                          static_cast<std::size_t>(maxTriangles)});
    level.triangles.resize(decoded);
    for (std::size_t i = 0; i < decoded; ++i)
        level.triangles[i] = fileTriangleAt(data + levelCountBytes + levelTriangleBytes * i);
    // When triangles are missing, any leftover bytes belong to an unfinished one, so no goal is
    // looked for.
    if (level.present == wanted) {
        const std::size_t tailAt = levelCountBytes + levelTriangleBytes * level.present;
        level.extraBytes = fileSize - tailAt;
        if (tailAt < bytes.size()) {
            level.goal = decodeGoalBlock(data + tailAt, std::min(bytes.size() - tailAt, maxGoalBlockBytes));
            if (level.goal.status == GoalBlockStatus::Read) level.extraBytes -= level.goal.bytes;
        }
    }
    return level;
}
