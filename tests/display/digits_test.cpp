// Numbers blitted from a digit strip. The strip here is drawn by the test: a
// different colour in every column and row, with scattered black pixels, so
// every glyph, column and transparent pixel can be told apart.

#include <gtest/gtest.h>

#include "tests/support/test_canvas.h"

namespace {

constexpr int stripWidth = 191;
constexpr int stripHeight = 20;

bool stripBlack(int x, int y) { return (x + y) % 7 == 0; }
testcanvas::Rgb stripColour(int x, int y) {
    return stripBlack(x, y) ? testcanvas::Rgb{0, 0, 0} : testcanvas::Rgb{x + 1, y * 10 + 5, 200};
}

SDL_Surface* makeStrip() {
    SDL_Surface* strip =
        SDL_CreateRGBSurface(SDL_SWSURFACE, stripWidth, stripHeight, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    for (int y = 0; y < stripHeight; ++y)
        for (int x = 0; x < stripWidth; ++x) {
            const testcanvas::Rgb c = stripColour(x, y);
            const Uint32 value = SDL_MapRGB(strip->format, c.r, c.g, c.b);
            std::memcpy(static_cast<std::uint8_t*>(strip->pixels) + y * strip->pitch + x * 4, &value, 4);
        }
    return strip;
}

// What the window holds after the glyphs were copied onto `background` one
// after another: a cell starting left of the strip loses its part there and
// moves right by as much; black strip pixels leave the window alone; the
// window's edges clip.
std::vector<testcanvas::Rgb> expectedWindow(std::vector<int> digits, int x, int y, testcanvas::Rgb background) {
    std::vector<testcanvas::Rgb> window(windowWidth * windowHeight, background);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        int srcX = 19 * digits[i], width = 20, dstX = x + 19 * static_cast<int>(i);
        if (srcX < 0) {
            width += srcX;
            dstX -= srcX;
            srcX = 0;
        }
        for (int c = 0; c < width; ++c)
            for (int r = 0; r < 20; ++r) {
                const int wx = dstX + c, wy = y + r;
                if (wx < windowWidth && wy < windowHeight && !stripBlack(srcX + c, r))
                    window[wy * windowWidth + wx] = stripColour(srcX + c, r);
            }
    }
    return window;
}

std::vector<testcanvas::Rgb> windowColours(const Canvas& s) {
    std::vector<testcanvas::Rgb> colours;
    for (int y = 0; y < windowHeight; ++y)
        for (int x = 0; x < windowWidth; ++x) colours.push_back(testcanvas::rgbAt(s, x, y));
    return colours;
}

class Digits : public ::testing::Test {
protected:
    void SetUp() override {
        shipped_ = screen_.digitImage;
        screen_.digitImage = makeStrip();
    }
    void TearDown() override {
        SDL_FreeSurface(screen_.digitImage);
        screen_.digitImage = shipped_;
    }
    Canvas& screen_ = testcanvas::canvas();
    SDL_Surface* shipped_ = nullptr;
};

TEST_F(Digits, ShowTheLastDigitsWithLeadingZerosNineteenPixelsApart) {
    struct Case {
        std::int32_t value;
        int x, y;
        std::vector<int> glyphs;
    };
    const testcanvas::Rgb grey{90, 90, 90};
    for (const Case& c : std::vector<Case>{
             {7, 0, 0, {0, 0, 7}},
             {0, 500, 300, {0, 0, 0}},
             {1234, 40, 100, {2, 3, 4}},
             {-5, 200, 50, {0, 0, -5}},   // -5: its cell lies wholly left of the strip
             {-1, 300, 50, {0, 0, -1}},   // -1: only the strip's first column shows
             {9, 1000, 760, {0, 0, 9}},   // clipped by the window's corner
         }) {
        SCOPED_TRACE(c.value);
        testcanvas::fill(screen_, mapColour(screen_, grey.r, grey.g, grey.b));
        drawNumber(screen_, c.value, 3, c.x, c.y);
        EXPECT_TRUE(windowColours(screen_) == expectedWindow(c.glyphs, c.x, c.y, grey));
    }
}

TEST_F(Digits, NegativeDigitShowsTheFirstColumnNineteenPixelsRight) {
    const std::uint32_t grey = mapColour(screen_, 90, 90, 90);
    testcanvas::fill(screen_, grey);
    drawNumber(screen_, -1, 3, 300, 50);
    EXPECT_EQ(testcanvas::rgbAt(screen_, 300 + 38 + 19, 51), stripColour(0, 1));
    EXPECT_EQ(testcanvas::pixel(screen_, 300 + 38 + 19, 50), grey);  // black in the strip: unchanged
    for (int x = 300 + 38 + 20; x < 300 + 38 + 40; ++x) EXPECT_EQ(testcanvas::pixel(screen_, x, 51), grey);
}

// The strip a game without nums.bmp draws with is the one the build writes.
TEST(OwnDigitStrip, HoldsTheGlyphsOfTheBuiltNumsBmp) {
    SDL_Surface* own = makeOwnDigitStrip();
    SDL_Surface* built = SDL_LoadBMP(testcanvas::digitStripPath().c_str());
    ASSERT_TRUE(own && built) << SDL_GetError();
    ASSERT_EQ(own->w, stripWidth);
    ASSERT_EQ(own->h, stripHeight);
    ASSERT_EQ(built->w, own->w);
    ASSERT_EQ(built->h, own->h);
    ASSERT_EQ(own->format->BytesPerPixel, built->format->BytesPerPixel);
    int lit = 0;
    for (int y = 0; y < stripHeight; ++y) {
        const auto* ownRow = static_cast<const std::uint8_t*>(own->pixels) + y * own->pitch;
        const auto* builtRow = static_cast<const std::uint8_t*>(built->pixels) + y * built->pitch;
        const int rowBytes = stripWidth * own->format->BytesPerPixel;
        ASSERT_EQ(std::memcmp(ownRow, builtRow, rowBytes), 0) << "row " << y;
        for (int i = 0; i < rowBytes; ++i) lit += ownRow[i] != 0;
    }
    EXPECT_GT(lit, 300) << "the glyphs are drawn";
    SDL_FreeSurface(own);
    SDL_FreeSurface(built);
}

}  // namespace
