#pragma once
// CRC-32 as zlib, PNG and gzip compute it (the reflected polynomial
// 0xEDB88320, all bits set at the start and flipped at the end), in the
// project's own code: the browser build has no zlib to link.

#include <cstddef>
#include <cstdint>

namespace platform {

std::uint32_t crc32(const unsigned char* bytes, std::size_t size);

}  // namespace platform
