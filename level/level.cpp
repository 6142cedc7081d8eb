#include "level/level.h"

#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/regular_file.h"

namespace {

// The goal block (or nothing) that follows the triangles.
void storeGoal(Level& level, LevelLoadResult& result, const std::string& tail) {
    const GoalBlockRead read = decodeGoalBlock(tail);
    result.goalStatus = read.status;
    result.goalProblem = read.problem;
    if (read.status == GoalBlockStatus::Read)
        level.goal = read.goal;
    else
        level.goal.reset();
}

// Where the goal block starts: after every triangle the count announces.
std::size_t tailOffset(std::int32_t announced) {
    return levelCountBytes + levelTriangleBytes * static_cast<std::size_t>(announced > 0 ? announced : 0);
}

// The count has been read; reads the triangles it announces (up to the cap)
// with readBody, which fills a buffer of the size asked for and says whether
// it could, then the bytes after all announced triangles (at most a goal
// block's worth) with readTail. The level changes only when all of the
// triangles were there.
template <typename ReadBody, typename ReadTail>
LevelLoadResult storeLevel(Level& level, std::int32_t announced, ReadBody readBody, ReadTail readTail) {
    LevelLoadResult result{LevelLoadStatus::Loaded, announced, level.triangleCount};
    const std::int32_t wanted = announced > maxTriangles ? maxTriangles : announced;
    if (wanted <= 0) {
        // Nothing to read: the level is empty, and a negative count is kept as
        // the file gives it (every user loops while index < triangleCount).
        level.triangleCount = announced;
        indexLevel(level);
        result.stored = level.triangleCount;
        storeGoal(level, result, readTail());
        return result;
    }

    // Read into a scratch buffer first, so a short file never leaves a
    // half-replaced level behind.
    std::vector<unsigned char> body(static_cast<std::size_t>(wanted) * levelTriangleBytes);
    if (!readBody(body)) {
        result.status = LevelLoadStatus::Truncated;
        return result;
    }

    // The game re-reads its level every 1000 frames, mostly unchanged: the
    // boxes and the grid are rebuilt only when a vertex or the count changed.
    bool changed = wanted != level.triangleCount;
    for (std::size_t i = 0; i < static_cast<std::size_t>(wanted); ++i) {
        const FileTriangle t = fileTriangleAt(&body[i * levelTriangleBytes]);
        for (std::size_t k = 0; k < 3; ++k) {
            const Vec2 vertex(levelScale * t[2 * k], levelScale * t[2 * k + 1]);
            Vec2& stored = level.levelVerts[3 * i + k];
            changed = changed || vertex.x != stored.x || vertex.y != stored.y;
            stored = vertex;
        }
    }
    level.triangleCount = wanted;
    if (changed) indexLevel(level);
    storeGoal(level, result, readTail());
    result.stored = wanted;
    result.status = wanted < announced ? LevelLoadStatus::Clipped : LevelLoadStatus::Loaded;
    return result;
}

std::int32_t storedCount(const Level& level) { return level.triangleCount > 0 ? level.triangleCount : 0; }

// A stored coordinate back in file units. Levels loaded from files divide
// exactly; one put together in memory may hold anything, and gets the
// nearest file unit toward zero (0 for what no file unit can be).
std::int32_t fileUnits(double world) {
    const double units = world / levelScale;
    if (!(units > -2147483649.0 && units < 2147483648.0)) return 0;
    return static_cast<std::int32_t>(units);
}

}  // namespace

LevelLoadResult loadLevel(Level& level, const std::string& path) {
    LevelLoadResult result{LevelLoadStatus::Unopened, 0, level.triangleCount};
    // A FIFO or a device in the level's place is never read: opening a FIFO
    // would wait for a writer, and the game with it.
    const platform::RegularFile file = platform::openRegularFile(path);
    if (!file.ok()) return result;
    unsigned char countBytes[levelCountBytes];
    if (platform::readFully(file.fd, countBytes, sizeof countBytes) != static_cast<long>(sizeof countBytes)) {
        ::close(file.fd);
        result.status = LevelLoadStatus::NoCount;
        return result;
    }
    const std::int32_t announced = decodeInt32LE(countBytes);
    auto readBody = [&file](std::vector<unsigned char>& body) {
        return platform::readFully(file.fd, body.data(), body.size()) == static_cast<long>(body.size());
    };
    auto readTail = [&file, announced]() {
        std::string tail(maxGoalBlockBytes, '\0');
        const ssize_t got = ::pread(file.fd, tail.data(), tail.size(), static_cast<off_t>(tailOffset(announced)));
        tail.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        return tail;
    };
    result = storeLevel(level, announced, readBody, readTail);
    ::close(file.fd);
    return result;
}

LevelLoadResult loadLevelBytes(Level& level, const std::string& bytes) {
    if (bytes.size() < levelCountBytes) return {LevelLoadStatus::NoCount, 0, level.triangleCount};
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::int32_t announced = decodeInt32LE(data);
    auto readBody = [&](std::vector<unsigned char>& body) {
        if (bytes.size() - levelCountBytes < body.size()) return false;
        std::memcpy(body.data(), data + levelCountBytes, body.size());
        return true;
    };
    auto readTail = [&]() {
        const std::size_t at = tailOffset(announced);
        return at < bytes.size() ? bytes.substr(at, maxGoalBlockBytes) : std::string();
    };
    return storeLevel(level, announced, readBody, readTail);
}

std::string levelFileBytes(const Level& level) {
    const std::int32_t count = storedCount(level);
    std::string out;
    out.reserve(levelCountBytes + levelTriangleBytes * static_cast<std::size_t>(count));
    appendInt32LE(out, count);
    // Loaded vertices are file integers times 1.5, exactly: dividing gives
    // the integers back.
    for (std::int32_t v = 0; v < 3 * count; ++v) {
        appendInt32LE(out, fileUnits(level.levelVerts[v].x));
        appendInt32LE(out, fileUnits(level.levelVerts[v].y));
    }
    if (level.goal) out += encodeGoalBlock(*level.goal);
    return out;
}

bool sameLevel(const Level& a, const Level& b) {
    const std::int32_t count = storedCount(a);
    if (count != storedCount(b) || a.goal != b.goal) return false;
    return std::memcmp(a.levelVerts.data(), b.levelVerts.data(), sizeof(Vec2) * 3 * static_cast<std::size_t>(count)) == 0;
}

void indexLevel(Level& level) {
    const std::int32_t count = storedCount(level);
    computeTriangleBounds(level.levelVerts.data(), count, level.bounds.data());
    buildTriangleGrid(level.bounds.data(), count, levelGridReach, level.grid);
}

// The failure texts call the level empty, which holds when nothing was stored before the load, as
// at start-up; after a failed reload the old level would still be there.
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

std::string describeGoalLoad(const LevelLoadResult& result, const std::string& path) {
    if (result.goalStatus != GoalBlockStatus::Damaged) return "";
    return "Level \"" + path + "\": its goal block " + result.goalProblem + "; riding it without a finish.";
}
