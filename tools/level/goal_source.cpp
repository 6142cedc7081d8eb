/*
 * Turns the finish and gate marks collected from a level source into one checked goal, and turns a
 * goal back into source lines. assembleGoal gathers the faults of the whole set before giving up,
 * so a maker sees several at once. fileBoxOf converts a box from world units into the file units a
 * mark carries. goalText writes the gates in passing order, which is what the order of the lines
 * means to a build.
 */
#include "tools/level/goal_source.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "level/level_format.h"

namespace leveltool {

namespace {

std::string boxText(const GoalBox& b) {
    return std::to_string(b.x0) + " " + std::to_string(b.y0) + " " + std::to_string(b.x1) + " " + std::to_string(b.y1);
}

}  // namespace

std::optional<Goal> assembleGoal(std::vector<GoalMark> marks, std::vector<SourceError>& errors) {
    if (marks.empty()) return std::nullopt;
    // Just the faults added from here on decide the result, since the caller's list may already
    // hold others.
    const std::size_t errorsBefore = errors.size();
    const GoalMark* finish = nullptr;
    std::vector<const GoalMark*> gates;
    for (const GoalMark& mark : marks) {
        const std::string name = mark.finish ? "finish" : "gate";
        const std::string problem = goalBoxProblem(mark.box);
        if (!problem.empty()) errors.push_back({mark.where, name + " box: " + problem});
        if (!mark.finish) {
            gates.push_back(&mark);
        } else if (finish) {
            errors.push_back({mark.where, "a second finish (the first is at " + finish->where + ")"});
        } else {
            finish = &mark;
        }
    }
    // Stable, so gates of equal number keep the order of the marks and the earlier one is named as
    // the first.
    std::stable_sort(gates.begin(), gates.end(),
                     [](const GoalMark* a, const GoalMark* b) { return a->gateNumber < b->gateNumber; });
    for (std::size_t g = 1; g < gates.size(); ++g)
        if (gates[g]->gateNumber == gates[g - 1]->gateNumber)
            errors.push_back({gates[g]->where, "a second gate " + std::to_string(gates[g]->gateNumber) +
                                                   " (the first is at " + gates[g - 1]->where + ")"});
    // The gates are sorted by now, so index maxGates is the first one beyond the limit.
    if (gates.size() > maxGates)
        errors.push_back({gates[maxGates]->where, "more than " + std::to_string(maxGates) + " gates (" +
                                                      std::to_string(gates.size()) + ")"});
    if (!finish && !gates.empty())
        errors.push_back({gates.front()->where, "gates but no finish: a course needs a finish box"});
    if (errors.size() != errorsBefore || !finish) return std::nullopt;
    Goal goal;
    goal.finish = finish->box;
    for (const GoalMark* gate : gates) goal.gates.push_back(gate->box);
    return goal;
}

std::string fileBoxOf(double minX, double minY, double maxX, double maxY, GoalBox& box) {
    const double world[4] = {minX, minY, maxX, maxY};
    std::int32_t* units[4] = {&box.x0, &box.y0, &box.x1, &box.y1};
    for (int k = 0; k < 4; ++k) {
        const double v = std::round(world[k] / levelScale);
        // The negated range test refuses NaN as well as infinities. Coordinates before the refused
        // one are already stored, so box is of no use after a failure.
        if (!(v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()))
            return "its box does not fit the 32-bit file units of a level";
        *units[k] = static_cast<std::int32_t>(v);
    }
    return "";
}

std::string goalText(const Goal& goal) {
    std::string text = "finish " + boxText(goal.finish) + "\n";
    for (const GoalBox& gate : goal.gates) text += "gate " + boxText(gate) + "\n";
    return text;
}

}  // namespace leveltool
