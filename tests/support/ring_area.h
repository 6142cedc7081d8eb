#pragma once
// The area a closed ring of points with x and y encloses (shoelace formula),
// whichever way it turns.

#include <cmath>
#include <cstddef>
#include <vector>

template <class Point>
double ringArea(const std::vector<Point>& ring) {
    double twice = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point& a = ring[i];
        const Point& b = ring[(i + 1) % ring.size()];
        twice += a.x * b.y - a.y * b.x;
    }
    return std::fabs(twice) / 2;
}
