#include "tools/level/compile.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "tools/level/fill.h"
#include "tools/level/svg_ground.h"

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

}  // namespace

CompiledLevel compileLevelText(const std::string& text, const std::string& fileName) {
    CompiledLevel level;
    std::istringstream lines(text);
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

SourceKind sourceKindOf(const std::string& path) {
    if (endsWith(path, ".level")) return SourceKind::Text;
    if (endsWith(path, ".svg")) return SourceKind::Svg;
    if (endsWith(path, ".lev")) return SourceKind::Level;
    return SourceKind::Unknown;
}

CompiledLevel compileSourceFile(const std::string& path, const BuildOptions& options) {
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
        SvgBuildOptions svg;
        svg.simplify = options.simplify;
        return compileSvg(bytes, path, svg);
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
