#include "recording/recording.h"

#include <cerrno>
#include <cstring>

#include "physics/keys.h"
#include "platform/clock.h"

std::string makeRecordingPath(const std::string& baseDir, const std::string& date,
                              const std::string& time) {
    std::string path = baseDir + "m" + date + "-" + time + ".rec";
    for (char& c : path)
        if (c == '/') c = '-';
    for (std::size_t i = 2; i < path.size(); ++i)
        if (path[i] == ':') path[i] = '-';
    return path;
}

std::string makeRecordingPath(const std::string& baseDir) {
    return makeRecordingPath(baseDir, platform::localDateText(), platform::localTimeText());
}

std::string baseDirOf(const std::string& programPath) {
    const std::size_t lastBackslash = programPath.rfind('\\');
    if (lastBackslash == std::string::npos) return "";
    return programPath.substr(0, lastBackslash + 1);
}

namespace {

std::string withNumberSuffix(const std::string& path, int number) {
    const std::string extension = ".rec";
    const bool hasExtension = path.size() >= extension.size() &&
                              path.compare(path.size() - extension.size(), extension.size(), extension) == 0;
    const std::string stem = hasExtension ? path.substr(0, path.size() - extension.size()) : path;
    return stem + "-" + std::to_string(number) + (hasExtension ? extension : "");
}

}  // namespace

bool openRecorder(Recorder& recorder, const std::string& path) {
    recorder.pendingCount = 0;
    recorder.writeFailed = false;
    recorder.path = path;
    // "x": exclusive create, so a ride started in the same second as another
    // never empties the other's recording.
    for (int number = 1; number < 10000; ++number) {
        const std::string candidate = number == 1 ? path : withNumberSuffix(path, number);
        recorder.file = std::fopen(candidate.c_str(), "wbx");
        if (recorder.file) {
            recorder.path = candidate;
            // Unbuffered: the recorder collects whole records itself and hands
            // each batch to one write.
            std::setvbuf(recorder.file, nullptr, _IONBF, 0);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

void flushRecorder(Recorder& recorder) {
    if (recorder.pendingCount > 0 && recorder.file) {
        const std::size_t written =
            std::fwrite(recorder.pending, sizeof(FrameRecord), recorder.pendingCount, recorder.file);
        if (written != static_cast<std::size_t>(recorder.pendingCount)) recorder.writeFailed = true;
    }
    recorder.pendingCount = 0;
    flushRideLog(recorder.log);
}

void writeFrame(Recorder& recorder, const SimState& sim) {
    FrameRecord& record = recorder.pending[recorder.pendingCount++];
    for (int k = 0; k < 3; ++k) record.pos[k] = sim.pos[k];
    record.centre = sim.centre;
    if (recorder.pendingCount == Recorder::framesPerFlush) flushRecorder(recorder);
}

bool closeRecorder(Recorder& recorder) {
    flushRecorder(recorder);
    if (recorder.file) {
        if (std::fclose(recorder.file) != 0) recorder.writeFailed = true;
        recorder.file = nullptr;
    }
    closeRideLog(recorder.log);
    return !recorder.writeFailed;
}

bool openPlayer(Player& player, const std::string& path) {
    player.bytesRead = 0;
    player.stream.open(path, std::ios::binary);
    return player.stream.is_open();
}

bool readFrame(Player& player, SimState& sim) {
    std::ifstream& in = player.stream;
    // A read error (a directory, a failing disk) leaves the stream bad but
    // never at end of file; the replay ends there as it would at the end.
    if (in.eof() || in.bad()) return false;
    // Four reads of 16 bytes straight into the fields; after a short read the
    // stream is failed and the remaining reads leave their fields alone.
    for (Vec2* field : {&sim.pos[0], &sim.pos[1], &sim.pos[2], &sim.centre}) {
        in.read(reinterpret_cast<char*>(field), sizeof(Vec2));
        player.bytesRead += in.gcount();
    }
    return true;
}

void fastForward(Player& player, const unsigned char* keys) {
    if (!keys[key::f]) return;
    for (int skip = 0; skip < 3; ++skip) {
        player.stream.ignore(sizeof(FrameRecord));
        player.bytesRead += player.stream.gcount();
    }
}
