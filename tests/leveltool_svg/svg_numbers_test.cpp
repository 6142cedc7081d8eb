// Numbers in attributes and path data are read to the nearest double, as a
// correctly rounding reader (strtod) reads them, whichever way they are read.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tools/level/svg_syntax.h"

namespace {

std::vector<double> numbersIn(const std::string& text, std::string& rest) {
    leveltool::Scanner s = leveltool::scannerOf(text);
    std::vector<double> out;
    double v = 0;
    while (leveltool::readNumber(s, v)) out.push_back(v);
    rest.assign(s.pos, s.end);
    return out;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(SvgNumbers, SplitAndRoundAsWritten) {
    struct Case {
        const char* text;
        std::vector<double> values;
        const char* rest;
    };
    const Case cases[] = {
        {"10 -20,+30", {10, -20, 30}, ""},
        {"-1-2", {-1, -2}, ""},
        {".5.5", {0.5, 0.5}, ""},
        {"5. -.25", {5, -0.25}, ""},
        {"1e3 2.5E-1 3e", {1000, 0.25, 3}, "e"},
        {"0.1 0.7 123.456", {0.1, 0.7, 123.456}, ""},
        {"999999999999999 1234567890123456", {999999999999999.0, 1234567890123456.0}, ""},
        {"0.000000000000001 0.0000000000000001", {1e-15, 1e-16}, ""},
        {"12 x", {12}, " x"},
        {"- 1", {}, "- 1"},
    };
    for (const Case& c : cases) {
        std::string rest;
        const std::vector<double> got = numbersIn(c.text, rest);
        ASSERT_EQ(got.size(), c.values.size()) << c.text;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(sameBits(got[i], c.values[i])) << c.text << " #" << i;
        EXPECT_EQ(rest, c.rest) << c.text;
    }
    std::string rest;
    EXPECT_TRUE(std::signbit(numbersIn("-0", rest).at(0)));
    EXPECT_TRUE(std::signbit(numbersIn("-0.000", rest).at(0)));
}

// Short decimals take a quicker way than long ones or ones with an
// exponent: every length of digits on each side of the point must still give
// strtod's double, bit for bit.
TEST(SvgNumbers, EveryDecimalLengthRoundsAsStrtod) {
    std::mt19937_64 random(7);
    for (int digits = 1; digits <= 18; ++digits)
        for (int point = 0; point <= digits; ++point)
            for (int k = 0; k < 200; ++k) {
                std::string text = random() % 2 ? "-" : "";
                for (int i = 0; i < digits; ++i) {
                    if (i == point && point > 0) text += '.';
                    text += static_cast<char>('0' + random() % 10);
                }
                if (point == 0 && random() % 2) text = (text[0] == '-' ? "-." : ".") + text.substr(text[0] == '-');
                std::string rest;
                const std::vector<double> got = numbersIn(text, rest);
                ASSERT_EQ(got.size(), 1u) << text;
                EXPECT_TRUE(sameBits(got[0], std::strtod(text.c_str(), nullptr))) << text;
            }
}

}  // namespace
