// The subcommands of skorva-ride: one row each.

#include "tools/ride/command_line.h"
#include "tools/ride/commands.h"

namespace ridetool {

// The table is built on the first call and lives until the program ends, so the pointer that
// findCommand takes into it stays valid. Names must differ, since the lookup stops at the first
// match, and a row named "help" would never be reached because runCommandLine answers that word
// before looking here. The handlers trust their row: runRerun reads "--level" and "-o" with at(),
// and runInfo reads positional[0] unchecked, so loosening a count or a required option here means
// changing the handler too.
const std::vector<Command>& commandTable() {
    // The values of a row follow the order of Command's fields: after the texts come the argument
    // count, the value options, the required ones among them, the flags and the handler. A
    // required option must also stand among the value options, or parsing rejects it as unknown
    // and the command can never run. The "level" row lists "--frame" and "-o" but requires only
    // "-o", so "level a.rec" stops with "level needs -o". Only "best" sets the trailing optional
    // count: with 0 required and 1 optional, it takes no course or one.
    static const std::vector<Command> table = {
        {"info", "info RIDE.rec", "what the ride log says about a ride, and whether it agrees with the recording",
         "Frames and duration, the levels the ride used (from which frame, how many\n"
         "triangles), key presses per key, how the ride ended, and whether the ride log\n"
         "RIDE.rec.ride and the recording agree. Exit 1 when the log is missing, damaged\n"
         "or disagrees with the recording.\n",
         1, {}, {}, {}, runInfo},
        {"check", "check RIDE.rec", "rides the ride again from its log and compares every frame bit for bit",
         "Runs the ride again with no window, from the start, on the levels its log\n"
         "names at the frames it names, with the keys it logged, through the game's own\n"
         "frames, and compares every record with the recording bit for bit. Says\n"
         "\"N frames reproduced bit for bit\", or names the first frame that differs with\n"
         "both values and exits 1. A ride cut by trimbo is checked up to its cut.\n",
         1, {}, {}, {}, runCheck},
        {"rerun", "rerun RIDE.rec --level NEW.lev -o NEW.rec", "rides the same keys again on another level",
         "Rides the keys of RIDE.rec again, from the start, on NEW.lev (for the whole ride),\n"
         "and writes the new recording NEW.rec and its log NEW.rec.ride. On the level the\n"
         "ride was ridden on it gives back the same recording. A ride cut by trimbo is\n"
         "ridden up to its cut. Says from which frame the new ride parts from the old.\n",
         1, {"--level", "-o"}, {"--level", "-o"}, {}, runRerun},
        {"level", "level RIDE.rec [--frame N] -o LEVEL.lev", "writes the level that was in use at a frame",
         "Writes the level that was in use at frame N (default 0) as a level file, byte\n"
         "for byte as the game used it, so a shared ride brings its course along.\n",
         1, {"--frame", "-o"}, {"-o"}, {}, runLevel},
        {"video", "video RIDE.rec -o OUT [--from N] [--to M] [--speed S] [--readout] [--frame N] [--ghost OTHER.rec] [--fast] [--quiet]",
         "draws the ride as a video (.mp4, .webm, .mkv, .gif) or one picture (.png)",
         "Draws every record from N to M (default: all) as the replay shows it, over\n"
         "the level the ride log says was in use, 62.5 frames per second, and encodes\n"
         "it by OUT's extension: .mp4 H.264 (plays everywhere) and .webm VP9 at twice\n"
         "the size, each pixel a 2 x 2 block so that fine lines keep their colour\n"
         "(--fast: the game's size and the encoders' fastest settings), .mkv FFV1\n"
         "(lossless, every pixel as drawn), .gif (exact colours; frames of 2/100 s, the\n"
         "shortest browsers honour, so a GIF plays at 4/5 speed: --speed 1.25 plays it\n"
         "in real time); .png with --frame N: the picture of record N. --speed S (1/8\n"
         "to 8, such as 2, 0.5, 1/3 or 1.25) skips or repeats records as the replay\n"
         "does; --readout adds the replay's readout (with nums.bmp of the working\n"
         "directory, else skorva's own digits). --ghost OTHER.rec draws that ride beside\n"
         "this one, dim, at the record of the same index, as the replay does (its ride\n"
         "log's first level must be this ride's). Without a ride log every frame is drawn\n"
         "over 0.lev of the working directory. Needs no display. A progress line shows\n"
         "on a terminal unless --quiet. OUT is written to a temporary file beside it and\n"
         "renamed at the end: a failed or interrupted export leaves OUT as it was.\n",
         1, {"-o", "--from", "--to", "--speed", "--frame", "--ghost"}, {"-o"}, {"--readout", "--quiet", "--fast"}, runVideo},
        {"best", "best [COURSE.lev]", "lists the player's best times, or shows the best on one course",
         "Lists the best unassisted ride on each course kept in $XDG_DATA_HOME/skorva/best\n"
         "(by default ~/.local/share/skorva/best): the course's level file, the time,\n"
         "the date and the recording. Every best is ridden again first; one that fails\n"
         "(a damaged or edited file) is named in one line and not used. With COURSE.lev,\n"
         "shows the best on that course, or that it has none. Exit 1 when a best that\n"
         "is asked for fails, or COURSE.lev cannot be read.\n",
         0, {}, {}, {}, runBest, 1},
    };
    // Returned by reference, so the help printer and the lookup walk the same rows without copying
    // them. Each details text has to end in a newline of its own, because printCommandHelp adds
    // none after it.
    return table;
}

}  // namespace ridetool
