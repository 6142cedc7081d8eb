#pragma once
// The scene's palette and the geometry of its drive marker and HUD boxes.
// The game draws every frame with them; the video's palette, the level
// tool's pictures, the icons and the drawing benchmark take them from here.

#include <cstdint>

struct RgbColour {
    std::uint8_t r, g, b;
};

constexpr RgbColour eraseRgb{0, 0, 0};          // all of the erase pass, and the HUD boxes
constexpr RgbColour edgeRgb{255, 0, 0};         // a level edge
constexpr RgbColour touchedEdgeRgb{0, 0, 255};  // a level edge the vehicle touched this frame
constexpr RgbColour vehicleRgb{100, 100, 100};  // the vehicle's triangle; its spokes at half the pixel value
constexpr RgbColour bodyPointRgb{255, 0, 0};
constexpr RgbColour wheelRgb{0, 0, 255};
constexpr RgbColour driveMarkerRgb{0, 255, 0};

// The ghost's own dim colours: the rider's, darker, so the rider stands out
// wherever the two cross.
constexpr RgbColour ghostBodyPointRgb{110, 40, 40};
constexpr RgbColour ghostWheelRgb{40, 40, 120};
constexpr RgbColour ghostTriangleRgb{60, 60, 60};
constexpr RgbColour ghostMarkerRgb{40, 110, 40};

// The ring around the driving wheel, in world units.
constexpr double driveMarkerRadius = 20.0;

// The HUD's two boxes in window pixels, x0 <= x < x1 and y0 <= y < y1: the
// body point's area across (x / 1024) in the first, down (y / 768) in the
// second, each number's digits from the box's left edge.
struct HudBox {
    std::int32_t x0, y0, x1, y1;
};
constexpr HudBox hudBoxes[2] = {{0, 0, 60, 22}, {100, 0, 160, 22}};

// A spoke's pixel value: the vehicle's halved as a whole signed value, not
// channel by channel (so it is not simply a darker grey).
constexpr std::uint32_t spokeColour(std::uint32_t vehicle) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(vehicle) / 2);
}
