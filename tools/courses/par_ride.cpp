// skorva-par COURSE.lev PLAN.keys -o PAR.rec: rides a key plan on a course
// through the game's own record frames, with no window, and writes the ride
// up to its finish as PAR.rec and its ride log PAR.rec.ride, as the game
// would have recorded it. A plan is lines "KEY FROM TO": the key is held in
// frames FROM to TO - 1 (up, down, left, right, q, e, return, space; '#'
// starts a comment). Exit 1 when the plan does not finish the course
// unassisted within 60,000 frames.

#include <unistd.h>

#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/frame.h"
#include "game/game.h"

namespace {

constexpr std::int32_t maxFrames = 60000;

struct Press {
    int code;
    std::int32_t from, to;
};

bool readPlan(const std::string& path, std::vector<Press>& plan, std::string& error) {
    static const std::map<std::string, int> names = {
        {"up", key::up}, {"down", key::down}, {"left", key::left},         {"right", key::right},
        {"q", key::q},   {"e", key::e},       {"return", key::returnKey}, {"space", key::space},
    };
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string name;
        Press press{};
        if (!(words >> name)) continue;
        if (!names.count(name) || !(words >> press.from >> press.to) || press.from >= press.to) {
            error = path + ":" + std::to_string(number) + ": expected KEY FROM TO with FROM < TO";
            return false;
        }
        press.code = names.at(name);
        plan.push_back(press);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 || std::string(argv[3]) != "-o") {
        std::cerr << "usage: skorva-par COURSE.lev PLAN.keys -o PAR.rec\n";
        return 2;
    }
    const std::string course = argv[1], out = argv[4];
    std::vector<Press> plan;
    std::string error;
    if (!readPlan(argv[2], plan, error)) {
        std::cerr << "skorva-par: " << error << "\n";
        return 1;
    }
    auto game = std::make_unique<Game>();
    game->sim.gravity = gravityOn;
    game->liveLevelPath = course;
    const LevelLoadResult loaded = loadLevel(game->level, course);
    if (loaded.status != LevelLoadStatus::Loaded || !game->level.goal) {
        std::cerr << "skorva-par: " << course << " is no course (a whole level with a finish)\n";
        return 1;
    }
    initSimState(game->sim);
    unlink(out.c_str());
    if (!openRecorder(game->recorder, out)) {
        std::cerr << "skorva-par: cannot write " << out << "\n";
        return 1;
    }
    RideLogHeader header;
    header.programVersion = "par";
    header.levelPath = course.substr(course.rfind('/') + 1);
    header.startDate = "01/01/27";
    header.startTime = "00:00:00";
    openRideLog(game->recorder.log, rideLogPathFor(out), header);
    Keys keys{};
    for (std::int32_t frame = 0; frame < maxFrames && !game->timing.finished(); ++frame) {
        for (const Press& press : plan) {
            if (frame == press.from) keys[press.code] = 1;
            if (frame == press.to) keys[press.code] = 0;
        }
        keys = runUndrawnRecordFrame(*game, keys).keysLeft;
    }
    const CourseTiming& timing = game->timing;
    logEnd(game->recorder.log, game->sim.frameCount, RideEnd::Finished);
    closeRecorder(game->recorder);
    if (!timing.finished() || timing.assisted) {
        std::cerr << "skorva-par: the plan does not finish " << course << " (gates " << timing.gatesPassed << " of "
                  << timing.goal.gates.size() << "; the body point ends at " << game->sim.pos[0].x << ", "
                  << game->sim.pos[0].y << ")\n";
        return 1;
    }
    std::cout << out << ": " << finishText(timing.finishFrame + 1, false) << "\n";
    return 0;
}
