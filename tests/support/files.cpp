/*
 * Finds the built programs and assets, makes scratch directories, and reads and writes whole files
 * for bytes, levels and recordings. Contents pass through readFileBytes and writeFileBytes, which
 * report no errors: a file that cannot be opened reads as empty. copyAsset and
 * copyCourseWithoutGoal therefore check their source themselves and throw if it is missing.
 */
#include "tests/support/files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testfiles {

namespace {

std::string envOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    // A variable set to the empty string counts as unset.
    return value && *value ? value : fallback;
}

// Children run in other directories, so the paths are made absolute.
std::string absolute(const std::string& path) {
    char resolved[PATH_MAX];
    // realpath fails for a path that does not exist; the path then comes back unchanged, possibly
    // still relative.
    return realpath(path.c_str(), resolved) ? resolved : path;
}

}  // namespace

std::string binDir() { return absolute(envOr("SKORVA_BIN_DIR", "build/bin")); }
std::string assetDir() { return absolute(envOr("SKORVA_ASSET_DIR", "build/assets")); }
std::string program(const std::string& name) { return binDir() + "/" + name; }

TempDir::TempDir() {
    std::string pattern = envOr("TMPDIR", "/tmp") + std::string("/skorva-test-XXXXXX");
    // mkdtemp replaces the six X in place, so the string must be writable and dir_ can take it
    // only afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
}

TempDir::~TempDir() { std::system(("rm -rf '" + dir_ + "'").c_str()); }

void TempDir::copyAsset(const std::string& name) const {
    const std::string source = assetDir() + "/" + name;
    if (!fileExists(source)) throw std::runtime_error("shipped asset missing: " + source);
    writeFileBytes(file(name), readFileBytes(source));
}

void TempDir::copyCourseWithoutGoal(const std::string& name) const {
    const std::string course = readFileBytes(assetDir() + "/0.lev");
    if (course.size() < levelCountBytes) throw std::runtime_error("shipped course missing");
    const std::int32_t count = decodeInt32LE(reinterpret_cast<const unsigned char*>(course.data()));
    // Keeps the count field and the triangles it announces, and cuts off whatever follows them.
    writeFileBytes(file(name), course.substr(0, levelCountBytes + levelTriangleBytes * static_cast<std::size_t>(count)));
}

// Gives bare names, without the directory, in the order readdir yields them, which is not sorted.
// A directory that cannot be opened gives an empty list.
std::vector<std::string> TempDir::filesEndingWith(const std::string& suffix) const {
    std::vector<std::string> names;
    if (DIR* dir = opendir(dir_.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

void writeLevel(const std::string& path, const std::vector<FileTriangle>& triangles) {
    writeFileBytes(path, encodeLevelFile(triangles));
}

std::vector<FileTriangle> flatFloor(double topY, double left, double right) {
    // The casts cut toward zero, so a coordinate that is not a multiple of levelScale moves to a
    // neighbouring file unit.
    const auto l = static_cast<std::int32_t>(left / levelScale);
    const auto r = static_cast<std::int32_t>(right / levelScale);
    const auto top = static_cast<std::int32_t>(topY / levelScale);
    const std::int32_t bottom = top + 200;
    // The two triangles share the diagonal from (l, top) to (r, bottom) and together fill the
    // rectangle.
    return {FileTriangle{l, top, r, top, r, bottom}, FileTriangle{l, top, r, bottom, l, bottom}};
}

std::vector<FrameRecord> readRecording(const std::string& path) {
    const std::string bytes = readFileBytes(path);
    // The division drops an incomplete record at the end, which can occur when the recording is
    // read while a game is still writing it.
    std::vector<FrameRecord> records(bytes.size() / sizeof(FrameRecord));
    if (!records.empty()) std::memcpy(records.data(), bytes.data(), records.size() * sizeof(FrameRecord));
    return records;
}

void writeRecording(const std::string& path, const std::vector<FrameRecord>& records) {
    writeFileBytes(path, std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(FrameRecord)));
}

std::string readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool fileExists(const std::string& path) {
    // True for directories as well as files; a path that cannot be reached counts as absent.
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

}  // namespace testfiles
