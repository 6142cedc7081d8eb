#pragma once

#include "display/screen.h"
#include "game/game.h"

// Runs frames until running is false at the top of a frame.
void runFrameLoop(Screen& screen, bool& running, Game& game);

// Every 1000th frame of a recording ride re-reads the game's live level, so a
// level being edited shows up while the game runs.
constexpr int framesPerLevelReload = 1000;
