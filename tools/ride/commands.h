#pragma once
// The handlers of skorva-ride's subcommands, one per row of the command table.

#include "tools/ride/command_line.h"

namespace ridetool {

int runInfo(const Command& command, const CommandArgs& args);
int runCheck(const Command& command, const CommandArgs& args);
int runRerun(const Command& command, const CommandArgs& args);
int runLevel(const Command& command, const CommandArgs& args);
int runVideo(const Command& command, const CommandArgs& args);
int runBest(const Command& command, const CommandArgs& args);

}  // namespace ridetool
