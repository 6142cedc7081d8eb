// The ground of each drawing against librsvg's picture of it. The drawings
// are small ones made here, one per feature of the reader, and a few real
// icons of the Tango theme (a test package). They are compared 3000 units
// across, where the level's grid of 1.5 units costs well under 1 % of IoU,
// so that what stays below 0.99 is a fault in what the ground holds.

#include <gtest/gtest.h>

#include <string>

#include "svg_compare.h"

namespace {

const double kSize = 3000;

class AgainstLibrsvg : public ::testing::TestWithParam<std::string> {};

TEST_P(AgainstLibrsvg, GroundCoversWhatLibrsvgPaints) {
    const svgcompare::Comparison c = svgcompare::compareWithLibrsvg(GetParam(), kSize);
    ASSERT_TRUE(c.built) << c.error;
    EXPECT_TRUE(c.painted);
    EXPECT_GE(c.iou, 0.99) << c.onlyGround << " pixels of area only in the ground, " << c.onlyPainted
                           << " only in librsvg's picture";
}

std::string drawing(const char* name) { return std::string(SVG_DRAWINGS_DIR) + "/" + name; }
std::string tango(const char* name) { return std::string("/usr/share/icons/Tango/scalable/") + name; }

INSTANTIATE_TEST_SUITE_P(
    Drawings, AgainstLibrsvg,
    ::testing::Values(drawing("fill-rules.svg"), drawing("holes-and-crossings.svg"),
                      drawing("overlaps-and-touches.svg"), drawing("strokes.svg"), drawing("stretched-strokes.svg"), drawing("sharp-joins-and-returns.svg"), drawing("touching-crescents.svg"), drawing("clip-paths.svg"), drawing("masks.svg"), drawing("markers.svg"),
                      drawing("styles.svg"), drawing("switch-use-symbol.svg"), drawing("nested-viewbox-mm.svg"),
                      drawing("transforms-curves.svg"), tango("apps/internet-web-browser.svg"),
                      tango("places/user-home.svg"), tango("status/weather-storm.svg"),
                      tango("devices/computer.svg"), tango("actions/edit-cut.svg")),
    [](const ::testing::TestParamInfo<std::string>& info) {
        std::string name = info.param.substr(info.param.rfind('/') + 1);
        name = name.substr(0, name.size() - 4);
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// The comparison itself must see a difference: a style rule with a
// combinator is not read, so the ground holds a shape librsvg hides.
TEST(AgainstLibrsvgComparison, NoticesWhatTheGroundLacks) {
    const svgcompare::Comparison c = svgcompare::compareWithLibrsvg(drawing("unread-selector.svg"), kSize);
    ASSERT_TRUE(c.built) << c.error;
    EXPECT_LT(c.iou, 0.9);
}

}  // namespace
