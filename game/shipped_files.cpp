/*
 * Finds the shipped files from the running program's own location and chooses, file by file,
 * between the local copy and the shipped one. The result of findShippedFiles is handed to
 * fileToRead, which adds each name it takes from the data folder to a list that describeTakenFiles
 * turns into one line. An empty dataDir turns the fallback off.
 */
#include "game/shipped_files.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#ifndef SKORVA_GAME_TO_DATA
#define SKORVA_GAME_TO_DATA "../share/skorva"
#endif
#ifndef SKORVA_BIN_TO_ASSETS
#define SKORVA_BIN_TO_ASSETS "../assets"
#endif

namespace {

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::string ownFolder() {
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the string below is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    const std::string program(path, static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/'));
}

// The folder as the player knows it, without "..".
std::string canonical(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : "";
}

}  // namespace

ShippedFiles findShippedFiles() {
    ShippedFiles shipped;
    const std::string own = ownFolder();
    if (own.empty()) return shipped;
    // A build tree holds its CMake cache one folder up from bin/.
    shipped.fromBuildTree = exists(own + "/../CMakeCache.txt");
    // A folder that cannot be resolved gives "", which leaves dataDir empty.
    shipped.dataDir = canonical(own + "/" + (shipped.fromBuildTree ? SKORVA_BIN_TO_ASSETS : SKORVA_GAME_TO_DATA));
    return shipped;
}

std::string fileToRead(const std::string& localPath, const std::string& name, const ShippedFiles& shipped,
                       std::vector<std::string>& taken) {
    if (exists(localPath) || shipped.dataDir.empty()) return localPath;
    const std::string shippedPath = shipped.dataDir + "/" + name;
    // When neither copy exists the caller gets the local path, and taken stays unchanged.
    if (!exists(shippedPath)) return localPath;
    taken.push_back(name);
    return shippedPath;
}

std::string describeTakenFiles(const std::vector<std::string>& taken, const std::string& workingDir,
                               const ShippedFiles& shipped) {
    if (taken.empty()) return "";
    if (taken.size() == 1)
        return "skorva: no " + taken[0] + " in " + workingDir + "; using " + shipped.dataDir + "/" + taken[0];
    std::string names;
    // Three names a, b and c come out as "a, b or c".
    for (std::size_t i = 0; i < taken.size(); ++i) names += (i == 0 ? "" : i + 1 == taken.size() ? " or " : ", ") + taken[i];
    return "skorva: no " + names + " in " + workingDir + "; using the shipped ones in " + shipped.dataDir;
}
