// The glyphs of the digit strip: a 5 x 7 font drawn at twice its size in
// 20 x 20 cells that start 19 pixels apart (neighbouring cells share a
// column, which the glyphs leave black).

#include "tools/digitfont/digit_font.h"

#include "display/digit_strip.h"

namespace {

constexpr int cellPitch = glyphPitch;
constexpr int imageWidth = digitStripWidth;
constexpr int imageHeight = digitStripHeight;

// A 5 x 7 font, one string per row, '#' lit.
const char* const glyphs[10][7] = {
    {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "},
    {"  #  ", " ##  ", "# #  ", "  #  ", "  #  ", "  #  ", "#####"},
    {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"},
    {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "},
    {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "},
    {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "},
    {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "},
    {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "},
    {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "},
    {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "},
};

// Each font pixel becomes a 2 x 2 block; the 10 x 14 glyph sits inside its
// cell clear of the shared columns.
constexpr int scale = 2;
constexpr int glyphLeft = 5;
constexpr int glyphTop = 3;

std::vector<std::uint8_t> renderStrip() {
    std::vector<std::uint8_t> lit(imageWidth * imageHeight, 0);
    for (int digit = 0; digit < 10; ++digit)
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col) {
                if (glyphs[digit][row][col] != '#') continue;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) {
                        const int x = digit * cellPitch + glyphLeft + col * scale + dx;
                        const int y = glyphTop + row * scale + dy;
                        lit[y * imageWidth + x] = 1;
                    }
            }
    return lit;
}

void putLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// An uncompressed 24-bit BMP, rows bottom-up, each padded to 4 bytes.
std::vector<std::uint8_t> encodeBmp(const std::vector<std::uint8_t>& lit) {
    const int rowBytes = (imageWidth * 3 + 3) / 4 * 4;
    const std::uint32_t pixelBytes = static_cast<std::uint32_t>(rowBytes * imageHeight);
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    putLe(out, 54 + pixelBytes, 4);
    putLe(out, 0, 4);
    putLe(out, 54, 4);
    putLe(out, 40, 4);
    putLe(out, imageWidth, 4);
    putLe(out, imageHeight, 4);
    putLe(out, 1, 2);
    putLe(out, 24, 2);
    putLe(out, 0, 4);
    putLe(out, pixelBytes, 4);
    putLe(out, 2835, 4);
    putLe(out, 2835, 4);
    putLe(out, 0, 4);
    putLe(out, 0, 4);
    for (int y = imageHeight - 1; y >= 0; --y) {
        for (int x = 0; x < imageWidth; ++x) {
            const std::uint8_t value = lit[y * imageWidth + x] ? 255 : 0;
            out.insert(out.end(), {value, value, value});
        }
        out.insert(out.end(), static_cast<std::size_t>(rowBytes - imageWidth * 3), 0);
    }
    return out;
}

}  // namespace

std::vector<std::uint8_t> digitStripBmp() { return encodeBmp(renderStrip()); }
