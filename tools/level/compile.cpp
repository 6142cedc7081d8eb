#include "tools/level/compile.h"

#include <algorithm>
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

// A whole number within the 32-bit range, or a message saying why not.
std::string parseCoordinate(const std::string& token, std::int32_t& value) {
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(token.c_str(), &end, 10);
    if (end == token.c_str() || *end != '\0') return "'" + token + "' is not a whole number";
    if (errno == ERANGE || parsed < std::numeric_limits<std::int32_t>::min() ||
        parsed > std::numeric_limits<std::int32_t>::max())
        return "coordinate " + token + " is outside the 32-bit range";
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
        line.error = "unknown command '" + line.command + "' (expected tri or poly)";
    }
    return line;
}

// The triangles a line will make, counted before any polygon is filled.
std::size_t trianglesOfLine(const TextLine& line) {
    if (line.command == "tri") return 1;
    if (line.command != "poly") return 0;
    Shape shape;
    for (std::size_t k = 0; k < line.numbers.size(); k += 2)
        shape.outer.push_back({static_cast<double>(line.numbers[k]), static_cast<double>(line.numbers[k + 1])});
    return trianglesNeeded(shape);
}

}  // namespace

CompiledLevel compileLevelText(const std::string& text, const std::string& fileName) {
    CompiledLevel level;
    std::istringstream lines(text);
    std::string rawLine;
    auto where = [&](int lineNumber) { return fileName + ":" + std::to_string(lineNumber); };
    // Errors in line order: those of the filling come after all lines are read.
    std::vector<std::pair<int, SourceError>> errors;

    // A source too large for the game is refused from its point count, before
    // any filling, at the line where the count goes over. Lines to build are
    // kept only while the source still fits, so memory stays bounded too.
    std::vector<std::pair<int, TextLine>> kept;
    std::size_t needed = 0, capacityError = 0;
    int overflowLine = 0;
    for (int lineNumber = 1; std::getline(lines, rawLine); ++lineNumber) {
        TextLine line = parseLine(rawLine);
        if (!line.error.empty()) {
            errors.push_back({lineNumber, {where(lineNumber), line.error}});
            continue;
        }
        if (line.command.empty()) continue;
        needed += trianglesOfLine(line);
        if (needed > static_cast<std::size_t>(triangleCapacity) && overflowLine == 0) {
            overflowLine = lineNumber;
            capacityError = errors.size();
            errors.push_back({lineNumber, {where(lineNumber), ""}});
            kept = {};
        }
        if (overflowLine == 0) kept.emplace_back(lineNumber, std::move(line));
    }
    if (overflowLine != 0) errors[capacityError].second.what = capacityMessage(needed);

    for (const auto& [lineNumber, line] : kept) {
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
        if (!filled.error.empty()) {
            errors.push_back({lineNumber, {where(lineNumber), "poly: " + filled.error}});
            continue;
        }
        for (const Triangle& t : filled.triangles) level.triangles.push_back(toFileTriangle(t));
    }
    std::stable_sort(errors.begin(), errors.end(), [](const auto& e, const auto& f) { return e.first < f.first; });
    for (auto& [lineNumber, error] : errors) level.errors.push_back(std::move(error));
    return level;
}

CompiledLevel compileShapes(const std::vector<Shape>& shapes, const std::string& fileName) {
    CompiledLevel level;
    // Refused from the point counts alone, before any filling: the filler
    // makes n + 2h - 2 triangles of a shape of n points and h holes.
    std::size_t needed = 0;
    for (const Shape& shape : shapes) needed += trianglesNeeded(shape);
    if (needed > static_cast<std::size_t>(triangleCapacity)) {
        level.errors.push_back({fileName, capacityMessage(needed)});
        return level;
    }
    auto toFile = [](double world, bool& inRange) {
        const double units = std::round(world / worldPerFileUnit);
        if (!(units >= std::numeric_limits<std::int32_t>::min() && units <= std::numeric_limits<std::int32_t>::max())) {
            inRange = false;
            return std::int32_t{0};
        }
        return static_cast<std::int32_t>(units);
    };
    for (const Shape& shape : shapes) {
        bool inRange = true;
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
            if (area2 != 0) level.triangles.push_back(f);
        }
    }
    return level;
}

SourceKind sourceKindOf(const std::string& path) {
    if (endsWith(path, ".level")) return SourceKind::Text;
    if (endsWith(path, ".svg")) return SourceKind::Svg;
    if (endsWith(path, ".lev")) return SourceKind::Level;
    return SourceKind::Unknown;
}

CompiledLevel compileSourceFile(const std::string& path) {
    CompiledLevel level;
    const SourceKind kind = sourceKindOf(path);
    if (kind == SourceKind::Unknown) {
        level.errors.push_back({path, "unknown kind of source (expected .level, .svg or .lev)"});
        return level;
    }
    std::string bytes;
    if (!readWholeFile(path, bytes)) {
        level.errors.push_back({path, "cannot be read"});
        return level;
    }
    if (kind == SourceKind::Text) return compileLevelText(bytes, path);
    if (kind == SourceKind::Svg) {
        SvgShapes drawing = parseSvg(bytes, path);
        if (!drawing.errors.empty()) {
            level.errors = drawing.errors;
            return level;
        }
        return compileShapes(drawing.shapes, path);
    }
    const LevelBytes stored = decodeLevel(bytes);
    if (!stored.hasCount || stored.triangles.size() < static_cast<std::size_t>(std::max(stored.announced, 0)))
        level.errors.push_back({path, "is not a whole level file"});
    level.triangles = stored.triangles;
    return level;
}

std::string formatError(const SourceError& error) {
    return error.where.empty() ? error.what : error.where + ": " + error.what;
}

}  // namespace leveltool
