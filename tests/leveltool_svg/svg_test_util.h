/*
 * Wraps an SVG fragment in a root element, reads it, and compares the outlines found with expected
 * points. onlyOuter goes through parseBody and hands back a single ring, which ringIs then checks,
 * printing both rings on a mismatch.
 */
#pragma once
// Small drawings and comparisons shared by the SVG reader tests.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tools/level/svg.h"

namespace svgtest {

using leveltool::Point;
using leveltool::Ring;

inline leveltool::SvgDrawing parseBody(const std::string& body) {
    return leveltool::readSvg("<svg xmlns=\"http://www.w3.org/2000/svg\">" + body + "</svg>", "f.svg");
}

inline std::string ringText(const Ring& ring) {
    std::string s;
    for (const Point& p : ring) s += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") ";
    return s;
}

// Sizes are compared first, so the loop never reads past the end of expected. A coordinate that is
// NaN fails, as its comparison is false.
inline ::testing::AssertionResult ringIs(const Ring& actual, const std::vector<Point>& expected) {
    bool same = actual.size() == expected.size();
    for (size_t i = 0; same && i < actual.size(); ++i)
        same = std::fabs(actual[i].x - expected[i].x) < 1e-9 && std::fabs(actual[i].y - expected[i].y) < 1e-9;
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << ringText(actual) << "\nwant " << ringText(expected);
}

// The only filled outline of a drawing that must read without errors.
inline Ring onlyOuter(const std::string& body) {
    leveltool::SvgDrawing r = parseBody(body);
    EXPECT_TRUE(r.errors.empty()) << (r.errors.empty() ? "" : r.errors[0].where + ": " + r.errors[0].what);
    EXPECT_EQ(r.paints.size(), 1u);
    // ASSERT macros can't be used in a function that returns a value, so an empty ring is returned
    // where indexing would run off the end.
    if (r.paints.empty()) return Ring{};
    EXPECT_EQ(r.paints[0].fill.size(), 1u);
    return r.paints[0].fill.empty() ? Ring{} : r.paints[0].fill[0];
}

}  // namespace svgtest
