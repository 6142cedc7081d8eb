#pragma once

#include "display/screen.h"
#include "game/game.h"

// Runs frames until running is false at the top of a frame.
void runFrameLoop(Screen& screen, bool& running, Game& game);

// Every 1000th frame of a recording ride re-reads this level, relative to the
// working directory, so a level being edited shows up while the game runs.
constexpr const char* liveLevelPath = "0.lev";
constexpr int framesPerLevelReload = 1000;
