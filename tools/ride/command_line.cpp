/*
 * Turns the words of a command line into one call of a handler from the command table.
 * runCommandLine answers program help and unknown commands itself, then scans for a command's own
 * help, and only then has parseCommandArgs sort the remaining words by the rules in that command's
 * row. A handler runs only when parsing returned no message, so it can rely on its required
 * arguments and options being there. Help goes to stdout with status 0, while errors go to stderr
 * with a status of 1 or 2.
 */
#include "tools/ride/command_line.h"

#include <algorithm>
#include <iostream>

namespace ridetool {

namespace {

constexpr const char* programName = "skorva-ride";

bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool isHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

const Command* findCommand(const std::string& name) {
    for (const Command& command : commandTable())
        if (name == command.name) return &command;
    return nullptr;
}

void printProgramHelp(std::ostream& out) {
    out << "usage: " << programName << " COMMAND ARGUMENTS...\n"
        << "       " << programName << " [COMMAND] --help\n\n"
        << "Reads the ride log RIDE.rec.ride that the game writes beside every recording\n"
        << "RIDE.rec: the levels the ride was ridden on, its keys and how it ended.\n\n"
        << "Commands:\n";
    for (const Command& command : commandTable())
        out << "  " << programName << " " << command.usage << "\n      " << command.summary << "\n";
    out << "\nExit status: 0 when done, 1 when it failed, 2 on wrong usage.\n";
}

void printCommandHelp(const Command& command, std::ostream& out) {
    out << "usage: " << programName << " " << command.usage << "\n\n"
        << command.summary << "\n"
        << (command.details[0] ? "\n" : "") << command.details;
}

// Counts are tested before required options, so only the first shortfall is reported. With one
// required and one optional argument the limit is 2, and a third word, positional[2], is the one
// named as unexpected.
std::string missingPart(const Command& command, const CommandArgs& parsed) {
    if (parsed.positional.size() < command.positionalCount)
        return std::string(command.name) + " needs " + std::to_string(command.positionalCount) +
               (command.positionalCount == 1 ? " argument" : " arguments") + " besides its options";
    const std::size_t most = command.positionalCount + command.optionalPositionalCount;
    if (parsed.positional.size() > most) return "unexpected argument '" + parsed.positional[most] + "'";
    for (const std::string& option : command.requiredOptions)
        if (!parsed.options.count(option)) return std::string(command.name) + " needs " + option;
    return "";
}

}  // namespace

int failWith(const std::string& message) {
    std::cerr << programName << ": " << message << "\n";
    return exitFailed;
}

int usageError(const Command& command, const std::string& message) {
    std::cerr << programName << ": " << message << " (usage: " << programName << " " << command.usage << ")\n";
    return exitUsage;
}

// Starts from an empty CommandArgs, so nothing from an earlier call survives. On an error it
// returns at once and leaves parsed partly filled, so callers must not use it then.
std::string parseCommandArgs(const Command& command, const std::vector<std::string>& args, CommandArgs& parsed) {
    parsed = CommandArgs{};
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is shorter than two characters and therefore counts as an argument, not an
        // option.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            parsed.positional.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (listed(command.flagOptions, arg)) {
            parsed.flags.insert(arg);
        } else if (listed(command.valueOptions, arg)) {
            // The next word is taken as the value whatever it looks like, so "--from -5" stores
            // "-5" and leaves judging it to the handler. A repeated flag is harmless, but a
            // repeated value option is refused because one value would silently replace the other.
            if (i + 1 >= args.size()) return "option " + arg + " needs a value";
            if (parsed.options.count(arg)) return "option " + arg + " is given twice";
            parsed.options[arg] = args[++i];
        } else {
            return "unknown option " + arg.substr(0, 64);
        }
    }
    return missingPart(command, parsed);
}

int runCommandLine(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::cerr << programName << ": no command given (try '" << programName << " --help')\n";
        return exitUsage;
    }
    if (isHelp(args[0]) || args[0] == "help") {
        printProgramHelp(std::cout);
        return exitOk;
    }
    const Command* command = findCommand(args[0]);
    if (!command) {
        std::cerr << programName << ": unknown command '" << args[0].substr(0, 64) << "' (try '" << programName
                  << " --help')\n";
        return exitUsage;
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // Help is looked for before parsing, so "rerun --help" works without the required options.
    // Words after "--" are plain arguments and cannot ask for help.
    for (const std::string& arg : rest) {
        if (arg == "--") break;
        if (isHelp(arg)) {
            printCommandHelp(*command, std::cout);
            return exitOk;
        }
    }
    CommandArgs parsed;
    const std::string problem = parseCommandArgs(*command, rest, parsed);
    if (!problem.empty()) return usageError(*command, problem);
    return command->run(*command, parsed);
}

}  // namespace ridetool
