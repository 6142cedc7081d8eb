#pragma once
// The window's size in pixels, which every canvas shares. The view centre
// lands on the window's middle pixel, and the scene's view box is derived
// from the size.

constexpr int windowWidth = 1024;
constexpr int windowHeight = 768;
// The pixel the view centre lands on.
constexpr int windowMiddleX = windowWidth / 2;
constexpr int windowMiddleY = windowHeight / 2;
