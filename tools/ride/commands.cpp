#include "tools/ride/commands.h"

namespace ridetool {

int runInfo(const Command& command, const CommandArgs&) { return failWith(std::string(command.name) + " is not built yet"); }
int runCheck(const Command& command, const CommandArgs&) { return failWith(std::string(command.name) + " is not built yet"); }
int runRerun(const Command& command, const CommandArgs&) { return failWith(std::string(command.name) + " is not built yet"); }
int runLevel(const Command& command, const CommandArgs&) { return failWith(std::string(command.name) + " is not built yet"); }

}  // namespace ridetool
