#pragma once
// The player's best unassisted ride on each course, kept in
// $XDG_DATA_HOME/skorva/best/ (by default ~/.local/share/skorva/best/) as a
// recording and its ride log, named after a hash of the course's level
// bytes (as the game uses them: levelFileBytes). A best holds the ride up to
// the frame of its finish. Nothing is trusted: a best is used only once it
// has been ridden again frame for frame and finished where its log says.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/game.h"

// The folder of the bests ("" when neither XDG_DATA_HOME nor HOME is set).
std::string bestTimesDir();

// The name a course's best goes by: 16 hex digits of the SHA-256 of its bytes.
std::string courseKey(const std::string& levelBytes);

struct BestRide {
    std::string recordingPath;  // the best's recording; its log is recordingPath + ".ride"
    std::int32_t frames = 0;    // its time in frames
    std::string date, time;     // when it was ridden, as its log says
    std::string levelPath;      // the level file it was ridden on, as its log says
    std::string problem;        // "" for a best that proves itself; else why it is not used
};

// Rides a best again and checks it is what it claims: a whole log that
// agrees with its recording, a finish reached unassisted in the logged frame
// and records that come out bit for bit; with a key, one for this course.
BestRide proveBestRide(const std::string& recordingPath, const std::string& key = "");

// The best on the course of these level bytes in dir (bestTimesDir() when
// empty): none when there is no best, else the best with problem set when it
// fails its proof. The ghost rides the recording of a best without problem.
std::optional<BestRide> findBestRide(const std::string& levelBytes, const std::string& dir = "");

// Every best in dir, proved, in the order of their names.
std::vector<BestRide> listBestRides(const std::string& dir = "");

// The game's ride (recording and log on disk, flushed) finished unassisted
// in game.timing: writes it as the course's best in dir, up to its finish,
// each file to a temporary file renamed into place. "" on success, else what
// went wrong.
std::string writeBestRide(Game& game, const std::string& dir = "");
