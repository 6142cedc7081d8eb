/*
 * Turns a level source, whether text, SVG drawing or binary level, into the integer triangles and
 * goal of a level file. A path is read within a size limit, its kind is decided from extension and
 * content, and the matching compiler is called. Text coordinates are already in file units, while
 * shapes come in world units and are scaled and rounded here. Both routes count the triangles they
 * will need before filling any polygon, so an oversized source is refused cheaply. Problems come
 * back as a list in the result, which may also hold triangles, so callers must look at the errors
 * first.
 */
#include "tools/level/compile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>

#include "tools/level/fill.h"
#include "tools/level/goal_source.h"
#include "tools/level/svg_ground.h"

namespace leveltool {

namespace {

// The length test comes first because the subtraction would wrap for a shorter text. Case matters:
// ".SVG" does not match ".svg".
bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

const std::string byteOrderMark = "\xEF\xBB\xBF";

// compare stops at the end of a shorter text, which then simply differs from the prefix.
bool startsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// The cast is needed because isspace is undefined for negative values, which bytes of UTF-8
// characters give where char is signed.
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A whole number within the 32-bit range, or a message saying why not.
std::string parseCoordinate(std::string_view token, std::int32_t& value) {
    std::string_view digits = token;
    // from_chars accepts a minus but no plus, so one plus is removed. "+-5" keeps its plus and is
    // refused as no number, as is a lone "+".
    if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-') digits.remove_prefix(1);
    long long parsed = 0;
    const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed, 10);
    // The end test catches a token that only begins as a number: "1.5" stops at the point and
    // "12abc" at the a.
    if (failure == std::errc::invalid_argument || end != digits.data() + digits.size())
        return quotedToken(std::string(token)) + " is not a whole number";
    // from_chars reports what exceeds 64 bits; the comparisons catch the rest, such as 2147483648,
    // one above the largest 32-bit value. On either failure value is left as it was.
    if (failure == std::errc::result_out_of_range || parsed < std::numeric_limits<std::int32_t>::min() ||
        parsed > std::numeric_limits<std::int32_t>::max())
        return "coordinate " + quotedToken(std::string(token)) + " is outside the 32-bit range";
    value = static_cast<std::int32_t>(parsed);
    return "";
}

// The next word of text, taken off its front; empty at the end.
std::string_view nextWord(std::string_view& text) {
    // The word is a view into the caller's characters, so it must not outlive them.
    std::size_t start = 0;
    while (start < text.size() && isBlank(text[start])) ++start;
    std::size_t end = start;
    while (end < text.size() && !isBlank(text[end])) ++end;
    const std::string_view word = text.substr(start, end - start);
    text.remove_prefix(end);
    return word;
}

std::string capacityMessage(std::size_t count) {
    return "more than " + std::to_string(maxTriangles) + " triangles (" + std::to_string(count) +
           "); the game uses only the first " + std::to_string(maxTriangles);
}

FileTriangle toFileTriangle(const Triangle& t) {
    // The cast drops any fraction and is defined only within the 32-bit range. compileLevelText
    // gives the filler whole 32-bit coordinates, which a double holds exactly.
    auto i = [](double v) { return static_cast<std::int32_t>(v); };
    return {i(t.a.x), i(t.a.y), i(t.b.x), i(t.b.y), i(t.c.x), i(t.c.y)};
}

// With an error set, the other fields may be incomplete. An empty command without an error is a
// blank or comment line.
struct TextLine {
    std::string command;
    std::vector<std::int32_t> numbers;
    std::string error;
};

TextLine parseLine(std::string_view rawLine) {
    TextLine line;
    // Without a '#', find gives npos and substr takes the whole line. The '\r' of a Windows line
    // end counts as blank and falls away with the spaces.
    std::string_view words = rawLine.substr(0, rawLine.find('#'));
    line.command = std::string(nextWord(words));
    for (std::string_view token = nextWord(words); !token.empty(); token = nextWord(words)) {
        std::int32_t value = 0;
        // Numbers are read before the command is judged, and the first bad one ends the line. "foo
        // 1 x" therefore complains about 'x', not about foo.
        line.error = parseCoordinate(token, value);
        if (!line.error.empty()) return line;
        line.numbers.push_back(value);
    }
    if (line.command.empty()) return line;
    if (line.command == "tri") {
        if (line.numbers.size() != 6)
            line.error = "tri needs 6 numbers (x0 y0 x1 y1 x2 y2), found " + std::to_string(line.numbers.size());
    } else if (line.command == "poly") {
        // Oddness is tested first: five numbers are reported as unpaired, four as a polygon of two
        // points.
        if (line.numbers.size() % 2 != 0)
            line.error = "poly needs pairs of numbers, found " + std::to_string(line.numbers.size());
        else if (line.numbers.size() < 6)
            line.error = "poly has too few points (" + std::to_string(line.numbers.size() / 2) + ", at least 3)";
    } else if (line.command == "finish" || line.command == "gate") {
        if (line.numbers.size() != 4)
            line.error = line.command + " needs 4 numbers (x0 y0 x1 y1), found " + std::to_string(line.numbers.size());
    } else {
        line.error = "unknown command " + quotedToken(line.command) + " (expected tri, poly, finish or gate)";
    }
    return line;
}

// The triangles a line will make, counted before any polygon is filled.
std::size_t trianglesOfLine(const TextLine& line) {
    // A polygon without holes needs two triangles fewer than it has points, so five points count
    // as 3.
    if (line.command == "tri") return 1;
    if (line.command != "poly") return 0;
    Shape shape;
    for (std::size_t k = 0; k < line.numbers.size(); k += 2)
        shape.outer.push_back({static_cast<double>(line.numbers[k]), static_cast<double>(line.numbers[k + 1])});
    return trianglesNeeded(shape);
}

}  // namespace

std::string quotedToken(const std::string& token) {
    constexpr std::size_t shown = 40;
    if (token.size() <= shown) return "'" + token + "'";
    // Bytes of the form 10xxxxxx continue a UTF-8 character. If a two-byte character fills bytes
    // 39 and 40, the cut moves from 40 back to 39 and leaves the whole character out.
    std::size_t cut = shown;
    // Never end inside a UTF-8 character.
    while (cut > 0 && (static_cast<unsigned char>(token[cut]) & 0xC0) == 0x80) --cut;
    return "'" + token.substr(0, cut) + "\u2026' (" + std::to_string(token.size()) + " characters)";
}

// Works in three stages: read every line, fill the polygons that were kept, then assemble the
// goal. Each stage adds its own errors, which are put in line order at the end.
CompiledLevel compileLevelText(const std::string& text, const std::string& fileName) {
    CompiledLevel level;
    std::string_view rest = text;
    // Some editors start UTF-8 files with a byte-order mark.
    if (startsWith(text, byteOrderMark)) rest.remove_prefix(byteOrderMark.size());
    // Errors with their lines: those of the filling are found after all lines
    // are read. Past the listed number, reading errors are only counted (the
    // filling's come from the few lines kept, so they are never many).
    std::vector<std::pair<int, std::string>> errors;
    // Counts every reading error, listed or not, so it can exceed the size of errors.
    std::size_t readingErrors = 0;
    auto addError = [&](int lineNumber, std::string what) {
        if (++readingErrors <= maxErrorsListed)
            errors.emplace_back(lineNumber, std::move(what));
        else
            ++level.errorsNotListed;
    };

    // A source too large for the game is refused from its point count, before
    // any filling, at the line where the count goes over. Lines to build are
    // kept only while the source still fits, so memory stays bounded too.
    std::vector<std::pair<int, TextLine>> kept;
    // Finish and gate lines wait here until all are read, each with its place in the file for
    // messages and its rank among the marks.
    std::vector<GoalMark> goalMarks;
    std::size_t needed = 0;
    // Lines are numbered from 1, so 0 means the source still fits.
    int overflowLine = 0;
    for (int lineNumber = 1; !rest.empty(); ++lineNumber) {
        const std::size_t newline = rest.find('\n');
        const std::string_view rawLine = rest.substr(0, newline);
        // The last line may lack a newline. npos + 1 would wrap to 0, remove nothing and keep the
        // loop running forever.
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
        TextLine line = parseLine(rawLine);
        if (!line.error.empty()) {
            addError(lineNumber, line.error);
            continue;
        }
        if (line.command.empty()) continue;
        if (line.command == "finish" || line.command == "gate") {
            const std::vector<std::int32_t>& n = line.numbers;
            goalMarks.push_back({fileName + ":" + std::to_string(lineNumber), line.command == "finish",
                                 static_cast<long>(goalMarks.size()), GoalBox{n[0], n[1], n[2], n[3]}});
            continue;
        }
        needed += trianglesOfLine(line);
        // Reading goes on after the overflow, so that needed reaches its final value and mistakes
        // in later lines are still reported. The test for 0 keeps the first line that went over.
        if (needed > static_cast<std::size_t>(maxTriangles) && overflowLine == 0) {
            overflowLine = lineNumber;
            kept = {};
        }
        if (overflowLine == 0) kept.emplace_back(lineNumber, std::move(line));
    }
    // The message gives the final count, not the one at the line that overflowed.
    if (overflowLine != 0) addError(overflowLine, capacityMessage(needed));

    // Empty after an overflow, so an oversized source yields no triangles at all.
    for (const auto& [lineNumber, line] : kept) {
        // A tri goes straight to the output without the filler, so one without area is kept here,
        // whereas compileShapes drops such triangles.
        if (line.command == "tri") {
            FileTriangle t;
            std::copy(line.numbers.begin(), line.numbers.end(), t.begin());
            level.triangles.push_back(t);
            continue;
        }
        Shape shape;
        for (std::size_t k = 0; k < line.numbers.size(); k += 2)
            shape.outer.push_back({static_cast<double>(line.numbers[k]), static_cast<double>(line.numbers[k + 1])});
        const FillOutcome filled = fillShape(shape);
        // A polygon that cannot be filled costs its own triangles only; the following lines are
        // still built, so one run shows all their errors.
        if (!filled.error.empty()) {
            errors.emplace_back(lineNumber, "poly: " + filled.error);
            continue;
        }
        for (const Triangle& t : filled.triangles) level.triangles.push_back(toFileTriangle(t));
    }
    std::vector<SourceError> goalErrors;
    level.goal = assembleGoal(std::move(goalMarks), goalErrors);
    // Recovers the line number from the place given to the mark: with the file name "a.level",
    // "a.level:12" is cut after 8 characters to "12". stoi throws if no number follows, so a goal
    // error must keep the form "name:line".
    for (SourceError& e : goalErrors)
        errors.emplace_back(std::stoi(e.where.substr(fileName.size() + 1)), std::move(e.what));
    // Stable, so errors of the same line stay in the order they were found.
    std::stable_sort(errors.begin(), errors.end(), [](const auto& e, const auto& f) { return e.first < f.first; });
    for (auto& [lineNumber, what] : errors) {
        // The limit is applied again because filling and goal errors were added without one.
        if (level.errors.size() < maxErrorsListed)
            level.errors.push_back({fileName + ":" + std::to_string(lineNumber), std::move(what)});
        else
            ++level.errorsNotListed;
    }
    return level;
}

// Shapes are in world units. A shape that cannot be used is reported under its own origin and
// skipped, and the rest are still compiled.
CompiledLevel compileShapes(const std::vector<Shape>& shapes, const std::string& fileName) {
    CompiledLevel level;
    // Refused from the point counts alone, before any filling: the filler
    // makes n + 2h - 2 triangles of a shape of n points and h holes.
    std::size_t needed = 0;
    for (const Shape& shape : shapes) needed += trianglesNeeded(shape);
    // The total is at fault rather than one shape, so the error names the file.
    if (needed > static_cast<std::size_t>(maxTriangles)) {
        level.errors.push_back({fileName, capacityMessage(needed)});
        return level;
    }
    auto toFile = [](double world, bool& inRange) {
        const double units = std::round(world / levelScale);
        // Written as a negated "within range" so that NaN, for which both comparisons are false,
        // is refused as well. Converting an out-of-range double to an integer would be undefined.
        if (!(units >= std::numeric_limits<std::int32_t>::min() && units <= std::numeric_limits<std::int32_t>::max())) {
            inRange = false;
            return std::int32_t{0};
        }
        return static_cast<std::int32_t>(units);
    };
    for (const Shape& shape : shapes) {
        bool inRange = true;
        // toFile is called just for its flag here. The whole shape is tested before filling, so a
        // shape with one bad point adds no triangles.
        auto checkRange = [&](const Ring& ring) {
            for (Point p : ring) toFile(p.x, inRange), toFile(p.y, inRange);
        };
        checkRange(shape.outer);
        for (const Ring& hole : shape.holes) checkRange(hole);
        if (!inRange) {
            level.errors.push_back({shape.origin, "a coordinate is outside the 32-bit range of the level file"});
            continue;
        }
        const FillOutcome filled = fillShape(shape);
        if (!filled.error.empty()) {
            level.errors.push_back({shape.origin, filled.error});
            continue;
        }
        for (const Triangle& t : filled.triangles) {
            const FileTriangle f{toFile(t.a.x, inRange), toFile(t.a.y, inRange), toFile(t.b.x, inRange),
                                 toFile(t.b.y, inRange), toFile(t.c.x, inRange), toFile(t.c.y, inRange)};
            // Differences of 32-bit numbers reach 2^32, their products 2^64.
            const __int128 area2 = __int128(std::int64_t{f[2]} - f[0]) * (std::int64_t{f[5]} - f[1]) -
                                   __int128(std::int64_t{f[3]} - f[1]) * (std::int64_t{f[4]} - f[0]);
            // Rounding can flatten a thin triangle. In file units (0,0), (10,0.3), (20,0) becomes
            // (0,0), (10,0), (20,0), whose doubled area is 10 * 0 - 0 * 20 = 0, and it is left
            // out.
            if (area2 != 0) level.triangles.push_back(f);
        }
    }
    return level;
}

namespace {

// Bytes from 0x80 up pass, so UTF-8 text counts as text, and so does empty content. A single NUL
// is enough to fail.
bool looksLikeText(std::string_view content) {
    for (unsigned char c : content)
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return false;
    return true;
}

// The first character after an optional byte-order mark and blanks decides; content with nothing
// else in it is no drawing.
bool looksLikeDrawing(std::string_view content) {
    std::size_t at = content.substr(0, byteOrderMark.size()) == byteOrderMark ? byteOrderMark.size() : 0;
    while (at < content.size() && std::isspace(static_cast<unsigned char>(content[at]))) ++at;
    return at < content.size() && content[at] == '<';
}

}  // namespace

// The order of the tests matters. ".lev" wins whatever the content, a leading '<' makes a drawing
// under any other name, and control bytes mean a binary level unless the name ends in ".level". An
// empty file without a known extension ends up as text.
SourceKind sourceKindOf(const std::string& path, const std::string& content) {
    if (endsWith(path, ".lev")) return SourceKind::Level;
    // The start tells a text from a drawing or from binary bytes.
    // A drawing with a NUL or another control byte in it is still a drawing
    // (whose reader names the byte), never a text source.
    const std::string_view start = std::string_view(content).substr(0, 64 * 1024);
    if (looksLikeDrawing(start) || endsWith(path, ".svg")) return SourceKind::Svg;
    if (!looksLikeText(start)) return endsWith(path, ".level") ? SourceKind::Text : SourceKind::Level;
    return SourceKind::Text;
}

SourceFile readSourceFile(const std::string& path) {
    SourceFile source;
    source.kindFromExtension = endsWith(path, ".lev") || endsWith(path, ".level") || endsWith(path, ".svg");
    // A ".lev" file is read up to the most a level with its goal block can take; any other file up
    // to the limit for sources.
    const std::size_t limit = endsWith(path, ".lev") ? levelBytesRead + maxGoalBlockBytes : maxInputBytes;
    source.error = readRegularFile(path, limit, source.bytes, source.size);
    if (!source.error.empty()) return source;
    source.kind = sourceKindOf(path, source.bytes);
    // Checked after the kind is known, because a binary level may be recognised by content under
    // another name and is exempt. Shifting by 20 turns bytes into MiB: 8388608 gives 8.
    if (source.kind != SourceKind::Level && source.size > maxInputBytes)
        source.error = "is larger than " + std::to_string(maxInputBytes >> 20) + " MiB, more than a source may be";
    return source;
}

// The file's kind picks the compiler. The simplify option matters to drawings alone; text and
// binary levels ignore it.
CompiledLevel compileSource(const SourceFile& source, const std::string& path, const BuildOptions& options) {
    CompiledLevel level;
    if (source.kind == SourceKind::Text) return compileLevelText(source.bytes, path);
    if (source.kind == SourceKind::Svg) {
        SvgBuildOptions svg;
        svg.simplify = options.simplify;
        return compileSvg(source.bytes, path, svg);
    }
    const LevelBytes stored = decodeLevel(source.bytes, source.size);
    // This error does not stop the copying below, so the result can carry triangles along with it.
    if (!gameTakesLevel(stored))
        level.errors.push_back({path, "is not a whole level file"});
    level.triangles = stored.triangles;
    // A goal block that is absent or damaged leaves the result's goal as it was constructed,
    // without an error.
    if (stored.goal.status == GoalBlockStatus::Read) level.goal = stored.goal.goal;
    return level;
}

// A file that cannot be read becomes a result with one error under its path, so callers handle
// reading and compiling failures alike.
CompiledLevel compileSourceFile(const std::string& path, const BuildOptions& options) {
    const SourceFile source = readSourceFile(path);
    if (!source.error.empty()) {
        CompiledLevel level;
        level.errors.push_back({path, source.error});
        return level;
    }
    return compileSource(source, path, options);
}

// An error without a place is given bare, since a prefix would leave a stray ": " in front.
std::string formatError(const SourceError& error) {
    return error.where.empty() ? error.what : error.where + ": " + error.what;
}

}  // namespace leveltool
