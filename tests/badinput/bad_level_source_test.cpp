// skorva-level on sources far too large for the game, and on drawings at the
// edge of the 32-bit range: every build ends within a few seconds, in bounded
// memory, with the level or one error line that says how many triangles the
// source needs; watch ends at once on SIGTERM.

#include <gtest/gtest.h>

#include <signal.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/badinput/limited_run.h"
#include "tests/support/e2e.h"

namespace {

// Used by the parameterised builds and by the hole test; the memory limit reaches only the builds
// started through runLimited.
constexpr double timeLimitSeconds = 5;
constexpr long memoryLimitMiB = 1024;

// Puts the whole outline on one line with a single line break at the end, so 100,000 points make
// one very long statement.
std::string polyLine(const std::vector<std::pair<long, long>>& points) {
    std::string text = "poly";
    for (const auto& [x, y] : points) text += " " + std::to_string(x) + " " + std::to_string(y);
    return text + "\n";
}

// A simple outline of exactly `points` corners: points - 2 along the surface, then two corners at
// y 1000 that close it below. The last surface point has k = points - 3, so the corner under it
// shares its x. Surface heights stay within 200..248, clear of the floor: k = 1 gives 7919 % 17 *
// 3 = 42, so y 242.
std::vector<std::pair<long, long>> terrain(long points) {
    std::vector<std::pair<long, long>> ring;
    for (long k = 0; k < points - 2; ++k) ring.push_back({k * 4, 200 + (k * 7919) % 17 * 3});
    ring.push_back({(points - 3) * 4, 1000});
    ring.push_back({0, 1000});
    return ring;
}

// Four points per tooth plus two closing corners: 24,999 teeth make 99,998 points, and a simple
// outline of n points splits into n - 2 triangles, here 99,996. The deep vertical walls end at
// 900, leaving a strip up to 1000 that joins the teeth into one outline.
std::vector<std::pair<long, long>> comb(long teeth) {
    std::vector<std::pair<long, long>> ring;
    for (long t = 0; t < teeth; ++t) {
        ring.push_back({t * 20, 0});
        ring.push_back({t * 20 + 10, 0});
        ring.push_back({t * 20 + 10, 900});
        ring.push_back({t * 20 + 20, 900});
    }
    ring.push_back({teeth * 20, 1000});
    ring.push_back({0, 1000});
    return ring;
}

std::string svg(const std::string& body) { return "<svg xmlns='http://www.w3.org/2000/svg'>" + body + "</svg>\n"; }

// The opening M, points - 2 saw points and the closing corner add up to exactly `points`, the
// number the expected message quotes.
std::string sawDrawing(long points) {
    std::string d = "M 0 1000";
    for (long k = 0; k < points - 2; ++k) d += " L " + std::to_string(k * 3) + " " + std::to_string(k % 2 ? 100 : 300);
    return svg("<path d='" + d + " L " + std::to_string((points - 3) * 3) + " 1000 Z'/>");
}

// Lays the rings out 50 to a row, 300 apart. With a radius of 100 they leave gaps of 100, so no
// ring touches or contains another. Ring 1998, the last of 1999, is centred at column 48, row 39:
// (14400, 11700).
std::string ringsDrawing(int rings, int points) {
    std::string body;
    for (int r = 0; r < rings; ++r) {
        std::string list;
        for (int k = 0; k < points; ++k) {
            const double angle = 2 * M_PI * k / points;
            list += std::to_string(r % 50 * 300 + std::lround(100 * std::cos(angle))) + "," +
                    std::to_string(r / 50 * 300 + std::lround(100 * std::sin(angle))) + " ";
        }
        body += "<polygon points='" + list + "'/>";
    }
    return svg(body);
}

struct SourceCase {
    // Serves as the test's name suffix and as the key for caseNamed, so it has to be unique and
    // made of characters gtest accepts in a test name.
    const char* name;
    std::string fileName;
    std::string text;
    std::string message;  // what the one error line says; "" when the build must succeed
};

std::vector<SourceCase> sourceCases() {
    // One line of 10 MB: a poly of 963,354 points.
    std::string longLine = "poly";
    // x swings between 10 and about a million while y starts again at 0 every 1000 points, so the
    // outline crosses itself. The count expected is still points - 2.
    for (long k = 0; k < 963354; ++k) longLine += " " + std::to_string(k % 2 ? 10 : 1000000 + k) + " " + std::to_string(k % 1000);
    longLine += "\n";
    std::string manyLines;
    // The same triangle every time: repeats count in full towards the total.
    for (long k = 0; k < 1000000; ++k) manyLines += "tri 0 0 1 0 0 1\n";
    // The .level cases expect a triangle count, the .svg ones a point count. In the last case the
    // doubled area is 2147483647 * 2147483645 - 2147483646 * 2147483646 = -1. Each product is near
    // 4.6e18, where a double can no longer tell neighbouring integers apart, so that difference
    // needs exact arithmetic.
    return {
        {"MillionTriangleLines", "many.level", manyLines, "more than 5000 triangles (1000000)"},
        {"TerrainOf100kPoints", "big.level", polyLine(terrain(100000)), "more than 5000 triangles (99998)"},
        {"CombOf100kPoints", "comb.level", polyLine(comb(24999)), "more than 5000 triangles (99996)"},
        {"LineOf10MB", "line.level", longLine, "more than 5000 triangles (963352)"},
        {"SvgSawOf200kPoints", "saw.svg", sawDrawing(200000), "outlines have 200000 points"},
        {"Svg1999RingsOf100Points", "rings.svg", ringsDrawing(1999, 100), "outlines have 199900 points"},
        // A hole near one corner of an outline two thousand million units
        // across, close to the 32-bit limit: it must stay a hole. Both
        // outlines turn the same way, so it is a hole under evenodd only.
        {"SvgHoleNearThe32BitLimit", "corner.svg",
         svg("<path fill-rule='evenodd' d='M 0 -194 L -1583243008 -1583260060 L -2120155136 111214592 L 0 0 Z M -1583242847 -1583242839 "
             "L -1583242831 -1583242847 L -1583242845 -1583242847 Z'/>"),
         ""},
        // The smallest area the integer grid has (doubled, 1) is an area.
        {"TriangleOfDoubledAreaOne", "thin.level", "poly 0 0 2147483647 2147483646 2147483646 2147483645\n", ""},
    };
}

// gtest finds this overload by argument type and uses it wherever it prints a parameter; without
// it the output would be a dump of the object's bytes.
void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

// Builds the whole table again on each call, with its sources of many megabytes, and returns a
// copy because the table is gone afterwards. An unknown name gives a case whose name is null and
// whose texts are empty.
SourceCase caseNamed(const std::string& name) {
    for (const SourceCase& c : sourceCases())
        if (c.name == name) return c;
    return {};
}

class BadLevelSource : public ::testing::TestWithParam<SourceCase> {};

TEST_P(BadLevelSource, BuildEndsInTimeWithTheLevelOrOneLine) {
    const SourceCase& c = GetParam();
    e2e::TempDir dir;
    e2e::writeFileBytes(dir.file(c.fileName), c.text);
    // Started after the source is written, so the printed time leaves out writing a file of up to
    // tens of megabytes.
    const auto start = std::chrono::steady_clock::now();
    const e2e::RunResult result = badinput::runLimited("skorva-level", {"build", c.fileName, "-o", "out.lev"}, dir.path(),
                                                       {timeLimitSeconds, memoryLimitMiB});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Printed before the first assertion so that a failing run shows its figures too. Only the
    // first line of the error output is shown, or all of it when it has no line break.
    std::printf("skorva-level build %-26s status %d after %.3f s; said: %s\n", c.name, result.exit.status, seconds,
                result.err.substr(0, result.err.find('\n')).c_str());
    // Fatal, because the checks below need the exit status of a program that ended by itself.
    ASSERT_TRUE(result.exit.exited) << c.name << ": still running after " << timeLimitSeconds << " s";
    if (c.message.empty()) {
        EXPECT_EQ(result.exit.status, 0) << result.err;
        EXPECT_TRUE(e2e::fileExists(dir.file("out.lev")));
        return;
    }
    EXPECT_EQ(result.exit.status, 1) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    // The first line break must also be the last character, which means exactly one line. With no
    // output at all both sides are npos and this passes; the message check above fails then.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one error line: " << result.err;
    EXPECT_NE(result.err.find("out.lev unchanged"), std::string::npos) << result.err;
    // The test never made an out.lev, so "unchanged" has to mean that there is none.
    EXPECT_FALSE(e2e::fileExists(dir.file("out.lev")));
}

INSTANTIATE_TEST_SUITE_P(Sources, BadLevelSource, ::testing::ValuesIn(sourceCases()),
                         [](const ::testing::TestParamInfo<SourceCase>& info) { return info.param.name; });

// Reads the triangles of a level file in file units.
std::vector<std::array<std::int64_t, 6>> levelTriangles(const std::string& bytes) {
    // Little-endian, put together from the highest byte down. The unsigned char cast keeps bytes
    // above 127 from sign-extending over the others, and the int32 cast restores the sign: FE FF
    // FF FF reads as -2. Widening to 64 bits lets callers subtract two coordinates without
    // overflow.
    auto int32At = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(bytes[at + k]);
        return static_cast<std::int64_t>(static_cast<std::int32_t>(v));
    };
    std::vector<std::array<std::int64_t, 6>> triangles;
    // Skips the count and takes every whole 24 bytes after it as a triangle, so the file must not
    // carry another block behind its triangles. A file too short for one triangle gives an empty
    // list.
    for (std::size_t at = 4; at + 24 <= bytes.size(); at += 24) {
        std::array<std::int64_t, 6> t;
        for (int k = 0; k < 6; ++k) t[k] = int32At(at + 4 * k);
        triangles.push_back(t);
    }
    return triangles;
}

// The parameterised case shows only that this drawing builds; this test looks at the geometry that
// came out.
TEST(BadLevelSourceResult, HoleNearThe32BitLimitStaysOpen) {
    e2e::TempDir dir;
    const SourceCase c = caseNamed("SvgHoleNearThe32BitLimit");
    e2e::writeFileBytes(dir.file(c.fileName), c.text);
    const e2e::RunResult result =
        e2e::run({e2e::program("skorva-level"), "build", c.fileName, "-o", "out.lev"}, dir.path(), "", timeLimitSeconds);
    ASSERT_EQ(result.exit.status, 0) << result.err;
    const auto triangles = levelTriangles(e2e::readFileBytes(dir.file("out.lev")));
    // Without triangles the loop below would check nothing and pass.
    ASSERT_FALSE(triangles.empty());
    // The hole's middle, in file units (world / 1.5), lies in no triangle.
    const double hx = (-1583242847.0 - 1583242831.0 - 1583242845.0) / 3 / 1.5;
    // The mean of the hole's three corners, (-1583242841, -1583242844.33) in world units, which
    // lies strictly inside it.
    const double hy = (-1583242839.0 - 1583242847.0 - 1583242847.0) / 3 / 1.5;
    for (const auto& t : triangles) {
        // Twice the signed area of corner i, corner j and the hole's middle; the sign tells on
        // which side of the edge the middle lies.
        auto side = [&](int i, int j) {
            return (t[2 * j] - t[2 * i]) * (hy - t[2 * i + 1]) - (t[2 * j + 1] - t[2 * i + 1]) * (hx - t[2 * i]);
        };
        const double s0 = side(0, 1), s1 = side(1, 2), s2 = side(2, 0);
        // Three equal signs mean strictly inside, and testing both signs makes the winding
        // irrelevant. A middle exactly on an edge counts as outside.
        EXPECT_FALSE((s0 > 0 && s1 > 0 && s2 > 0) || (s0 < 0 && s1 < 0 && s2 < 0)) << "a triangle covers the hole";
    }
}

TEST(BadLevelSourceWatch, EndsWithinASecondOfSigtermWhileBuilding) {
    e2e::TempDir dir;
    const SourceCase c = caseNamed("LineOf10MB");
    e2e::writeFileBytes(dir.file(c.fileName), c.text);
    // Each signal gets a new watch process on the same source. The checks are not fatal, so SIGINT
    // is tried even when SIGTERM fails.
    for (int sig : {SIGTERM, SIGINT}) {
        e2e::Child watch({e2e::program("skorva-level"), "watch", c.fileName, "-o", "out.lev"}, dir.path());
        e2e::sleepSeconds(0.1);  // reading and counting the source
        const auto signalled = std::chrono::steady_clock::now();
        watch.signal(sig);
        const e2e::ExitResult exit = watch.wait(1.0);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
        std::printf("skorva-level watch on a 10 MB line: signal %d, ended %s after %.3f s\n", sig, exit.exited ? "yes" : "no",
                    seconds);
        EXPECT_TRUE(exit.exited) << "still running a second after signal " << sig;
        // Status 0 asks for an orderly end of watch, not merely that the process is gone.
        EXPECT_EQ(exit.status, 0);
    }
}

}  // namespace
