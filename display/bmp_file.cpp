/*
 * Reads a whole BMP into memory and hands the bytes to SDL to decode; a failed open, oversized
 * file or empty read gives nullptr.
 */
#include "display/bmp_file.h"

#include <unistd.h>

#include <string>

#include "platform/regular_file.h"

SDL_Surface* loadRegularBmp(const char* path) {
    constexpr long largest = 64L << 20;
    const platform::RegularFile file = platform::openRegularFile(path);
    if (!file.ok()) return nullptr;
    std::string bytes;
    if (file.info.st_size <= largest) {
        bytes.resize(static_cast<std::size_t>(file.info.st_size));
        const long got = platform::readFully(file.fd, bytes.data(), bytes.size());
        bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    ::close(file.fd);
    if (bytes.empty()) return nullptr;
    // The 1 makes SDL free the stream; bytes must outlive this call.
    return SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
}
