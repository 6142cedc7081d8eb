#pragma once
// A program of the project run under a time limit and a memory limit, as the
// bad-input suite runs every hostile case.

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace badinput {

struct Limits {
    double seconds;
    long memoryMiB;
};

// The address space is limited with ulimit -v. AddressSanitizer reserves far
// more address space than any such limit would allow, so in the sanitizer
// build its own RSS and allocation limits apply instead; going over them is a
// sanitizer report, which fails the run. stdoutTo, when set, is a file the
// program's standard output is appended to.
inline e2e::RunResult runLimited(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& cwd, Limits limits, const std::string& input = "",
                                 const std::string& stdoutTo = "") {
#if defined(__SANITIZE_ADDRESS__)
    constexpr bool sanitized = true;
#else
    constexpr bool sanitized = false;
#endif
    std::string script = sanitized ? "" : "ulimit -v " + std::to_string(limits.memoryMiB * 1024) + " || exit 99; ";
    script += "exec \"$@\"";
    if (!stdoutTo.empty()) script += " >> '" + stdoutTo + "'";
    std::vector<std::string> argv{"/bin/sh", "-c", script, "sh", program[0] == '/' ? program : e2e::program(program)};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env;
    if (sanitized) {
        const char* options = std::getenv("ASAN_OPTIONS");
        const std::string mib = std::to_string(limits.memoryMiB);
        env.push_back("ASAN_OPTIONS=" + std::string(options ? options : "") + ":hard_rss_limit_mb=" + mib +
                      ":max_allocation_size_mb=" + mib);
    }
    return e2e::run(argv, cwd, input, limits.seconds, env);
}

}  // namespace badinput
