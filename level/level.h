#pragma once
// The level store and its loader (the file format is in level_format.h); in
// memory every coordinate is scaled by levelScale into world units.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "level/goal_format.h"
#include "level/level_format.h"
#include "physics/level_view.h"
#include "physics/triangle_bounds.h"
#include "physics/triangle_grid.h"
#include "physics/vec2.h"


struct Level {
    std::array<Vec2, 3 * maxTriangles> levelVerts{};
    // Triangles 0 .. triangleCount - 1 are in use; 0 or below is an empty level.
    // Never above maxTriangles, never above what was actually stored.
    std::int32_t triangleCount = 0;
    // The box of each stored triangle and the grid over them, kept in step
    // with levelVerts by indexLevel.
    std::array<TriangleBounds, maxTriangles> bounds{};
    TriangleGrid grid;
    // The finish and gates, when the file carries a whole goal block. They
    // are no ground: nothing in the time step reads them.
    std::optional<Goal> goal;

    LevelView view() const { return {levelVerts.data(), triangleCount, bounds.data(), &grid}; }
};

// Recomputes the boxes and the grid after levelVerts or triangleCount changed.
void indexLevel(Level& level);

// What a load made of the file. Only Loaded and Clipped change the level.
enum class LevelLoadStatus {
    Loaded,     // the whole level was read
    Clipped,    // more than maxTriangles announced: the first maxTriangles were used
    Unopened,   // no file, or it cannot be read: the level is unchanged
    NoCount,    // shorter than the 4-byte count: the level is unchanged
    Truncated,  // shorter than its count announces: the level is unchanged
};

struct LevelLoadResult {
    LevelLoadStatus status;
    std::int32_t announced;  // the count in the file, when it could be read
    std::int32_t stored;     // triangles now in the store
    // What followed the triangles, when the level changed: a damaged goal
    // block leaves the level without a goal, its triangles in use.
    GoalBlockStatus goalStatus = GoalBlockStatus::Absent;
    std::string goalProblem = {};
};

// Replaces the level with the file's, all or nothing: a file that is missing
// or shorter than its count (an editor may be writing it) leaves the level in
// use whole and unchanged. After the last triangle a goal block is read;
// other bytes there are ignored.
LevelLoadResult loadLevel(Level& level, const std::string& path);

// The same from a level file's bytes in memory (a ride log keeps them).
LevelLoadResult loadLevelBytes(Level& level, const std::string& bytes);

// The level as a level file, exactly as the game uses it: the stored count
// (0 for an empty level, whatever its file said), the stored triangles in
// file units and the goal block when there is a goal. Loading these bytes
// gives the same level bit for bit.
std::string levelFileBytes(const Level& level);

// The same triangles in use, vertex for vertex, and the same goal.
bool sameLevel(const Level& a, const Level& b);

// One line for the player, or "" when there is nothing to say.
std::string describeLevelLoad(const LevelLoadResult& result, const std::string& path);
// The line about a damaged goal block, or "".
std::string describeGoalLoad(const LevelLoadResult& result, const std::string& path);
