// skorva-ride: what a ride's log tells about its recording; checks a ride,
// rides its keys again and takes out its levels.

#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "tools/ride/command_line.h"

int main(int argc, char** argv) {
    // Every known failure has its own message; this is the last resort that
    // keeps an unforeseen one to a line and a status.
    try {
        return ridetool::runCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::bad_alloc&) {
        std::cerr << "skorva-ride: not enough memory for this work\n";
    } catch (const std::exception& e) {
        std::cerr << "skorva-ride: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "skorva-ride: an unexpected failure\n";
    }
    return ridetool::exitFailed;
}
