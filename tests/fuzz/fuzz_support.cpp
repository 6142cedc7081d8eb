/*
 * Keeps one scratch path per suffix, rewrites that file on each call, and turns failures into
 * aborts.
 */
#include "tests/fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace fuzz {

const std::string& writeScratch(const std::uint8_t* data, std::size_t size, const char* suffix) {
    static std::map<std::string, std::string> paths;
    std::string& path = paths[suffix];
    if (path.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        path = std::string(tmp && *tmp ? tmp : "/tmp") + "/skorva-fuzz-" + std::to_string(getpid()) + suffix;
        // Registered with the first suffix only; the handler walks the whole map at exit, so
        // suffixes added later are removed too.
        if (paths.size() == 1) std::atexit([] {
            for (const auto& entry : paths) std::remove(entry.second.c_str());
        });
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) fail("cannot write the scratch file");
    // Empty input skips the write and leaves an empty file.
    if (size > 0 && std::fwrite(data, 1, size, file) != size) fail("cannot write the scratch file");
    std::fclose(file);
    return path;
}

void fail(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

}  // namespace fuzz
