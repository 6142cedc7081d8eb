#pragma once
// The one numeric type of the game's world: a point or displacement in world
// units (window pixels, x to the right, y downwards). Its storage, x then y as
// two IEEE doubles, is also its form in recordings, so the layout is fixed.

#include <cmath>

struct Vec2 {
    double x;
    double y;

    Vec2() = default;  // left unset on purpose: every use assigns before reading
    constexpr Vec2(double xValue, double yValue) : x(xValue), y(yValue) {}
    constexpr explicit Vec2(double s) : x(s), y(s) {}

    double length() const { return std::sqrt(x * x + y * y); }

    // Scales to length 1 in place and returns the previous length. The zero
    // vector is left alone and gives 0, so coinciding bodies or a centre lying
    // on a vertex never divide by zero.
    double normalize() {
        if (x == 0.0 && y == 0.0) return 0.0;
        const double len = std::sqrt(x * x + y * y);
        x /= len;
        y /= len;
        return len;
    }

    Vec2& operator+=(const Vec2& a) {
        x += a.x;
        y += a.y;
        return *this;
    }
    Vec2& operator-=(const Vec2& a) {
        x -= a.x;
        y -= a.y;
        return *this;
    }
    Vec2& operator*=(double s) {
        x = s * x;
        y = s * y;
        return *this;
    }
};

static_assert(sizeof(Vec2) == 16, "recordings store a Vec2 as exactly two doubles");

inline Vec2 operator+(const Vec2& a, const Vec2& b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(const Vec2& a, const Vec2& b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(const Vec2& v, double s) { return {s * v.x, s * v.y}; }
inline Vec2 operator*(double s, const Vec2& v) { return {s * v.x, s * v.y}; }
inline Vec2 operator/(const Vec2& v, double s) { return {v.x / s, v.y / s}; }
inline Vec2 operator-(const Vec2& v) { return {-v.x, -v.y}; }

inline double dot(const Vec2& a, const Vec2& b) { return a.x * b.x + a.y * b.y; }

// v turned a quarter turn (clockwise on screen, since y points down) and scaled.
inline Vec2 perp(const Vec2& v, double s) { return {-v.y * s, v.x * s}; }
