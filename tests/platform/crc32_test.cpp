#include "platform/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

std::uint32_t ours(const std::string& s) {
    return platform::crc32(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

}  // namespace

// Level files checksummed before this routine was the project's own were
// checksummed by zlib: the values must be zlib's, byte for byte.
TEST(Crc32, IsTheStandardCheckValueAndZlibsOnAnyBytes) {
    EXPECT_EQ(ours(""), 0u);
    EXPECT_EQ(ours("123456789"), 0xCBF43926u);
    std::mt19937 random(27);
    for (std::size_t size : {1u, 7u, 32u, 48u, 1000u, 65537u}) {
        std::vector<unsigned char> bytes(size);
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
        const auto zlib = static_cast<std::uint32_t>(
            ::crc32(::crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
        EXPECT_EQ(platform::crc32(bytes.data(), bytes.size()), zlib) << size << " bytes";
    }
}
