#pragma once
// SHA-256 (FIPS 180-4) in the project's own code, as Nettle and every other
// library compute it: the browser build has no Nettle to link.

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

std::array<std::uint8_t, 32> sha256(const unsigned char* bytes, std::size_t size);

}  // namespace platform
