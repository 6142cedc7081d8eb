#pragma once
// The finish and gates of a level source: `finish X0 Y0 X1 Y1` and
// `gate X0 Y0 X1 Y1` lines of a text source, the elements `finish`, `gate1`,
// `gate2`, ... of a drawing. Both are checked and put in order here.

#include <optional>
#include <string>
#include <vector>

#include "level/goal_format.h"
#include "tools/level/shapes.h"

namespace leveltool {

struct GoalMark {
    std::string where;  // "course.level:12", "course.svg: rect 'finish'"
    bool finish = false;
    long gateNumber = 0;  // the order a gate is passed in
    GoalBox box;          // file units
};

// The goal of these marks, or none when there are none; every fault is added
// to errors (a box that is no box, a second finish, gates but no finish, more
// than maxGates gates, two gates of one number).
std::optional<Goal> assembleGoal(std::vector<GoalMark> marks, std::vector<SourceError>& errors);

// The box around points in world units, in whole file units (rounded), or
// what is wrong: a coordinate that does not fit a file unit.
std::string fileBoxOf(double minX, double minY, double maxX, double maxY, GoalBox& box);

// `finish` / `gate` lines, as a dump writes them and a build reads them.
std::string goalText(const Goal& goal);

}  // namespace leveltool
