// The replay's readout: every piece of state it carries changes its picture,
// all of it stays inside its box, and without a digit strip nothing is drawn.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "display/replay_readout.h"
#include "tests/support/test_canvas.h"

namespace {

// Renders a readout on a canvas cleared to 0 and returns a copy of all its pixels, which lets the
// tests compare whole pictures while reusing one canvas. Differences between pictures show that a
// field is visible and, for the two directions, where the arrow is. The last test uses a canvas of
// its own that has no digit strip.
std::vector<std::uint32_t> drawn(Canvas& canvas, const ReplayReadout& readout) {
    testcanvas::fill(canvas, 0);
    drawReplayReadout(canvas, readout);
    return testcanvas::snapshot(canvas);
}

TEST(ReplayReadout, EachFieldShowsAndAllStaysInItsBox) {
    Canvas& canvas = testcanvas::canvas();
    const ReplayReadout base{1234, 56789, 1, 1, false, false};
    // Each variant differs from base in one field only, so two equal pictures point to the field
    // that does not show.
    ReplayReadout record = base, count = base, slower = base, faster = base, paused = base, backwards = base;
    record.record = 1235;
    count.count = 56780;
    slower.speedDenominator = 8;
    faster.speedNumerator = 32;
    paused.paused = true;
    backwards.backwards = true;
    const std::vector<ReplayReadout> variants = {base, record, count, slower, faster, paused, backwards};
    std::vector<std::vector<std::uint32_t>> pictures;
    for (const ReplayReadout& r : variants) pictures.push_back(drawn(canvas, r));
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // With j below i each pair is compared once, 21 pairs for the seven variants.
        for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(pictures[i] == pictures[j]) << "variants " << j << " and " << i;
        for (int y = 0; y < windowHeight; ++y)
            for (int x = 0; x < windowWidth; ++x) {
                // The box is half-open: its X1 and Y1 already lie outside and must stay 0.
                const bool inBox = x >= readoutBoxX0 && x < readoutBoxX1 && y >= readoutBoxY0 && y < readoutBoxY1;
                if (!inBox) {
                    // Stops at the first stray pixel instead of reporting thousands of them.
                    ASSERT_EQ(pictures[i][y * windowWidth + x], 0u) << "variant " << i << " at " << x << ", " << y;
                }
            }
    }
}

// The lit pixels of each column of the arrow, left to right: its pixels are
// those that differ between the two directions.
std::vector<int> arrowColumnHeights(const std::vector<std::uint32_t>& picture, const std::vector<std::uint32_t>& other) {
    // Starts as an empty range: if the pictures do not differ, left stays above right, no column
    // is counted, and the caller's check for at least five columns fails.
    int left = windowWidth, right = -1;
    for (int y = readoutBoxY0; y < readoutBoxY1; ++y)
        for (int x = readoutBoxX0; x < readoutBoxX1; ++x)
            if (picture[y * windowWidth + x] != other[y * windowWidth + x]) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    std::vector<int> heights;
    for (int x = left; x <= right; ++x) {
        int lit = 0;
        // The comparison adds 1 for a lit pixel and 0 for background, which works because the
        // canvas was cleared to 0.
        for (int y = readoutBoxY0; y < readoutBoxY1; ++y) lit += picture[y * windowWidth + x] != 0;
        heights.push_back(lit);
    }
    return heights;
}

TEST(ReplayReadout, TheArrowPointsTheWayTheReplayPlays) {
    Canvas& canvas = testcanvas::canvas();
    const std::vector<std::uint32_t> forwards = drawn(canvas, {10, 20, 1, 1, false, false});
    const std::vector<std::uint32_t> backwards = drawn(canvas, {10, 20, 1, 1, false, true});
    // A triangle pointing right narrows from its upright left side to a tip.
    const std::vector<int> right = arrowColumnHeights(forwards, backwards);
    ASSERT_GE(right.size(), 5u);
    // Sorted when read from the right means that no column is taller than the one to its left;
    // equal neighbours are allowed.
    EXPECT_TRUE(std::is_sorted(right.rbegin(), right.rend())) << "forwards: not narrowing to the right";
    // A plain bar would pass the check above, so the first column must also be over three times as
    // tall as the last.
    EXPECT_GT(right.front(), 3 * right.back()) << "forwards: no tip on the right";
    const std::vector<int> left = arrowColumnHeights(backwards, forwards);
    // The std::equal below takes no end for its second range, so a shorter one would be read past
    // its end.
    ASSERT_EQ(left.size(), right.size());
    EXPECT_TRUE(std::equal(left.begin(), left.end(), right.rbegin())) << "backwards: not the mirror image";
}

TEST(ReplayReadout, NothingIsDrawnWithoutADigitStrip) {
    MemoryCanvas bare;
    // A background other than 0 also reveals pixels drawn in black: every pixel must still hold
    // this colour.
    testcanvas::fill(bare.canvas, 0x123456);
    drawReplayReadout(bare.canvas, {5, 10, 1, 2, true, true});
    EXPECT_TRUE(testcanvas::pixelsOf(bare.canvas, 0x123456).size() == static_cast<std::size_t>(windowWidth * windowHeight));
}

}  // namespace
