/*
 * Checks vector arithmetic, normalization, perpendiculars and memory layout against values worked
 * out by hand. The normalization cases share one parameterized test, which normalizes a copy in
 * place and compares the returned old length as well as the new components. Those comparisons
 * allow a few units in the last place, because 0.6 and 0.8 have no exact double; the plain tests
 * use exactly representable numbers and compare with EXPECT_EQ.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "physics/vec2.h"

namespace {

struct NormalizeCase {
    const char* name;
    Vec2 input;
    Vec2 unit;
    double length;
};

// Test listings show a case by its name rather than its bytes.
void PrintTo(const NormalizeCase& c, std::ostream* os) { *os << c.name; }

class NormalizeTest : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeTest, ScalesToUnitLengthAndReturnsOldLength) {
    Vec2 v = GetParam().input;
    EXPECT_DOUBLE_EQ(v.normalize(), GetParam().length);
    EXPECT_DOUBLE_EQ(v.x, GetParam().unit.x);
    EXPECT_DOUBLE_EQ(v.y, GetParam().unit.y);
}

INSTANTIATE_TEST_SUITE_P(Vec2, NormalizeTest,
                         ::testing::Values(NormalizeCase{"ZeroVectorUntouched", {0, 0}, {0, 0}, 0},
                                           NormalizeCase{"ThreeFourFive", {3, -4}, {0.6, -0.8}, 5},
                                           NormalizeCase{"OneZeroComponentIsOrdinary", {0, -3}, {0, -1}, 3}),
                         [](const ::testing::TestParamInfo<NormalizeCase>& info) { return std::string(info.param.name); });

TEST(Vec2, ArithmeticKeepsOperandOrder) {
    const Vec2 diff = Vec2(1, 2) - Vec2(4, 8);
    EXPECT_EQ(diff.x, -3);
    EXPECT_EQ(diff.y, -6);

    Vec2 v(1, 1);
    // The value of the += expression must be the updated (3, 4), not the old (1, 1).
    const Vec2 yielded = (v += Vec2(2, 3));
    EXPECT_EQ(v.x, 3);
    EXPECT_EQ(v.y, 4);
    EXPECT_EQ(yielded.x, 3);
    EXPECT_EQ(yielded.y, 4);

    const Vec2 left = 2.0 * Vec2(1.5, -1);
    const Vec2 right = Vec2(1.5, -1) * 2.0;
    const Vec2 halved = Vec2(3, -2) / 2.0;
    EXPECT_EQ(left.x, 3);
    EXPECT_EQ(left.y, -2);
    EXPECT_EQ(right.x, 3);
    EXPECT_EQ(right.y, -2);
    EXPECT_EQ(halved.x, 1.5);
    EXPECT_EQ(halved.y, -1);
}

TEST(Vec2, PerpTurnsClockwiseOnScreenAndIsOrthogonal) {
    const Vec2 down = perp(Vec2(1, 0), 1);
    EXPECT_EQ(down.x, 0);
    EXPECT_EQ(down.y, 1);
    // This gives (-4 * 2, 3 * 2) = (-8, 6), and the dot product below is 3 * -8 + 4 * 6 = 0.
    const Vec2 p = perp(Vec2(3, 4), 2);
    EXPECT_EQ(p.x, -8);
    EXPECT_EQ(p.y, 6);
    EXPECT_EQ(dot(Vec2(3, 4), p), 0);
    EXPECT_EQ(Vec2(3, 4).length(), 5);
}

TEST(Vec2, StorageIsXThenY) {
    const Vec2 v(1.25, -7.5);
    double raw[2];
    // Equal sizes leave no room for padding or another member, so the copy fills raw exactly.
    static_assert(sizeof raw == sizeof v);
    std::memcpy(raw, &v, sizeof v);
    EXPECT_EQ(raw[0], 1.25);
    EXPECT_EQ(raw[1], -7.5);
}

}  // namespace
