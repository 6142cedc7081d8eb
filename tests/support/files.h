#pragma once
// Files for tests: the paths CTest hands over, temporary directories, and
// small writers and readers of bytes, levels and recordings. No window, no
// processes: unit tests link this alone.

#include <string>
#include <vector>

#include "level/level_format.h"
#include "recording/recording.h"

namespace testfiles {

using ::FileTriangle;

// Paths handed over by CTest.
std::string binDir();    // where skorva, trimbo, ... are built
std::string assetDir();  // where the shipped 0.lev and nums.bmp are built
std::string program(const std::string& name);  // binDir() + "/" + name

// The name of a temporary file the tools write an output into before they
// rename it: ".NAME.PID-XXXXXX".
inline bool isTemporaryOutputName(const std::string& name) {
    const std::size_t dash = name.rfind('-');
    if (name.size() < 10 || name[0] != '.' || dash == std::string::npos || name.size() - dash != 7) return false;
    const std::size_t dot = name.rfind('.', dash);
    return dot != std::string::npos && dot > 1 && dot + 1 < dash &&
           name.find_first_not_of("0123456789", dot + 1) == dash;
}

// A fresh directory, removed with everything in it when the value goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return dir_; }
    std::string file(const std::string& name) const { return dir_ + "/" + name; }
    // Copies a shipped asset (0.lev, nums.bmp) into the directory.
    void copyAsset(const std::string& name) const;
    // The shipped course's triangles without its goal, as `name`: for tests
    // of pictures and rides on a level that is no course.
    void copyCourseWithoutGoal(const std::string& name) const;
    std::vector<std::string> filesEndingWith(const std::string& suffix) const;

private:
    std::string dir_;
};

// Levels in file units: each triangle six integers.
void writeLevel(const std::string& path, const std::vector<FileTriangle>& triangles);
// A floor of two triangles whose top edge lies at world y = topY (a multiple of 1.5),
// spanning world x from left to right.
std::vector<FileTriangle> flatFloor(double topY, double left = -3000, double right = 3000);

std::vector<FrameRecord> readRecording(const std::string& path);
void writeRecording(const std::string& path, const std::vector<FrameRecord>& records);
std::string readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);

}  // namespace testfiles
