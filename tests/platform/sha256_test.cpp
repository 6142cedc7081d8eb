/*
 * Compares the project's SHA-256 with fixed digests and with Nettle's result on pseudo-random
 * bytes. Both sides are turned into lowercase hex first, so a mismatch prints as readable text.
 * The generator has a fixed seed, so a failing length fails again with the same bytes.
 */
#include "platform/sha256.h"

#include <gtest/gtest.h>
#include <nettle/sha2.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

std::string hexOf(const std::uint8_t* digest, std::size_t size) {
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        // The high four bits come first, so the byte 0xba becomes "ba".
        text.push_back(hex[digest[i] >> 4]);
        text.push_back(hex[digest[i] & 15]);
    }
    return text;
}

std::string ours(const std::string& s) {
    const auto digest = platform::sha256(reinterpret_cast<const unsigned char*>(s.data()), s.size());
    return hexOf(digest.data(), digest.size());
}

}  // namespace

// Best times kept before this routine was the project's own are named after
// Nettle's digests: the values must be Nettle's, at every length around the
// block and padding boundaries.
TEST(Sha256, IsTheStandardsTestVectorsAndNettlesOnAnyBytes) {
    EXPECT_EQ(ours(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(ours("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // These 56 bytes leave no room for the padding in their block, so a second block is hashed.
    EXPECT_EQ(ours("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    std::mt19937 random(27);
    // Padding needs at least nine bytes: 55 + 9 fills one 64-byte block, while 56 spills into a
    // second; 119 and 120 repeat that one block later.
    for (std::size_t size : {1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u, 120004u}) {
        std::vector<unsigned char> bytes(size);
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
        sha256_ctx context;
        sha256_init(&context);
        sha256_update(&context, bytes.size(), bytes.data());
        std::uint8_t digest[SHA256_DIGEST_SIZE];
        sha256_digest(&context, sizeof digest, digest);
        const auto mine = platform::sha256(bytes.data(), bytes.size());
        EXPECT_EQ(hexOf(mine.data(), mine.size()), hexOf(digest, sizeof digest)) << size << " bytes";
    }
}
