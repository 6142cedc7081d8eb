/*
 * Turns BMP bytes into a DigitStrip whose colours are already packed for the canvas, with an
 * opacity flag per pixel. File input is read whole into memory first, while the built-in strip
 * comes as bytes, and both go through the same parser. The parser checks header, palette and pixel
 * extent against the byte count before it decodes a row, and hands the result over in one move at
 * the end, so a rejected BMP leaves the caller's strip as it was.
 */
#include "display/digit_strip_file.h"

#include <unistd.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "platform/regular_file.h"
#include "tools/digitfont/digit_font.h"

namespace {

// A strip is a few kilobytes; this bounds what a stray file can cost.
constexpr std::int64_t maxSide = 1 << 14;
constexpr std::int64_t maxFileBytes = 64 << 20;

// Little-endian value of up to four bytes, built from the highest down: 28 00 gives 0x28. There is
// no bounds check, so callers must have checked the size.
std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + i];
    return v;
}

struct Colour {
    std::uint8_t r, g, b;
};

// The palette entry a black colour key picks: the first of the nearest.
std::size_t nearestToBlack(const std::vector<Colour>& palette) {
    std::size_t best = 0;
    int smallest = 1 << 30;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const int d = palette[i].r * palette[i].r + palette[i].g * palette[i].g + palette[i].b * palette[i].b;
        // Strictly less, so of equally near entries the first wins.
        if (d < smallest) {
            smallest = d;
            best = i;
        }
    }
    return best;
}

}  // namespace

bool readDigitStripBmp(const std::string& path, const PixelFormat& format, DigitStrip& strip) {
    // Only a regular file is read: a FIFO in the strip's place would wait
    // for a writer, and a device might never end.
    const platform::RegularFile opened = platform::openRegularFile(path);
    if (!opened.ok()) return false;
    const std::int64_t size = opened.info.st_size;
    // 26 bytes are the 14-byte file header plus the smallest info header, 12. Any other size
    // leaves the vector empty, and the descriptor is still closed below.
    std::vector<std::uint8_t> file(size >= 26 && size <= maxFileBytes ? static_cast<std::size_t>(size) : 0);
    const long got = file.empty() ? -1 : platform::readFully(opened.fd, file.data(), file.size());
    ::close(opened.fd);
    if (got != static_cast<long>(file.size()) || file.empty()) return false;
    return parseDigitStripBmp(file, format, strip);
}

DigitStrip makeOwnDigitStrip(const PixelFormat& format) {
    DigitStrip strip;
    parseDigitStripBmp(digitStripBmp(), format, strip);
    return strip;
}

bool parseDigitStripBmp(const std::vector<std::uint8_t>& file, const PixelFormat& format, DigitStrip& strip) {
    if (file.size() < 26 || file[0] != 'B' || file[1] != 'M') return false;

    const std::uint32_t pixelStart = le(file, 10, 4);
    const std::uint32_t infoSize = le(file, 14, 4);
    const bool core = infoSize == 12;  // OS/2: 16-bit sides, 3-byte palette entries
    // At least 40 info bytes inside the file keep the later header reads, up to offset 49, within
    // bounds.
    if (!core && (infoSize < 40 || 14 + static_cast<std::size_t>(infoSize) > file.size())) return false;
    const std::int64_t width = core ? static_cast<std::int16_t>(le(file, 18, 2)) : static_cast<std::int32_t>(le(file, 18, 4));
    std::int64_t height = core ? static_cast<std::int16_t>(le(file, 20, 2)) : static_cast<std::int32_t>(le(file, 22, 4));
    const int bits = static_cast<int>(le(file, core ? 24 : 28, 2));
    const std::uint32_t compression = core ? 0 : le(file, 30, 4);
    const bool topDown = height < 0;
    // 64-bit sides let even the lowest 32-bit height be negated without overflow.
    if (topDown) height = -height;
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide || compression != 0) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;

    std::vector<Colour> palette;
    if (bits <= 8) {
        std::uint32_t used = core ? 0 : le(file, 46, 4);
        if (used == 0 || used > (1u << bits)) used = 1u << bits;
        const std::size_t entry = core ? 3 : 4;
        const std::size_t at = 14 + infoSize;
        if (at + used * entry > file.size()) return false;
        for (std::uint32_t i = 0; i < used; ++i)
            palette.push_back({file[at + i * entry + 2], file[at + i * entry + 1], file[at + i * entry]});
    }
    // Rows are padded to 4 bytes: 191 pixels of 1 bit take 222 / 32 = 6 words, 24 bytes.
    const std::size_t rowBytes = static_cast<std::size_t>((width * bits + 31) / 32 * 4);
    if (pixelStart > file.size() || (file.size() - pixelStart) / rowBytes < static_cast<std::size_t>(height))
        return false;

    DigitStrip read;
    read.width = static_cast<int>(width);
    read.height = static_cast<int>(height);
    read.pixels.resize(static_cast<std::size_t>(width * height));
    read.opaque.resize(read.pixels.size());
    // The key is an index, not a colour: a later palette entry of the same black stays opaque.
    const std::size_t key = palette.empty() ? 0 : nearestToBlack(palette);
    for (std::int64_t y = 0; y < height; ++y) {
        // Rows are stored bottom first unless the height was negative.
        const std::uint8_t* row = file.data() + pixelStart + rowBytes * static_cast<std::size_t>(topDown ? y : height - 1 - y);
        for (std::int64_t x = 0; x < width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y * width + x);
            if (bits <= 8) {
                const int perByte = 8 / bits;
                // The leftmost pixel sits in the high bits: at 4 bits, x = 3 reads byte 1 with
                // shift 0, its low half.
                const std::size_t index =
                    (row[x / perByte] >> (8 - bits * (x % perByte + 1))) & ((1u << bits) - 1);
                // An index past a short palette is drawn black, and opaque, since it can't equal
                // the key.
                const Colour c = index < palette.size() ? palette[index] : Colour{0, 0, 0};
                read.pixels[at] = blitColour(format, c.r, c.g, c.b);
                read.opaque[at] = index != key;
            } else {
                const std::uint8_t* p = row + x * (bits / 8);
                read.pixels[at] = blitColour(format, p[2], p[1], p[0]);
                // The key is compared with the whole pixel value, a 32-bit
                // pixel's fourth byte included.
                read.opaque[at] = (p[0] | p[1] | p[2] | (bits == 32 ? p[3] : 0)) != 0;
            }
        }
    }
    strip = std::move(read);
    return true;
}
