#include "tools/level/compile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "tools/level/fill.h"
#include "tools/level/svg.h"

namespace leveltool {

namespace {

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

const std::string byteOrderMark = "\xEF\xBB\xBF";

bool startsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// A whole number within the 32-bit range, or a message saying why not.
std::string parseCoordinate(const std::string& token, std::int32_t& value) {
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(token.c_str(), &end, 10);
    if (end == token.c_str() || *end != '\0') return quotedToken(token) + " is not a whole number";
    if (errno == ERANGE || parsed < std::numeric_limits<std::int32_t>::min() ||
        parsed > std::numeric_limits<std::int32_t>::max())
        return "coordinate " + quotedToken(token) + " is outside the 32-bit range";
    value = static_cast<std::int32_t>(parsed);
    return "";
}

std::string capacityMessage(std::size_t count) {
    return "more than " + std::to_string(triangleCapacity) + " triangles (" + std::to_string(count) +
           "); the game uses only the first " + std::to_string(triangleCapacity);
}

FileTriangle toFileTriangle(const Triangle& t) {
    auto i = [](double v) { return static_cast<std::int32_t>(v); };
    return {i(t.a.x), i(t.a.y), i(t.b.x), i(t.b.y), i(t.c.x), i(t.c.y)};
}

struct TextLine {
    std::string command;
    std::vector<std::int32_t> numbers;
    std::string error;
};

TextLine parseLine(const std::string& rawLine) {
    TextLine line;
    std::istringstream words(rawLine.substr(0, rawLine.find('#')));
    words >> line.command;
    std::string token;
    while (words >> token) {
        std::int32_t value = 0;
        line.error = parseCoordinate(token, value);
        if (!line.error.empty()) return line;
        line.numbers.push_back(value);
    }
    if (line.command.empty()) return line;
    if (line.command == "tri") {
        if (line.numbers.size() != 6)
            line.error = "tri needs 6 numbers (x0 y0 x1 y1 x2 y2), found " + std::to_string(line.numbers.size());
    } else if (line.command == "poly") {
        if (line.numbers.size() % 2 != 0)
            line.error = "poly needs pairs of numbers, found " + std::to_string(line.numbers.size());
        else if (line.numbers.size() < 6)
            line.error = "poly has too few points (" + std::to_string(line.numbers.size() / 2) + ", at least 3)";
    } else {
        line.error = "unknown command " + quotedToken(line.command) + " (expected tri or poly)";
    }
    return line;
}

}  // namespace

std::string quotedToken(const std::string& token) {
    constexpr std::size_t shown = 40;
    if (token.size() <= shown) return "'" + token + "'";
    std::size_t cut = shown;
    // Never end inside a UTF-8 character.
    while (cut > 0 && (static_cast<unsigned char>(token[cut]) & 0xC0) == 0x80) --cut;
    return "'" + token.substr(0, cut) + "\u2026' (" + std::to_string(token.size()) + " characters)";
}

CompiledLevel compileLevelText(const std::string& text, const std::string& fileName) {
    CompiledLevel level;
    // Some editors start UTF-8 files with a byte-order mark.
    std::istringstream lines(startsWith(text, byteOrderMark) ? text.substr(byteOrderMark.size()) : text);
    std::string rawLine;
    bool overCapacity = false;
    std::size_t capacityError = 0;
    for (int lineNumber = 1; std::getline(lines, rawLine); ++lineNumber) {
        const std::string where = fileName + ":" + std::to_string(lineNumber);
        const TextLine line = parseLine(rawLine);
        if (!line.error.empty()) {
            level.errors.push_back({where, line.error});
            continue;
        }
        if (line.command == "tri") {
            FileTriangle t;
            std::copy(line.numbers.begin(), line.numbers.end(), t.begin());
            level.triangles.push_back(t);
        } else if (line.command == "poly") {
            Shape shape;
            for (std::size_t k = 0; k < line.numbers.size(); k += 2)
                shape.outer.push_back({static_cast<double>(line.numbers[k]), static_cast<double>(line.numbers[k + 1])});
            const FillOutcome filled = fillShape(shape);
            if (!filled.error.empty()) {
                level.errors.push_back({where, "poly: " + filled.error});
                continue;
            }
            for (const Triangle& t : filled.triangles) level.triangles.push_back(toFileTriangle(t));
        } else {
            continue;
        }
        if (!overCapacity && level.triangles.size() > static_cast<std::size_t>(triangleCapacity)) {
            overCapacity = true;
            capacityError = level.errors.size();
            level.errors.push_back({where, capacityMessage(level.triangles.size())});
        }
    }
    // The message gives the final count, not the one at the line that overflowed.
    if (overCapacity) level.errors[capacityError].what = capacityMessage(level.triangles.size());
    return level;
}

CompiledLevel compileShapes(const std::vector<Shape>& shapes, const std::string& fileName) {
    CompiledLevel level;
    for (const Shape& shape : shapes) {
        const FillOutcome filled = fillShape(shape);
        if (!filled.error.empty()) {
            level.errors.push_back({shape.origin, filled.error});
            continue;
        }
        bool inRange = true;
        auto toFile = [&](double world) {
            const double units = std::round(world / worldPerFileUnit);
            if (!(units >= std::numeric_limits<std::int32_t>::min() && units <= std::numeric_limits<std::int32_t>::max())) {
                inRange = false;
                return std::int32_t{0};
            }
            return static_cast<std::int32_t>(units);
        };
        for (const Triangle& t : filled.triangles) {
            const FileTriangle f{toFile(t.a.x), toFile(t.a.y), toFile(t.b.x), toFile(t.b.y), toFile(t.c.x), toFile(t.c.y)};
            const long long area2 = (static_cast<long long>(f[2]) - f[0]) * (static_cast<long long>(f[5]) - f[1]) -
                                    (static_cast<long long>(f[3]) - f[1]) * (static_cast<long long>(f[4]) - f[0]);
            if (area2 != 0) level.triangles.push_back(f);
        }
        if (!inRange) level.errors.push_back({shape.origin, "a coordinate is outside the 32-bit range of the level file"});
    }
    if (level.triangles.size() > static_cast<std::size_t>(triangleCapacity))
        level.errors.push_back({fileName, capacityMessage(level.triangles.size())});
    return level;
}

namespace {

bool looksLikeText(const std::string& content) {
    for (unsigned char c : content)
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return false;
    return true;
}

bool looksLikeDrawing(const std::string& content) {
    std::size_t at = startsWith(content, byteOrderMark) ? byteOrderMark.size() : 0;
    while (at < content.size() && std::isspace(static_cast<unsigned char>(content[at]))) ++at;
    return at < content.size() && content[at] == '<';
}

}  // namespace

SourceKind sourceKindOf(const std::string& path, const std::string& content) {
    if (endsWith(path, ".lev")) return SourceKind::Level;
    // The start tells a text from a drawing or from binary bytes.
    const std::string start = content.substr(0, 64 * 1024);
    if (!looksLikeText(start)) return endsWith(path, ".level") || endsWith(path, ".svg") ? SourceKind::Text : SourceKind::Level;
    if (looksLikeDrawing(start)) return SourceKind::Svg;
    return endsWith(path, ".svg") ? SourceKind::Svg : SourceKind::Text;
}

SourceFile readSourceFile(const std::string& path) {
    SourceFile source;
    source.kindFromExtension = endsWith(path, ".lev") || endsWith(path, ".level") || endsWith(path, ".svg");
    const std::size_t limit = endsWith(path, ".lev") ? levelBytesRead : maxInputBytes;
    source.error = readRegularFile(path, limit, source.bytes, source.size);
    if (!source.error.empty()) return source;
    source.kind = sourceKindOf(path, source.bytes);
    if (source.kind != SourceKind::Level && source.size > maxInputBytes)
        source.error = "is larger than " + std::to_string(maxInputBytes >> 20) + " MiB, more than a source may be";
    return source;
}

CompiledLevel compileSource(const SourceFile& source, const std::string& path) {
    CompiledLevel level;
    if (source.kind == SourceKind::Text) return compileLevelText(source.bytes, path);
    if (source.kind == SourceKind::Svg) {
        SvgShapes drawing = parseSvg(source.bytes, path);
        if (!drawing.errors.empty()) {
            level.errors = drawing.errors;
            return level;
        }
        return compileShapes(drawing.shapes, path);
    }
    const LevelBytes stored = decodeLevel(source.bytes, source.size);
    if (!gameTakesLevel(stored))
        level.errors.push_back({path, "is not a whole level file"});
    level.triangles = stored.triangles;
    return level;
}

CompiledLevel compileSourceFile(const std::string& path) {
    const SourceFile source = readSourceFile(path);
    if (!source.error.empty()) {
        CompiledLevel level;
        level.errors.push_back({path, source.error});
        return level;
    }
    return compileSource(source, path);
}

std::string formatError(const SourceError& error) {
    return error.where.empty() ? error.what : error.where + ": " + error.what;
}

}  // namespace leveltool
