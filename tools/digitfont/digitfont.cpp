// Writes the digit strip "nums.bmp" the game's HUD blits its numbers from:
// ten glyphs 0 to 9, white on black, in 20 x 20 cells that start 19 pixels
// apart (neighbouring cells share a column, which the glyphs leave black).

#include <cstdint>
#include <fstream>
#include <iostream>
#include <vector>

#include "tools/digitfont/digit_font.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: skorva-digitfont OUT.bmp\n";
        return 2;
    }
    const std::vector<std::uint8_t> bmp = digitStripBmp();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    out.close();
    if (!out) {
        std::cerr << "skorva-digitfont: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
