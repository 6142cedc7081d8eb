#include "level/level.h"

#include <cstring>
#include <fstream>
#include <vector>

LevelLoadResult loadLevel(Level& level, const std::string& path) {
    LevelLoadResult result{LevelLoadStatus::Unopened, 0, level.triangleCount};
    std::ifstream in(path, std::ios::binary);
    if (!in) return result;

    unsigned char countBytes[levelCountBytes];
    if (!in.read(reinterpret_cast<char*>(countBytes), sizeof countBytes)) {
        result.status = LevelLoadStatus::NoCount;
        return result;
    }
    result.announced = decodeInt32LE(countBytes);

    const std::int32_t wanted = result.announced > maxTriangles ? maxTriangles : result.announced;
    if (wanted <= 0) {
        // Nothing to read: the level is empty, and a negative count is kept as
        // the file gives it (every user loops while index < triangleCount).
        level.triangleCount = result.announced;
        indexLevel(level);
        result.status = LevelLoadStatus::Loaded;
        result.stored = level.triangleCount;
        return result;
    }

    // Read into a scratch buffer first, so a short file never leaves a
    // half-replaced level behind.
    std::vector<unsigned char> body(static_cast<std::size_t>(wanted) * levelTriangleBytes);
    in.read(reinterpret_cast<char*>(body.data()), static_cast<std::streamsize>(body.size()));
    if (static_cast<std::size_t>(in.gcount()) != body.size()) {
        result.status = LevelLoadStatus::Truncated;
        return result;
    }

    // The game re-reads its level every 1000 frames, mostly unchanged: the
    // boxes and the grid are rebuilt only when a vertex or the count changed.
    bool changed = wanted != level.triangleCount;
    for (std::size_t v = 0; v < static_cast<std::size_t>(wanted) * 3; ++v) {
        const double x = decodeInt32LE(&body[v * 8]);
        const double y = decodeInt32LE(&body[v * 8 + 4]);
        const Vec2 vertex(levelScale * x, levelScale * y);
        changed = changed || vertex.x != level.levelVerts[v].x || vertex.y != level.levelVerts[v].y;
        level.levelVerts[v] = vertex;
    }
    level.triangleCount = wanted;
    if (changed) indexLevel(level);
    result.stored = wanted;
    result.status = wanted < result.announced ? LevelLoadStatus::Clipped : LevelLoadStatus::Loaded;
    return result;
}

void indexLevel(Level& level) {
    const std::int32_t count = level.triangleCount > 0 ? level.triangleCount : 0;
    computeTriangleBounds(level.levelVerts.data(), count, level.bounds.data());
    buildTriangleGrid(level.bounds.data(), count, levelGridReach, level.grid);
}

std::string describeLevelLoad(const LevelLoadResult& result, const std::string& path) {
    switch (result.status) {
        case LevelLoadStatus::Loaded:
            return "";
        case LevelLoadStatus::Clipped:
            return "Level \"" + path + "\" has " + std::to_string(result.announced) +
                   " triangles; using the first " + std::to_string(maxTriangles) + ".";
        case LevelLoadStatus::Unopened:
            return "Level \"" + path + "\" cannot be opened; the level is empty.";
        case LevelLoadStatus::NoCount:
            return "Level \"" + path + "\" is too short to hold a triangle count; the level is empty.";
        case LevelLoadStatus::Truncated:
            return "Level \"" + path + "\" is shorter than its " + std::to_string(result.announced) +
                   " triangles; the level is empty.";
    }
    return "";
}
