// trimbo's carrying of a ride log over to its cut, on any log and any range:
// the input is FROM, TO and the recording's record count (three int32, the
// count kept small), then the log's bytes. Whenever the log is whole and
// agrees with the recording, the cut's log must read back whole, agree with
// the cut recording, and give every kept frame the level and keys of the
// frame it was.

#include <cstring>
#include <string>

#include "level/level_format.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/cutter/cut_log.h"

namespace {

constexpr std::int32_t maxRecords = 4096;

std::int32_t int32At(const std::uint8_t* data) { return decodeInt32LE(data); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 12) return 0;
    const cutter::CutRange range{int32At(data), int32At(data + 4)};
    const std::int32_t count = int32At(data + 8);
    const std::uint64_t records = static_cast<std::uint64_t>(count < 0 ? -(count + 1) : count) % maxRecords;
    const RideLogRead read = readRideLog(std::string(reinterpret_cast<const char*>(data) + 12, size - 12));
    if (read.problem || read.log.levels.empty() || compareWithRecording(read, static_cast<std::int64_t>(records)))
        return 0;

    const cutter::CutPlan plan = cutter::planCut(records, range);
    const std::uint64_t kept = cutter::keptRecordCount(plan);
    const RideLogRead cut = readRideLog(encodeRideLog(cutter::cutRideLog(read.log, plan, records)));
    fuzz::require(!cut.problem, "the cut's log does not read back whole");
    fuzz::require(!compareWithRecording(cut, static_cast<std::int64_t>(kept)), "the cut's log disagrees with the cut");
    fuzz::require(!cut.log.levels.empty(), "the cut's log holds no level");
    RideKeyCursor cutKeys, originalKeys;
    for (std::uint64_t f = 0; f < kept; ++f) {
        const auto original = static_cast<std::int32_t>(f < plan.head.count ? f : plan.tail.first + (f - plan.head.count));
        const auto frame = static_cast<std::int32_t>(f);
        fuzz::require(levelAt(cut.log, frame)->levelFile == levelAt(read.log, original)->levelFile,
                      "a kept frame has another level");
        fuzz::require(keysAtFrame(cut.log, cutKeys, frame) == keysAtFrame(read.log, originalKeys, original),
                      "a kept frame sees other keys");
    }
    return 0;
}
