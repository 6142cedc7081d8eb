#pragma once
// The points of a circle's outline on the unit circle, as drawCircle plots
// them: fixed values, the same on every platform (see circle_table.cpp).

namespace circle {

struct Point {
    double sine;
    double cosine;
};

constexpr int pointCount = 210;
constexpr double angleStep = 0.03;  // point i's angle: i additions of 0.03 to 0.0
constexpr double angleLimit = 6.28;

extern const Point points[pointCount];

}  // namespace circle
