// Numbers blitted from a digit strip. The strip here is drawn by the test: a
// different colour in every column and row, with scattered black pixels, so
// every glyph, column and transparent pixel can be told apart.

#include <gtest/gtest.h>

#include <algorithm>

#include "display/digit_strip_file.h"
#include "display/sdl_pixels.h"
#include "tests/support/test_canvas.h"

namespace {

constexpr int stripWidth = 191;
constexpr int stripHeight = 20;

bool stripBlack(int x, int y) { return (x + y) % 7 == 0; }
testcanvas::Rgb stripColour(int x, int y) {
    return stripBlack(x, y) ? testcanvas::Rgb{0, 0, 0} : testcanvas::Rgb{x + 1, y * 10 + 5, 200};
}

SDL_Surface* makeStripSurface() {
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

DigitStrip makeStrip() {
    SDL_Surface* surface = makeStripSurface();
    DigitStrip strip;
    EXPECT_TRUE(digitStripFromSurface(surface, *surface->format, strip));
    SDL_FreeSurface(surface);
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
        shipped_ = screen_.digits;
        screen_.digits = makeStrip();
    }
    void TearDown() override { screen_.digits = shipped_; }
    Canvas& screen_ = testcanvas::canvas();
    DigitStrip shipped_;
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

// The plain copy against SDL 1.2's own colour-keyed blit onto a surface of
// the window's format, for strips in the formats a BMP loads as: the same
// pixels for every rectangle, however it is clipped or wraps.
TEST(DigitBlit, CopiesExactlyWhatSdlsColourKeyedBlitCopies) {
    SDL_Surface* rgb = makeStripSurface();
    SDL_Surface* bgr24 = SDL_CreateRGBSurface(SDL_SWSURFACE, stripWidth, stripHeight, 24, 0xFF0000, 0xFF00, 0xFF, 0);
    SDL_BlitSurface(rgb, nullptr, bgr24, nullptr);
    // A palette with black at index 3 and a near-black at 0: the key is 3.
    SDL_Surface* indexed = SDL_CreateRGBSurface(SDL_SWSURFACE, stripWidth, stripHeight, 8, 0, 0, 0, 0);
    SDL_Color colours[6] = {{1, 1, 1, 0}, {200, 10, 10, 0}, {10, 200, 10, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {9, 9, 250, 0}};
    SDL_SetColors(indexed, colours, 0, 6);
    for (int y = 0; y < stripHeight; ++y)
        for (int x = 0; x < stripWidth; ++x)
            static_cast<std::uint8_t*>(indexed->pixels)[y * indexed->pitch + x] = static_cast<std::uint8_t>((x * 7 + y) % 6);
    SDL_Surface* window = SDL_CreateRGBSurface(SDL_SWSURFACE, windowWidth, windowHeight, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    MemoryCanvas memory;
    ASSERT_TRUE(rgb && bgr24 && indexed && window && memory.ok());
    const PixelFormat format = pixelFormatOf(*window->format);
    struct Rect {
        int srcX, srcY, w, h, dstX, dstY;
    };
    const Rect rects[] = {
        {19 * 4, 0, 20, 20, 100, 100},  {-19, 0, 20, 20, 300, 50},   {-38, 0, 20, 20, 300, 50},
        {180, 0, 20, 20, 5, 5},         {0, -5, 20, 20, 7, 9},       {0, 0, 191, 20, -30, -8},
        {0, 0, 191, 20, 1000, 760},     {10, 3, 40, 10, 1023, 767},  {0, 0, 20, 20, 40000, 10},
        {0, 0, 65535 + 21, 20, 0, 0},   {-70000, 0, 20, 20, 0, 0},   {0, 0, 20, 20, -32768 - 10, 0},
    };
    for (SDL_Surface* image : {rgb, bgr24, indexed}) {
        DigitStrip strip;
        ASSERT_TRUE(digitStripFromSurface(image, *window->format, strip));
        SDL_SetColorKey(image, SDL_SRCCOLORKEY, SDL_MapRGB(image->format, 0, 0, 0));
        for (const Rect& r : rects) {
            SCOPED_TRACE(testing::Message() << image->format->BitsPerPixel << " bits, " << r.srcX << " " << r.srcY
                                            << " " << r.w << " " << r.h << " at " << r.dstX << " " << r.dstY);
            SDL_FillRect(window, nullptr, SDL_MapRGB(window->format, 90, 90, 90));
            testcanvas::fill(memory.canvas, mapColour(format, 90, 90, 90));
            SDL_Rect source{static_cast<Sint16>(r.srcX), static_cast<Sint16>(r.srcY), static_cast<Uint16>(r.w),
                            static_cast<Uint16>(r.h)};
            SDL_Rect destination{static_cast<Sint16>(r.dstX), static_cast<Sint16>(r.dstY), 0, 0};
            SDL_UpperBlit(image, &source, window, &destination);
            blitDigit(memory.canvas, strip, r.srcX, r.srcY, r.w, r.h, r.dstX, r.dstY, true);
            bool same = true;
            for (int y = 0; y < windowHeight && same; ++y)
                same = std::memcmp(static_cast<std::uint8_t*>(window->pixels) + y * window->pitch,
                                   memory.canvas.pixels + y * memory.canvas.pitch, windowWidth * 4) == 0;
            EXPECT_TRUE(same);
        }
    }
    for (SDL_Surface* s : {rgb, bgr24, indexed, window}) SDL_FreeSurface(s);
}

// A strip read without SDL is the strip SDL loads, in each kind of BMP SDL
// writes, the shipped one included.
TEST(DigitStripFile, ReadsWhatSdlLoads) {
    SDL_Surface* rgb = makeStripSurface();
    SDL_Surface* bgr24 = SDL_CreateRGBSurface(SDL_SWSURFACE, stripWidth, stripHeight, 24, 0xFF0000, 0xFF00, 0xFF, 0);
    SDL_BlitSurface(rgb, nullptr, bgr24, nullptr);
    SDL_Surface* indexed = SDL_CreateRGBSurface(SDL_SWSURFACE, 37, 5, 8, 0, 0, 0, 0);
    SDL_Color colours[4] = {{3, 0, 0, 0}, {250, 1, 2, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}};  // the key: entry 2
    SDL_SetColors(indexed, colours, 0, 4);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 37; ++x) static_cast<std::uint8_t*>(indexed->pixels)[y * indexed->pitch + x] = (x + y) % 4;
    const std::string dir = ::testing::TempDir();
    std::vector<std::string> paths = {testcanvas::digitStripPath()};
    int n = 0;
    for (SDL_Surface* image : {bgr24, indexed}) {
        paths.push_back(dir + "/strip" + std::to_string(n++) + ".bmp");
        ASSERT_EQ(SDL_SaveBMP(image, paths.back().c_str()), 0);
    }
    const Canvas& canvas = testcanvas::canvas();
    SDL_Surface* window = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        SDL_Surface* loaded = SDL_LoadBMP(path.c_str());
        ASSERT_NE(loaded, nullptr);
        DigitStrip bySdl, plain;
        ASSERT_TRUE(digitStripFromSurface(loaded, *window->format, bySdl));
        ASSERT_TRUE(readDigitStripBmp(path, canvas.format, plain));
        EXPECT_EQ(plain.width, bySdl.width);
        EXPECT_EQ(plain.height, bySdl.height);
        EXPECT_TRUE(plain.pixels == bySdl.pixels);
        EXPECT_TRUE(plain.opaque == bySdl.opaque);
        SDL_FreeSurface(loaded);
    }
    DigitStrip none;
    EXPECT_FALSE(readDigitStripBmp(dir + "/no-such.bmp", canvas.format, none));
    EXPECT_FALSE(readDigitStripBmp(testcanvas::digitStripPath() + "/..", canvas.format, none));
    for (SDL_Surface* s : {rgb, bgr24, indexed, window}) SDL_FreeSurface(s);
}

// The strip a game without nums.bmp draws with is the one the build writes.
TEST(DigitStripFile, TheProjectsOwnStripIsTheBuiltNumsBmp) {
    const Canvas& canvas = testcanvas::canvas();
    DigitStrip built;
    ASSERT_TRUE(readDigitStripBmp(testcanvas::digitStripPath(), canvas.format, built));
    const DigitStrip own = makeOwnDigitStrip(canvas.format);
    EXPECT_EQ(own.width, stripWidth);
    EXPECT_EQ(own.height, stripHeight);
    EXPECT_TRUE(own.pixels == built.pixels);
    EXPECT_TRUE(own.opaque == built.opaque);
    EXPECT_GT(std::count(own.opaque.begin(), own.opaque.end(), 1), 300) << "the glyphs are drawn";
}

}  // namespace
