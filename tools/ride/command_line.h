#pragma once
// skorva-ride's command line: a table of subcommands, each a row with its
// usage, a one-line summary, its help text, the options it takes and the
// function that runs it. A new subcommand is one more row in commandTable().

#include <map>
#include <set>
#include <string>
#include <vector>

namespace ridetool {

constexpr int exitOk = 0, exitFailed = 1, exitUsage = 2;

// What follows the subcommand's name, sorted into its parts.
struct CommandArgs {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;  // options that take a value: "-o" -> "out.rec"
    std::set<std::string> flags;                 // options without a value: "--quiet"
};

struct Command;
using CommandHandler = int (*)(const Command& command, const CommandArgs& args);

struct Command {
    const char* name;     // "check"
    const char* usage;    // "check RIDE.rec"; the program's name is put before it
    const char* summary;  // one line for the program's --help
    const char* details;  // the rest of the command's --help, lines ending in '\n'
    std::size_t positionalCount;              // at least this many arguments besides the options
    std::vector<std::string> valueOptions;    // options that take a value
    std::vector<std::string> requiredOptions; // of valueOptions, those that must be given
    std::vector<std::string> flagOptions;     // options that take none
    CommandHandler run;
    std::size_t optionalPositionalCount = 0;  // up to this many more arguments may follow
};

// Every subcommand, in the order the program's --help lists them.
const std::vector<Command>& commandTable();

// Sorts args (everything after the subcommand's name) by the command's row;
// "" on success, else what is wrong. "--" ends the options.
std::string parseCommandArgs(const Command& command, const std::vector<std::string>& args, CommandArgs& parsed);

// The whole command line: --help, the subcommand, its --help, its arguments.
// Returns the exit status; errors are one line on stderr.
int runCommandLine(const std::vector<std::string>& args);

// One line on stderr, "skorva-ride: message", and exitFailed.
int failWith(const std::string& message);
// One line on stderr with the command's usage, and exitUsage.
int usageError(const Command& command, const std::string& message);

}  // namespace ridetool
