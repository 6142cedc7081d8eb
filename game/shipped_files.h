#pragma once
// The files the game ships with, the course "0.lev" and the digit strip
// "nums.bmp": the game reads them from the folder it is started in, and
// takes the shipped ones from its data folder where that folder has none.
// Installed, the data folder is share/skorva beside the game's own folder;
// run from a build tree, it is the build's assets.

#include <string>
#include <vector>

struct ShippedFiles {
    std::string dataDir;          // where the shipped files are; "" when there is none
    bool fromBuildTree = false;   // the game runs from a build tree of the source
};

// Found from the game's own path (/proc/self/exe).
ShippedFiles findShippedFiles();

// The file the game reads for name ("0.lev", "nums.bmp"): localPath when it
// exists or nothing is shipped, else the shipped copy. taken collects the
// names that come from the data folder.
std::string fileToRead(const std::string& localPath, const std::string& name, const ShippedFiles& shipped,
                       std::vector<std::string>& taken);

// One line for the player: which files came from the data folder instead of
// workingDir. Empty when none did.
std::string describeTakenFiles(const std::vector<std::string>& taken, const std::string& workingDir,
                               const ShippedFiles& shipped);
