// The replay's readout: every piece of state it carries changes its picture,
// all of it stays inside its box, and without a digit strip nothing is drawn.

#include <gtest/gtest.h>

#include <vector>

#include "display/replay_readout.h"
#include "tests/support/test_canvas.h"

namespace {

std::vector<std::uint32_t> drawn(Canvas& canvas, const ReplayReadout& readout) {
    testcanvas::fill(canvas, 0);
    drawReplayReadout(canvas, readout);
    return testcanvas::snapshot(canvas);
}

TEST(ReplayReadout, EachFieldShowsAndAllStaysInItsBox) {
    Canvas& canvas = testcanvas::canvas();
    const ReplayReadout base{1234, 56789, 1, 1, false, false};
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
        for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(pictures[i] == pictures[j]) << "variants " << j << " and " << i;
        for (int y = 0; y < windowHeight; ++y)
            for (int x = 0; x < windowWidth; ++x) {
                const bool inBox = x >= readoutBoxX0 && x < readoutBoxX1 && y >= readoutBoxY0 && y < readoutBoxY1;
                if (!inBox) ASSERT_EQ(pictures[i][y * windowWidth + x], 0u) << "variant " << i << " at " << x << ", " << y;
            }
    }
}

TEST(ReplayReadout, NothingIsDrawnWithoutADigitStrip) {
    MemoryCanvas bare;
    testcanvas::fill(bare.canvas, 0x123456);
    drawReplayReadout(bare.canvas, {5, 10, 1, 2, true, true});
    EXPECT_TRUE(testcanvas::pixelsOf(bare.canvas, 0x123456).size() == static_cast<std::size_t>(windowWidth * windowHeight));
}

}  // namespace
