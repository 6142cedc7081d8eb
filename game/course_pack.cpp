/*
 * Finds the numbered courses of a folder and describes each in a line of text. courseFolder gives
 * the folder, coursePaths lists its levels in order, and describeCourses loads each one and joins
 * its par time with the player's best. An empty folder name passes through as an empty list, so it
 * yields no lines.
 */
#include "game/course_pack.h"

#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "game/best_times.h"
#include "game/course_timing.h"
#include "level/level.h"

namespace {

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// "par 14.03 s", from the par ride's log as shipped.
std::string parText(const std::string& coursePath) {
    // Cuts the four characters of ".lev", so folder/3.lev leads to folder/3.rec; a path must end
    // in an extension of that length.
    const std::string recording = coursePath.substr(0, coursePath.size() - 4) + ".rec";
    const RideLogRead par = readRideLogFile(rideLogPathFor(recording));
    if (!par.log.finish || !par.log.finish->finished()) return "no par ride";
    // Frames count from 0: a finish in frame 876 took 877 frames.
    return "par " + timeText(par.log.finish->frame + 1);
}

}  // namespace

std::string courseFolder(const ShippedFiles& shipped) {
    if (shipped.dataDir.empty()) return "";
    return shipped.dataDir + (shipped.fromBuildTree ? "/../courses" : "/courses");
}

std::vector<std::string> coursePaths(const std::string& folder) {
    std::vector<std::string> paths;
    if (folder.empty()) return paths;
    // The first gap ends the pack: with 1, 2 and 4 present, 4 is not listed.
    for (int n = 1;; ++n) {
        const std::string path = folder + "/" + std::to_string(n) + ".lev";
        if (!exists(path)) return paths;
        paths.push_back(path);
    }
}

std::vector<std::string> describeCourses(const std::string& folder, const std::string& bestDir) {
    std::vector<std::string> lines;
    const std::vector<std::string> paths = coursePaths(folder);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        auto level = std::make_unique<Level>();
        loadLevel(*level, paths[i]);
        std::string line = "course " + std::to_string(i + 1) + ": " + parText(paths[i]) + ", ";
        // Looked up by the level's bytes, not its number in the pack.
        const std::optional<BestRide> best = findBestRide(levelFileBytes(*level), bestDir);
        if (!best)
            line += "no best yet";
        else if (!best->problem.empty())
            line += "best ride \"" + best->recordingPath + "\" " + best->problem + " (not used)";
        else
            line += "best " + timeText(best->frames) + " (" + best->date + " " + best->time + ")";
        lines.push_back(line);
    }
    return lines;
}
