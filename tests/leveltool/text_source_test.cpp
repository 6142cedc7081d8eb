// The text format: what it builds, and how it tells the level maker where a
// source is wrong.

#include <gtest/gtest.h>

#include <string>

#include "tools/level/compile.h"
#include "tools/level/level_file.h"

using namespace leveltool;

// A tri line must come out with its corners untouched, while a poly line may be cut along either
// diagonal. So the first triangle is compared number by number and the two from the polygon only
// by their total area.
TEST(TextSource, BuildsTrianglesAsWrittenAndFillsPolygons) {
    const CompiledLevel level = compileLevelText(
        "# a ramp and a block\n"
        "tri 10 -20 30 -20 20 40   # kept in this order\n"
        "\n"
        "   poly 0 0 100 0 100 50 0 50\n",
        "course.level");
    // The message after << is evaluated only when the assertion fails, so errors[0] is not touched
    // while the list is empty.
    ASSERT_TRUE(level.errors.empty()) << formatError(level.errors[0]);
    ASSERT_EQ(level.triangles.size(), 3u);
    EXPECT_EQ(level.triangles[0], (FileTriangle{10, -20, 30, -20, 20, 40}));
    std::int64_t twiceArea = 0;
    for (std::size_t i = 1; i < 3; ++i) {
        const FileTriangle& t = level.triangles[i];
        // Twice a triangle's area is the cross product of two of its sides. The absolute value
        // makes the winding irrelevant, and the two halves of the 100 by 50 block add up to 10000
        // whichever diagonal was used.
        twiceArea += std::llabs(static_cast<std::int64_t>(t[2] - t[0]) * (t[5] - t[1]) -
                                static_cast<std::int64_t>(t[3] - t[1]) * (t[4] - t[0]));
    }
    EXPECT_EQ(twiceArea, 2 * 100 * 50);
}

TEST(TextSource, ErrorsNameFileLineAndFault) {
    struct Case {
        const char* source;
        const char* where;
        const char* what;
    };
    const Case cases[] = {
        {"tri 0 0 1 1 2\n", "f.level:1", "tri needs 6 numbers"},
        {"tri 0 0 1 1 2 2 3\n", "f.level:1", "tri needs 6 numbers"},
        {"# fine\npoly 0 0 10 0\n", "f.level:2", "too few points"},
        {"poly 0 0 10 0 10\n", "f.level:1", "pairs"},
        {"\n\npoly 0 0 10 10 10 0 0 10\n", "f.level:3", "crosses itself"},
        {"poly 0 0 10 0 20 0\n", "f.level:1", "no area"},
        {"tri 0 0 2147483648 0 0 1\n", "f.level:1", "outside the 32-bit range"},
        {"tri 0 0 -2147483649 0 0 1\n", "f.level:1", "outside the 32-bit range"},
        {"tri 0 0 1.5 0 0 1\n", "f.level:1", "not a whole number"},
        {"tri 0 0 x 0 0 1\n", "f.level:1", "not a whole number"},
        {"quad 0 0 1 0 1 1 0 1\n", "f.level:1", "unknown command 'quad'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const CompiledLevel level = compileLevelText(c.source, "f.level");
        // An ASSERT, because the next two checks index errors[0].
        ASSERT_EQ(level.errors.size(), 1u);
        EXPECT_EQ(level.errors[0].where, c.where);
        EXPECT_NE(level.errors[0].what.find(c.what), std::string::npos) << level.errors[0].what;
    }
}

TEST(TextSource, EveryFaultyLineIsReported) {
    // The sound second line between two broken ones shows that reading goes on after a fault and
    // that line numbers stay right.
    const CompiledLevel level = compileLevelText("tri 1\ntri 0 0 1 0 0 1\npoly 1 2\n", "f.level");
    ASSERT_EQ(level.errors.size(), 2u);
    EXPECT_EQ(level.errors[0].where, "f.level:1");
    EXPECT_EQ(level.errors[1].where, "f.level:3");
}

TEST(TextSource, ExtremeCoordinatesAreKept) {
    const CompiledLevel level = compileLevelText("tri -2147483648 0 2147483647 0 0 2147483647\n", "f.level");
    ASSERT_TRUE(level.errors.empty());
    // The literal 2147483648 does not fit an int, so it has a wider type. Its negation is a
    // constant that fits 32 bits again, which is why the braces accept it without a narrowing
    // error.
    EXPECT_EQ(level.triangles[0], (FileTriangle{-2147483648, 0, 2147483647, 0, 0, 2147483647}));
}

TEST(TextSource, CapacityIsTheGamesFiveThousand) {
    std::string atCapacity;
    for (int i = 0; i < 4998; ++i) atCapacity += "tri 0 0 1 0 0 1\n";
    atCapacity += "poly 0 0 10 0 10 10 0 10\n";  // two more: exactly 5000
    EXPECT_TRUE(compileLevelText(atCapacity, "f.level").errors.empty());

    const CompiledLevel over = compileLevelText(atCapacity + "tri 0 0 1 0 0 1\ntri 0 0 1 0 0 1\n", "f.level");
    ASSERT_EQ(over.errors.size(), 1u);
    EXPECT_EQ(over.errors[0].where, "f.level:5000");
    EXPECT_NE(over.errors[0].what.find("more than 5000 triangles (5002)"), std::string::npos) << over.errors[0].what;
}

TEST(TextSource, TooLargeASourceIsRefusedFromItsPointCount) {
    // A crossing polygon is never filled: the count alone refuses the source.
    std::string bowTies = "tri 0 0 1 0 0 1\npoly";
    for (int k = 0; k < 3001; ++k) bowTies += k % 2 ? " 0 " + std::to_string(k) : " 10 " + std::to_string(k + 1);
    bowTies += "\npoly";
    for (int k = 0; k < 3000; ++k) bowTies += k % 2 ? " 0 " + std::to_string(k) : " 10 " + std::to_string(k + 1);
    const CompiledLevel level = compileLevelText(bowTies + "\npoly 1 2 3\n", "f.level");
    ASSERT_EQ(level.errors.size(), 2u);
    EXPECT_EQ(level.errors[0].where, "f.level:3");
    EXPECT_NE(level.errors[0].what.find("more than 5000 triangles (5998)"), std::string::npos) << level.errors[0].what;
    EXPECT_EQ(level.errors[1].where, "f.level:4");
    EXPECT_TRUE(level.triangles.empty());
}

TEST(TextSource, SmallestAreaOnTheGridIsATriangle) {
    // Twice the area is 2147483647 * 2147483645 - 2147483646 * 2147483646 = -1, the smallest that
    // whole coordinates allow short of zero. The products lie just under 2^62, where neighbouring
    // doubles are 512 apart, so an area computed in doubles could lose it and call the outline
    // flat.
    const CompiledLevel level = compileLevelText("poly 0 0 2147483647 2147483646 2147483646 2147483645\n", "f.level");
    ASSERT_TRUE(level.errors.empty()) << formatError(level.errors[0]);
    ASSERT_EQ(level.triangles.size(), 1u);
}

TEST(Shapes, TrianglesSpanningTheWholeFileRangeAreKept) {
    // File units of 2^31 in size: differences of 2^32 and products of 2^64.
    const double far = 2147483647 * levelScale, near = -2147483648.0 * levelScale;
    const CompiledLevel level = compileShapes({{{{near, near}, {far, near}, {far, far}, {near, far}}, {}, "s"}}, "f.svg");
    ASSERT_TRUE(level.errors.empty()) << formatError(level.errors[0]);
    EXPECT_EQ(level.triangles.size(), 2u);

    const CompiledLevel beyond = compileShapes({{{{0, 0}, {far + 1, 0}, {0, 10}}, {}, "s"}}, "f.svg");
    ASSERT_EQ(beyond.errors.size(), 1u);
    EXPECT_NE(beyond.errors[0].what.find("outside the 32-bit range"), std::string::npos);
}

TEST(Shapes, TooManyShapesAreRefusedBeforeFilling) {
    const Shape square{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {}, "s"};
    // 2501 squares of two triangles each make 5002, while the 2500 below make exactly 5000 and
    // pass. The error names the file alone, since no single shape is at fault.
    const CompiledLevel level = compileShapes(std::vector<Shape>(2501, square), "f.svg");
    ASSERT_EQ(level.errors.size(), 1u);
    EXPECT_EQ(level.errors[0].where, "f.svg");
    EXPECT_NE(level.errors[0].what.find("more than 5000 triangles (5002)"), std::string::npos) << level.errors[0].what;
    EXPECT_TRUE(compileShapes(std::vector<Shape>(2500, square), "f.svg").errors.empty());
}

// A source broken on every line keeps the first errors and counts the rest,
// so memory and output stay small whatever its size.
TEST(TextSource, ErrorsBeyondTheListedOnesAreCounted) {
    std::string broken;
    for (int i = 0; i < 250; ++i) broken += "bogus\n";
    const CompiledLevel level = compileLevelText(broken, "f.level");
    ASSERT_EQ(level.errors.size(), maxErrorsListed);
    EXPECT_EQ(level.errorsNotListed, 250 - maxErrorsListed);
    // Every line is faulty, so the n-th error belongs to line n. The last listed one standing at
    // line maxErrorsListed proves that the first errors were kept, not the latest.
    EXPECT_EQ(level.errors.back().where, "f.level:" + std::to_string(maxErrorsListed));
}

TEST(TextSource, ByteOrderMarkIsSkippedAndLongTokensAreCut) {
    EXPECT_TRUE(compileLevelText("\xEF\xBB\xBFtri 0 0 1 0 0 1\n", "f.level").errors.empty());
    // A cut never splits a character: 39 letters and then a two-byte é.
    const std::string token = std::string(39, 'x') + "\xC3\xA9" + std::string(1000, 'y');
    // The é takes bytes 40 and 41 of the token. The quoted part ends before it, after the 39
    // letters, instead of keeping half of its two bytes.
    const CompiledLevel level = compileLevelText("tri " + token + " 0 1 0 0 1\n", "f.level");
    ASSERT_EQ(level.errors.size(), 1u);
    EXPECT_EQ(level.errors[0].what, "'" + std::string(39, 'x') + "\u2026' (1041 characters) is not a whole number");
}
