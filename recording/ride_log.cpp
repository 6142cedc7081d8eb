/*
 * Writes, reads and checks the binary log that accompanies a recording: a magic number and
 * version, then entries of type, length, payload and CRC-32. While riding, key changes gather in
 * pendingKeys and are closed into an entry before one of another kind is appended, so the file
 * keeps the order of events; flushRideLog hands it all to the file. Reading walks the entries
 * once, checks each against those before it and stops at the first problem, keeping what was read.
 * indexRideLog then builds the spans that driveWheelAt searches, so it has to run again after the
 * key changes are altered.
 */
#include "recording/ride_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "level/goal_format.h"
#include "level/level_format.h"
#include "platform/crc32.h"

namespace {

constexpr std::size_t magicBytes = sizeof rideLogMagic;
constexpr std::size_t fileHeadBytes = magicBytes + 4;  // magic + version
constexpr std::size_t entryHeadBytes = 5;              // type + length
// Frame (4), key code (2), down or up (1).
constexpr std::size_t keyChangeBytes = 7;
// Writers split key changes into batches of at most this many, so no entry
// needs more than a few hundred kilobytes and a damaged length is easy to spot.
constexpr std::size_t maxKeyBatch = 1 << 16;
// appendText cuts a longer text to this many bytes, and readHeader refuses a longer one.
constexpr std::size_t maxHeaderText = 4096;
constexpr std::size_t maxHeaderTexts = 6;  // four, and two more with a ghost
constexpr std::size_t levelHeadBytes = 8;  // first frame + triangle count
// The upper bound in readEnd: a way to end with a higher value than Finished would be refused
// until this is raised.
constexpr std::uint8_t highestRideEnd = static_cast<std::uint8_t>(RideEnd::Finished);

// The letters are the type bytes in the file, so changing one makes existing logs unreadable. A
// new type also has to be added to entryName, knownType, possibleLength and readEntry.
enum EntryType : char {
    headerEntry = 'H',
    levelEntry = 'L',
    keysEntry = 'K',
    cutEntry = 'C',
    finishEntry = 'F',
    endEntry = 'E'
};
constexpr std::uint8_t allFinishFlags = finishAssisted | finishEndedByReload | finishCut;

void appendUint32LE(std::string& out, std::uint32_t value) { appendInt32LE(out, static_cast<std::int32_t>(value)); }

void appendUint16LE(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>(value >> 8));
}

std::uint32_t decodeUint32LE(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(decodeInt32LE(bytes));
}

void appendText(std::string& out, const std::string& text) {
    const std::string kept = text.substr(0, maxHeaderText);
    // The length is that of the kept part, not of the text passed in, so the reader finds the next
    // text where it expects it.
    appendUint32LE(out, static_cast<std::uint32_t>(kept.size()));
    out += kept;
}

// The CRC-32 (zlib's) of an entry's type, length and payload, the way the
// entry lies in the file.
std::uint32_t entryChecksum(const unsigned char* entry, std::size_t bytes) { return platform::crc32(entry, bytes); }

void appendEntry(std::string& out, EntryType type, const std::string& payload) {
    // out may already hold other entries, so the checksum starts at this entry's own type byte. It
    // is computed before its four bytes are appended and does not cover itself: an end entry takes
    // 5 + 5 + 4 = 14 bytes in all.
    const std::size_t start = out.size();
    out.push_back(type);
    appendUint32LE(out, static_cast<std::uint32_t>(payload.size()));
    out += payload;
    appendUint32LE(out, entryChecksum(reinterpret_cast<const unsigned char*>(out.data()) + start, out.size() - start));
}

std::string fileHead() {
    std::string out(rideLogMagic, magicBytes);
    appendUint32LE(out, rideLogVersion);
    return out;
}

std::string headerPayload(const RideLogHeader& header) {
    std::string payload;
    appendText(payload, header.programVersion);
    appendText(payload, header.levelPath);
    appendText(payload, header.startDate);
    appendText(payload, header.startTime);
    // Only a ride with a ghost has these, so a log without one stays as it was.
    if (!header.ghostRide.empty()) {
        appendText(payload, header.ghostRide);
        appendText(payload, header.ghostLevelHash);
    }
    return payload;
}

std::string levelPayload(std::int32_t frame, const std::string& levelFile) {
    std::string payload;
    appendInt32LE(payload, frame);
    // The level file begins with its triangle count, which therefore lies 4 bytes into the
    // payload; checkLevelCount looks for it there.
    payload += levelFile;
    return payload;
}

// Key changes in batches of at most maxKeyBatch.
void appendKeyEntries(std::string& out, const RideKeyChange* changes, std::size_t count) {
    // 70000 changes become one entry of 65536 and one of 4464. With no changes nothing is
    // appended, which matters because possibleLength refuses an empty key entry.
    for (std::size_t start = 0; start < count; start += maxKeyBatch) {
        const std::size_t n = std::min(maxKeyBatch, count - start);
        std::string payload;
        payload.reserve(n * keyChangeBytes);
        for (std::size_t i = start; i < start + n; ++i) {
            appendInt32LE(payload, changes[i].frame);
            appendUint16LE(payload, changes[i].code);
            payload.push_back(changes[i].down ? 1 : 0);
        }
        appendEntry(out, keysEntry, payload);
    }
}

std::string cutPayload(const RideCut& cut) {
    std::string payload;
    appendInt32LE(payload, cut.frame);
    appendInt32LE(payload, cut.removed);
    return payload;
}

std::string finishPayload(const RideFinish& finish) {
    std::string payload;
    appendInt32LE(payload, finish.frame);
    payload.push_back(static_cast<char>(finish.gatesPassed));
    payload.push_back(static_cast<char>(finish.gateCount));
    payload.push_back(static_cast<char>((finish.assisted ? finishAssisted : 0) |
                                        (finish.endedByReload ? finishEndedByReload : 0) | (finish.cut ? finishCut : 0)));
    return payload;
}

std::string endPayload(std::int32_t frameCount, RideEnd how) {
    std::string payload;
    appendInt32LE(payload, frameCount);
    payload.push_back(static_cast<char>(how));
    return payload;
}

// ---- reading ----

struct Reader {
    // Points into the string given to readRideLog, which has to outlive the Reader.
    const unsigned char* bytes;
    std::size_t size;
    RideLogRead result;
    bool haveHeader = false;
    bool ended = false;
    std::int32_t lastFrameSeen = 0;  // the highest frame any entry names
    std::size_t trailerBytes = 0;    // the CRC-32 after each entry (none before version 2)

    // Only notes the problem: the caller must return false to stop the reading, and a later call
    // would replace the earlier problem.
    void fail(std::uint64_t offset, std::string what) { result.problem = RideLogProblem{std::move(what), offset}; }
    std::int32_t int32At(std::size_t offset) const { return decodeInt32LE(bytes + offset); }
    // readCut does not call this: a cut may lie at frameCount itself, one past the last frame,
    // which the lastFrameSeen test in readEnd would refuse.
    void sawFrame(std::int32_t frame) { lastFrameSeen = std::max(lastFrameSeen, frame); }
};

const char* entryName(char type) {
    switch (type) {
        case headerEntry: return "header";
        case levelEntry: return "level";
        case keysEntry: return "key";
        case cutEntry: return "cut";
        case finishEntry: return "finish";
        case endEntry: return "end";
    }
    return "unknown";
}

bool knownType(char type) {
    return type == headerEntry || type == levelEntry || type == keysEntry || type == cutEntry || type == finishEntry ||
           type == endEntry;
}

// Whether a writer could have made an entry of this type and payload length.
bool possibleLength(char type, std::uint32_t length) {
    switch (type) {
        // 16 bytes are four empty texts, each just its 4-byte length; the upper bound is six full
        // ones, 6 * (4 + 4096) = 24600.
        case headerEntry: return length >= 16 && length <= maxHeaderTexts * (4 + maxHeaderText);
        case levelEntry:
            // Only the outer bounds of a level entry; whether the length agrees with the triangle
            // count is settled by checkLevelCount.
            return length >= levelHeadBytes &&
                   length <= levelHeadBytes + levelTriangleBytes * static_cast<std::uint32_t>(maxTriangles) +
                                 maxGoalBlockBytes;
        // At most 7 * 65536 = 458752 bytes. The length must be a multiple of 7, since readKeys
        // takes whole changes until it reaches the end of the entry.
        case keysEntry: return length > 0 && length <= keyChangeBytes * maxKeyBatch && length % keyChangeBytes == 0;
        // These sizes match cutPayload (4 + 4), finishPayload (4 + 1 + 1 + 1) and endPayload (4 +
        // 1). The functions that read these entries are not given the length and rely on this
        // check, so a payload that grows must be changed here too.
        case cutEntry: return length == 8;
        case finishEntry: return length == 7;
        case endEntry: return length == 5;
    }
    return false;
}

bool readHeader(Reader& r, std::size_t at, std::uint32_t length) {
    RideLogHeader& header = r.result.log.header;
    // The order must be the one headerPayload writes, as the texts carry no names.
    std::string* texts[maxHeaderTexts] = {&header.programVersion, &header.levelPath, &header.startDate,
                                          &header.startTime,      &header.ghostRide, &header.ghostLevelHash};
    std::size_t pos = at;
    const std::size_t end = at + length;
    for (std::size_t i = 0; i < maxHeaderTexts; ++i) {
        std::string* text = texts[i];
        // The ghost's two texts come together or not at all.
        if (i == 4 && pos == end) break;
        // pos never passes end, because each text is checked to fit before it is skipped, so the
        // unsigned difference cannot wrap. A header with only one of the ghost's texts fails here
        // too: after the fifth text no bytes are left for the sixth length.
        if (end - pos < 4) {
            r.fail(pos, "the header ends inside its texts");
            return false;
        }
        const std::uint32_t n = decodeUint32LE(r.bytes + pos);
        pos += 4;
        if (n > maxHeaderText || n > end - pos) {
            r.fail(pos - 4, "a header text of " + std::to_string(n) + " bytes does not fit its entry");
            return false;
        }
        text->assign(reinterpret_cast<const char*>(r.bytes + pos), n);
        pos += n;
    }
    if (pos != end) {
        r.fail(pos, "the header has " + std::to_string(end - pos) + " bytes after its texts");
        return false;
    }
    r.haveHeader = true;
    return true;
}

bool readLevel(Reader& r, std::size_t at, std::uint32_t length) {
    const std::int32_t frame = r.int32At(at);
    std::vector<RideLevel>& levels = r.result.log.levels;
    // First frames must rise strictly from 0, since levelAt does a binary search over them: levels
    // from 0, 120 and 120 again are refused at the third.
    if (levels.empty() ? frame != 0 : frame <= levels.back().firstFrame) {
        r.fail(at, "level from frame " + std::to_string(frame) + " out of order (" +
                       (levels.empty() ? std::string("the first level must be from frame 0")
                                       : "after one from frame " + std::to_string(levels.back().firstFrame)) +
                       ")");
        return false;
    }
    // The count was checked against the length before the entry was read.
    levels.push_back({frame, std::string(reinterpret_cast<const char*>(r.bytes + at + 4), length - 4)});
    r.sawFrame(frame);
    return true;
}

bool readKeys(Reader& r, std::size_t at, std::uint32_t length) {
    std::vector<RideKeyChange>& changes = r.result.log.keyChanges;
    for (std::size_t pos = at; pos < at + length; pos += keyChangeBytes) {
        const std::int32_t frame = r.int32At(pos);
        // Low byte first, as appendUint16LE writes it: the bytes 0x20, 0x01 give 0x20 | 0x100 =
        // 288.
        const std::uint16_t code = static_cast<std::uint16_t>(r.bytes[pos + 4] | r.bytes[pos + 5] << 8);
        const unsigned char state = r.bytes[pos + 6];
        // The last change may come from an earlier key entry, so the order holds across batches.
        // Equal frames pass, as several keys can change in one frame, and starting from 0 refuses
        // a negative first frame.
        const std::int32_t previous = changes.empty() ? 0 : changes.back().frame;
        if (frame < previous) {
            r.fail(pos, "key change at frame " + std::to_string(frame) + " out of order (after frame " +
                            std::to_string(previous) + ")");
            return false;
        }
        // keysAtFrame later uses the code as an index without a check of its own.
        if (code >= key::stateArraySize) {
            r.fail(pos + 4, "key code " + std::to_string(code) + " out of range");
            return false;
        }
        if (state > 1) {
            r.fail(pos + 6, "key state " + std::to_string(state) + " is neither down (1) nor up (0)");
            return false;
        }
        changes.push_back({frame, code, state == 1});
        r.sawFrame(frame);
    }
    return true;
}

bool readCut(Reader& r, std::size_t at) {
    const RideCut cut{r.int32At(at), r.int32At(at + 4)};
    std::vector<RideCut>& cuts = r.result.log.cuts;
    // As with keys, equal frames are accepted and only going back is refused.
    const std::int32_t previous = cuts.empty() ? 0 : cuts.back().frame;
    if (cut.frame < previous) {
        r.fail(at, "cut at frame " + std::to_string(cut.frame) + " out of order (after frame " +
                       std::to_string(previous) + ")");
        return false;
    }
    if (cut.removed < 0) {
        r.fail(at + 4, "cut of " + std::to_string(cut.removed) + " frames");
        return false;
    }
    cuts.push_back(cut);
    return true;
}

bool readFinish(Reader& r, std::size_t at) {
    RideFinish finish;
    finish.frame = r.int32At(at);
    finish.gatesPassed = r.bytes[at + 4];
    finish.gateCount = r.bytes[at + 5];
    const std::uint8_t flags = r.bytes[at + 6];
    if (r.result.log.finish) {
        r.fail(at - entryHeadBytes, "a second finish entry");
        return false;
    }
    // -1 is accepted and stands for no frame of the ride, so it is kept out of lastFrameSeen
    // below.
    if (finish.frame < -1) {
        r.fail(at, "finish at frame " + std::to_string(finish.frame));
        return false;
    }
    if (finish.gateCount > maxGates || finish.gatesPassed > finish.gateCount) {
        r.fail(at + 4, std::to_string(finish.gatesPassed) + " of " + std::to_string(finish.gateCount) +
                           " gates passed, more than a course has");
        return false;
    }
    // An unknown bit is refused instead of dropped, so a new flag must be added to allFinishFlags
    // before logs that carry it can be read.
    if ((flags & ~allFinishFlags) != 0) {
        r.fail(at + 6, "unknown finish flags " + std::to_string(flags));
        return false;
    }
    finish.assisted = (flags & finishAssisted) != 0;
    finish.endedByReload = (flags & finishEndedByReload) != 0;
    finish.cut = (flags & finishCut) != 0;
    r.result.log.finish = finish;
    if (finish.frame >= 0) r.sawFrame(finish.frame);
    return true;
}

bool readEnd(Reader& r, std::size_t at) {
    const std::int32_t frameCount = r.int32At(at);
    const std::uint8_t how = r.bytes[at + 4];
    if (frameCount < 0) {
        r.fail(at, "ride end after " + std::to_string(frameCount) + " frames");
        return false;
    }
    // Every entry names a frame the ride had (a level of an empty ride is from frame 0).
    if (r.lastFrameSeen > 0 && r.lastFrameSeen >= frameCount) {
        // Frames count from 0, so a ride of 100 frames reaches 99 at most; a log that names frame
        // 100 ends up here.
        r.fail(at, "ride end after " + std::to_string(frameCount) + " frames, but the log reaches frame " +
                       std::to_string(r.lastFrameSeen));
        return false;
    }
    // A cut of a ride's tail lies at its very end.
    if (!r.result.log.cuts.empty() && r.result.log.cuts.back().frame > frameCount) {
        r.fail(at, "ride end after " + std::to_string(frameCount) + " frames, but a cut lies at frame " +
                       std::to_string(r.result.log.cuts.back().frame));
        return false;
    }
    // Must come before the cast to RideEnd below, so that the result never holds a value outside
    // the accepted range.
    if (how == 0 || how > highestRideEnd) {
        r.fail(at + 4, "unknown way for a ride to end (" + std::to_string(how) + ")");
        return false;
    }
    r.result.log.end = RideLogEnd{frameCount, static_cast<RideEnd>(how)};
    r.ended = true;
    return true;
}

// Enforces the order between kinds: the header first and once, and nothing after the end entry.
// The payload must already lie wholly inside the file and have passed possibleLength, because the
// functions called here read its bytes on that assumption.
bool readEntry(Reader& r, std::size_t entryAt, char type, std::uint32_t length) {
    const std::size_t at = entryAt + entryHeadBytes;
    if (type != headerEntry && !r.haveHeader) {
        r.fail(entryAt, std::string("a ") + entryName(type) + " entry before the header");
        return false;
    }
    if (type == headerEntry && r.haveHeader) {
        r.fail(entryAt, "a second header");
        return false;
    }
    if (r.ended) {
        r.fail(entryAt, std::string("a ") + entryName(type) + " entry after the end of the ride");
        return false;
    }
    switch (type) {
        case headerEntry: return readHeader(r, at, length);
        case levelEntry: return readLevel(r, at, length);
        case keysEntry: return readKeys(r, at, length);
        case cutEntry: return readCut(r, at);
        case finishEntry: return readFinish(r, at);
        case endEntry: return readEnd(r, at);
    }
    return false;
}

// A level entry's count, checked as soon as its bytes are there: a count that
// no level can have is damage even when the entry is cut short.
bool checkLevelCount(Reader& r, std::size_t entryAt, std::uint32_t length) {
    const std::size_t countAt = entryAt + entryHeadBytes + 4;
    // Too few bytes to hold the count, so nothing is decided here. Back in readEntries an
    // impossible length is refused, and a possible one does not fit and counts as a partial entry.
    if (countAt + 4 > r.size) return true;
    const std::int32_t count = r.int32At(countAt);
    if (count < 0 || count > maxTriangles) {
        r.fail(countAt, "level count " + std::to_string(count) +
                            (count < 0 ? " is negative" : " above " + std::to_string(maxTriangles)));
        return false;
    }
    // Ten triangles need 8 + 10 * levelTriangleBytes bytes; whatever the entry has beyond that
    // must be a length isGoalBlockLength accepts.
    const std::uint64_t wanted = levelHeadBytes + levelTriangleBytes * static_cast<std::uint64_t>(count);
    // The triangles may be followed by the level's goal block, which tells its own size.
    if (length != wanted && !isGoalBlockLength(length - wanted)) {
        r.fail(entryAt + 1, "a level entry of " + std::to_string(length) + " bytes for " + std::to_string(count) +
                                " triangles (" + std::to_string(wanted) + " bytes)");
        return false;
    }
    return true;
}

// Tells damage from a log that merely stops early: damage notes a problem, while a partial last
// entry ends the loop without one. In both cases endOffset stays where the last entry that was
// read put it.
void readEntries(Reader& r) {
    std::size_t pos = fileHeadBytes;
    while (pos < r.size) {
        // An entry whose head is cut short is a killed writer's partial entry.
        if (r.size - pos < entryHeadBytes) break;
        const char type = static_cast<char>(r.bytes[pos]);
        const std::uint32_t length = decodeUint32LE(r.bytes + pos + 1);
        if (!knownType(type)) {
            r.fail(pos, "unknown entry type " + std::to_string(static_cast<unsigned char>(type)));
            return;
        }
        const std::size_t room = r.size - pos - entryHeadBytes;
        // Subtracts instead of adding, so a huge damaged length cannot overflow the sum. With 20
        // bytes left, room is 15: a payload of 11 and its 4-byte checksum just fit, one of 12 does
        // not.
        const bool fits = length <= room && room - length >= r.trailerBytes;
        if (type == levelEntry && !checkLevelCount(r, pos, length)) return;
        // Tested before a misfit is forgiven: a length no writer produces is damage even at the
        // end of the file, while a possible length that does not fit is only a partial entry.
        if (!possibleLength(type, length)) {
            if (!fits)
                r.fail(pos + 1, std::string("a ") + entryName(type) + " entry of " + std::to_string(length) +
                                    " bytes runs past the end of the file (" + std::to_string(r.size) + " bytes)");
            else
                r.fail(pos + 1, std::string("a ") + entryName(type) + " entry of impossible length " +
                                    std::to_string(length));
            return;
        }
        if (!fits) break;  // a partial last entry, as a killed writer leaves it
        // Compared before readEntry, so an entry with a wrong checksum adds nothing to the log.
        // Version 1 has no checksums and skips this.
        if (r.trailerBytes > 0) {
            const std::size_t entryBytes = entryHeadBytes + length;
            const std::uint32_t stored = decodeUint32LE(r.bytes + pos + entryBytes);
            if (stored != entryChecksum(r.bytes + pos, entryBytes)) {
                r.fail(pos, std::string("the ") + entryName(type) + " entry is damaged (its CRC-32 does not match)");
                return;
            }
        }
        if (!readEntry(r, pos, type, length)) return;
        pos += entryHeadBytes + length + r.trailerBytes;
        r.result.endOffset = pos;
        // After the end entry endOffset goes back to where that entry starts, so
        // compareWithRecording can point at it. In version 2 an end entry at 200 moves pos to 214
        // and endOffset back to 200.
        if (r.ended) r.result.endOffset = pos - entryHeadBytes - length - r.trailerBytes;
    }
}

}  // namespace

std::string rideLogPathFor(const std::string& recordingPath) { return recordingPath + rideLogSuffix; }

// Takes the length from the entry itself and stops at the end of bytes when it runs past. At least
// the 5 bytes of type and length must be there from entryAt on.
std::uint32_t rideLogEntryChecksum(const std::string& bytes, std::size_t entryAt) {
    const auto* entry = reinterpret_cast<const unsigned char*>(bytes.data()) + entryAt;
    const std::size_t length = decodeUint32LE(entry + 1);
    return entryChecksum(entry, std::min(entryHeadBytes + length, bytes.size() - entryAt));
}

std::string describeRideEnd(RideEnd how) {
    switch (how) {
        case RideEnd::WindowClosed: return "window closed";
        case RideEnd::Escape: return "Esc";
        case RideEnd::Signal: return "signal";
        case RideEnd::Restart: return "restart";
        case RideEnd::KeysRanOut: return "keys ran out";
        case RideEnd::Finished: return "kept up to its finish";
    }
    return "unknown";
}

// Decoded from the level's own bytes at each call; a level too short to hold a count has 0
// triangles.
std::int32_t RideLevel::triangleCount() const {
    return levelFile.size() >= levelCountBytes ? decodeInt32LE(reinterpret_cast<const unsigned char*>(levelFile.data()))
                                               : 0;
}

void indexRideLog(RideLog& log) {
    log.driveSpans.clear();
    std::int64_t toggles = 0;
    bool held = false;
    for (const RideKeyChange& change : log.keyChanges) {
        // A change to the state space already has is passed over, so spans never overlap and a
        // release without a press opens nothing.
        if (change.code != key::space || change.down == held) continue;
        held = change.down;
        if (held) {
            // The span stays open to INT32_MAX until a release is found, so space still held when
            // the log stops counts as held from then on.
            log.driveSpans.push_back({change.frame, INT32_MAX, toggles});
        } else if (!log.driveSpans.empty()) {
            RideDriveSpan& span = log.driveSpans.back();
            span.heldUntil = change.frame;
            // Each held frame is one toggle: pressed at 10 and released at 14, frames 10 to 13 add
            // 4. The sum goes into the next span's togglesBefore.
            toggles += static_cast<std::int64_t>(span.heldUntil) - span.from;
        }
    }
}

const RideLevel* levelAt(const RideLog& log, std::int32_t frame) {
    // Finds the first level that starts after frame; the one before it is in force. With levels
    // from 0 and 100, frame 99 gets the first and frame 100 the second. A negative frame or a log
    // without levels gives null.
    const auto after = std::upper_bound(log.levels.begin(), log.levels.end(), frame,
                                        [](std::int32_t f, const RideLevel& level) { return f < level.firstFrame; });
    return after == log.levels.begin() ? nullptr : &*std::prev(after);
}

std::int32_t driveWheelAt(const RideLog& log, std::int32_t frame) {
    // The last span that began before this frame: frames from its start up to
    // this one (and up to its release) saw space.
    const auto after = std::lower_bound(log.driveSpans.begin(), log.driveSpans.end(), frame,
                                        [](const RideDriveSpan& span, std::int32_t f) { return span.from < f; });
    // Space was not yet down in any earlier frame, so the drive is still on wheel 1.
    if (after == log.driveSpans.begin()) return 1;
    const RideDriveSpan& span = *std::prev(after);
    // For a span from 10 to 14 with nothing before it, frame 11 has 1 toggle and wheel 2, frame 12
    // has 2 and wheel 1, and from 14 on the count stays 4. Frame 10 itself still has wheel 1, as a
    // press shows from the next frame.
    const std::int64_t toggles = span.togglesBefore + (std::min(frame, span.heldUntil) - static_cast<std::int64_t>(span.from));
    return toggles % 2 == 0 ? 1 : 2;
}

// The cursor only moves forward, so frames must be asked for in rising order; going back needs a
// fresh cursor. Changes at frame itself are included. The result refers to the cursor's own keys
// and changes with the next call.
const Keys& keysAtFrame(const RideLog& log, RideKeyCursor& cursor, std::int32_t frame) {
    while (cursor.nextChange < log.keyChanges.size() && log.keyChanges[cursor.nextChange].frame <= frame) {
        const RideKeyChange& change = log.keyChanges[cursor.nextChange++];
        cursor.keys[change.code] = change.down ? 1 : 0;
    }
    return cursor.keys;
}

std::string describeRideLogProblem(const RideLogProblem& problem) {
    return "byte " + std::to_string(problem.offset) + ": " + problem.what;
}

RideLogRead readRideLog(const std::string& bytes) {
    Reader r{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), {}};
    // Set even when a problem follows: it says that there were bytes to read, not that they made a
    // valid log.
    r.result.opened = true;
    if (r.size < fileHeadBytes) {
        r.fail(0, "too short for a ride log (" + std::to_string(r.size) + " bytes)");
    } else if (std::memcmp(r.bytes, rideLogMagic, magicBytes) != 0) {
        r.fail(0, "not a ride log (wrong magic number)");
    } else {
        const std::uint32_t version = decodeUint32LE(r.bytes + magicBytes);
        if (version == 0 || version > rideLogVersion) {
            r.fail(magicBytes, "format version " + std::to_string(version) +
                                   (version == 0 ? " is unknown" : " is newer than this program's (" +
                                                                       std::to_string(rideLogVersion) + ")"));
        } else {
            r.result.log.header.formatVersion = version;
            r.result.endOffset = fileHeadBytes;
            r.trailerBytes = version >= 2 ? 4 : 0;
            readEntries(r);
        }
    }
    // Runs after a problem as well, so the part that was read can still be asked for its drive
    // wheel.
    indexRideLog(r.result.log);
    r.result.lastFrame = r.lastFrameSeen;
    // result is a member of a local, which a plain return would copy, so the move is spelled out.
    return std::move(r.result);
}

RideLogRead readRideLogFile(const std::string& path) {
    // Only a regular file can be a log: a directory opens, but its size
    // means nothing.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    // Checked before the buffer is allocated, since its size is taken from the file's.
    if (static_cast<std::uint64_t>(info.st_size) > maxRideLogBytes) {
        RideLogRead refused;
        refused.opened = true;
        refused.problem = RideLogProblem{
            "the log is larger than " + std::to_string(maxRideLogBytes >> 20) + " MiB, more than any ride writes", 0};
        return refused;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Only bad() counts as a failure: a file that got shorter sets the eof and fail bits, and the
    // resize below deals with that.
    if (in.bad()) return {};
    bytes.resize(static_cast<std::size_t>(in.gcount()));  // a file that shrank meanwhile
    return readRideLog(bytes);
}

// A log with an end entry must match the record count exactly. One without may stop early, so only
// reaching past the recording counts against it; nullopt means no contradiction was found.
std::optional<RideLogProblem> compareWithRecording(const RideLogRead& read, std::int64_t recordCount) {
    const RideLog& log = read.log;
    if (log.end) {
        const std::int64_t frames = log.end->frameCount;
        if (frames == recordCount) return std::nullopt;
        return RideLogProblem{"the log of " + std::to_string(frames) + " frames is " +
                                  (frames > recordCount ? "longer" : "shorter") + " than its recording of " +
                                  std::to_string(recordCount) + " records",
                              read.endOffset};
    }
    // The last element of each list is enough because the reader keeps them in rising order; -1
    // stands for a log that names no frame.
    std::int64_t reach = -1;
    if (!log.levels.empty()) reach = std::max<std::int64_t>(reach, log.levels.back().firstFrame);
    if (!log.keyChanges.empty()) reach = std::max<std::int64_t>(reach, log.keyChanges.back().frame);
    // A cut at frame 100 lies after frame 99, so it still agrees with a recording of 100 records.
    if (!log.cuts.empty()) reach = std::max<std::int64_t>(reach, log.cuts.back().frame - 1);
    if (log.finish) reach = std::max<std::int64_t>(reach, log.finish->frame);
    // With 100 records a reach of 99 is fine and 100 is too far. The exception is an empty
    // recording, whose first level is still logged from frame 0.
    if (reach >= recordCount && !(reach == 0 && recordCount == 0))
        return RideLogProblem{"the log reaches frame " + std::to_string(reach) + ", longer than its recording of " +
                                  std::to_string(recordCount) + " records",
                              read.endOffset};
    return std::nullopt;
}

// Groups the entries by kind instead of by time. This reads back because the reader checks order
// only within a kind, apart from the header, which must come first, and the end, which must come
// last. The result is in the current format version, whatever header.formatVersion says.
std::string encodeRideLog(const RideLog& log) {
    std::string out = fileHead();
    appendEntry(out, headerEntry, headerPayload(log.header));
    for (const RideLevel& level : log.levels) appendEntry(out, levelEntry, levelPayload(level.firstFrame, level.levelFile));
    appendKeyEntries(out, log.keyChanges.data(), log.keyChanges.size());
    for (const RideCut& cut : log.cuts) appendEntry(out, cutEntry, cutPayload(cut));
    if (log.finish) appendEntry(out, finishEntry, finishPayload(*log.finish));
    if (log.end) appendEntry(out, endEntry, endPayload(log.end->frameCount, log.end->how));
    return out;
}

// ---- writing ----

namespace {

void closeKeyBatch(RideLogWriter& writer) {
    appendKeyEntries(writer.pending, writer.pendingKeys.data(), writer.pendingKeys.size());
    writer.pendingKeys.clear();
}

void writeOut(RideLogWriter& writer, const std::string& bytes) {
    if (bytes.empty() || !writer.file) return;
    // A short write is only noted, so the ride goes on; closeRideLog reports it at the end.
    if (std::fwrite(bytes.data(), 1, bytes.size(), writer.file) != bytes.size()) writer.writeFailed = true;
}

}  // namespace

bool openRideLog(RideLogWriter& writer, const std::string& path, const RideLogHeader& header) {
    // Starts from a fresh state, so that the last keys and level of an earlier log do not suppress
    // the first entries of this one.
    writer = RideLogWriter{};
    writer.path = path;
    // The log belongs to the recording just created; one left from a
    // recording of the same name that is gone is stale. (unlink, unlike
    // remove, never takes a directory away.)
    unlink(path.c_str());
    // With x fopen fails if the name still exists, for instance when a directory has it, instead
    // of writing over it.
    writer.file = std::fopen(path.c_str(), "wbx");
    if (!writer.file) return false;
    // Without a buffer each fwrite is passed on at once, so flushRideLog needs no fflush and a
    // killed program loses only what is still pending.
    std::setvbuf(writer.file, nullptr, _IONBF, 0);
    std::string head = fileHead();
    appendEntry(head, headerEntry, headerPayload(header));
    writeOut(writer, head);
    // True means the file was created; a failed write of the head shows only in writeFailed.
    return true;
}

bool rideLogOpen(const RideLogWriter& writer) { return writer.file != nullptr; }

bool logLevel(RideLogWriter& writer, std::int32_t frame, const std::string& levelFile) {
    // False means nothing was logged, because no log is open or the level is the same as the last
    // one logged. anyLevel lets the first level through without a comparison.
    if (!writer.file || (writer.anyLevel && levelFile == writer.lastLevelFile)) return false;
    closeKeyBatch(writer);
    appendEntry(writer.pending, levelEntry, levelPayload(frame, levelFile));
    writer.lastLevelFile = levelFile;
    writer.anyLevel = true;
    return true;
}

void logKeys(RideLogWriter& writer, std::int32_t frame, const Keys& keys) {
    if (!writer.file) return;
    for (std::size_t code = 0; code < keys.size(); ++code) {
        // Any nonzero state becomes 1, so a key that changes from one nonzero value to another is
        // not logged as a change.
        const unsigned char now = keys[code] ? 1 : 0;
        if (now == writer.lastKeys[code]) continue;
        writer.pendingKeys.push_back({frame, static_cast<std::uint16_t>(code), now == 1});
        writer.lastKeys[code] = now;
    }
    // Looked at after the whole frame, so the batch may be somewhat over the limit;
    // appendKeyEntries splits it then.
    if (writer.pendingKeys.size() >= maxKeyBatch) closeKeyBatch(writer);
}

void logCut(RideLogWriter& writer, std::int32_t frame, std::int32_t removed) {
    if (!writer.file) return;
    closeKeyBatch(writer);
    appendEntry(writer.pending, cutEntry, cutPayload({frame, removed}));
}

void logFinish(RideLogWriter& writer, const RideFinish& finish) {
    if (!writer.file) return;
    closeKeyBatch(writer);
    appendEntry(writer.pending, finishEntry, finishPayload(finish));
}

// Has to be the last thing logged, as the reader refuses any entry after the end.
void logEnd(RideLogWriter& writer, std::int32_t frameCount, RideEnd how) {
    if (!writer.file) return;
    closeKeyBatch(writer);
    appendEntry(writer.pending, endEntry, endPayload(frameCount, how));
}

void flushRideLog(RideLogWriter& writer) {
    if (!writer.file) return;
    closeKeyBatch(writer);
    writeOut(writer, writer.pending);
    // Cleared even after a failed write, so those bytes are not tried again.
    writer.pending.clear();
}

bool closeRideLog(RideLogWriter& writer) {
    if (writer.file) {
        flushRideLog(writer);
        if (std::fclose(writer.file) != 0) writer.writeFailed = true;
        writer.file = nullptr;
    }
    // A writer that is not open skips the closing, so a second call returns the same answer as the
    // first.
    return !writer.writeFailed;
}
