#pragma once
// The pack of courses the game ships: courses/1.lev, 2.lev, ... each with
// its par ride (N.rec and its log), in share/skorva/courses installed, or
// courses/ of a build tree.

#include <string>
#include <vector>

#include "game/shipped_files.h"

// The folder of the pack ("" when nothing is shipped).
std::string courseFolder(const ShippedFiles& shipped);

// The courses of the pack in order: folder/1.lev, 2.lev, ... as long as
// they follow one another.
std::vector<std::string> coursePaths(const std::string& folder);

// One line a course for `skorva --courses`: its number, its par time (from
// its par ride's log) and the player's best on it (proved), or that there
// is none yet. bestDir "" is the player's folder of bests.
std::vector<std::string> describeCourses(const std::string& folder, const std::string& bestDir = "");
