// trimbo's steps on any recording and any typed range: the input is the
// console entries up to the first zero byte, then the recording's bytes.
// Whatever it reads, the copy must hold exactly the records outside the
// range, whole and in order.

#include <cstring>
#include <sstream>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "tools/cutter/cutter.h"

namespace {

std::string expectedCopy(const std::string& recording, cutter::CutRange range) {
    std::string copy;
    const std::size_t records = recording.size() / cutter::recordSize;
    for (std::size_t i = 0; i < records; ++i) {
        const long long index = static_cast<long long>(i);
        const bool removed = range.from < range.to && index >= range.from && index <= range.to;
        if (!removed) copy.append(recording, i * cutter::recordSize, cutter::recordSize);
    }
    return copy;
}

std::string fileBytes(const std::string& path) {
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* zero = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    const std::size_t typedLength = zero ? static_cast<std::size_t>(zero - data) : size;
    const std::string typed(reinterpret_cast<const char*>(data), typedLength);
    const std::size_t recordingStart = zero ? typedLength + 1 : size;
    const std::string recording(reinterpret_cast<const char*>(data) + recordingStart, size - recordingStart);

    std::istringstream in(typed);
    std::ostringstream prompts;
    cutter::CutRange range;
    std::string error;
    if (!cutter::askCutRange(in, prompts, range, error)) {
        fuzz::require(!error.empty(), "a refused entry gives no message");
        return 0;
    }

    const std::string& path = fuzz::writeScratch(data + recordingStart, recording.size(), ".rec");
    cutter::Recording read;
    fuzz::require(cutter::openRecording(path, read, error), "a readable recording is refused");
    fuzz::require(read.size() == recording.size(), "the recording's size was not taken as it is");

    const cutter::CutPlan plan = cutter::planCut(cutter::recordCount(read), range);
    fuzz::require(plan.head.first == 0 && plan.head.count <= cutter::recordCount(read) &&
                      plan.tail.first + plan.tail.count <= cutter::recordCount(read) &&
                      (plan.tail.count == 0 || plan.tail.first >= plan.head.count),
                  "the plan reaches outside the recording");

    const std::string target = path + ".cut";
    // Both ways of copying, the kernel's and the buffered one, by the input's length.
    cutter::CopyOptions options;
    options.kernelCopy = size % 2 == 0;
    fuzz::require(cutter::writeCut(target, read, plan, error, options), "the copy cannot be written");
    fuzz::require(fileBytes(target) == expectedCopy(recording, range), "the copy is not the records outside the range");
    std::remove(target.c_str());
    return 0;
}
