#pragma once
// The ride tool's commands show progress and stop on signals as every
// console tool of the project does; these are the names they use for it.

#include "tools/console/long_work.h"

namespace ridetool {

using console::actOnStopSignal;
using console::catchStopSignals;
using console::ProgressLine;
using console::stopRequested;

}  // namespace ridetool
