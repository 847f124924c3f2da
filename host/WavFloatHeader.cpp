// SPDX-License-Identifier: ISC
#include "WavFloatHeader.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kHeaderRead = 8192;  // enough for what libsndfile puts before the data
constexpr std::uint16_t kFormatFloat = 3;

std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

bool widenFloatFormatChunk(int fd) {
    std::vector<unsigned char> h(kHeaderRead);
    const ssize_t got = pread(fd, h.data(), h.size(), 0);
    if (got < 44) return false;
    const auto size = static_cast<std::size_t>(got);
    if (std::memcmp(h.data(), "RIFF", 4) != 0 || std::memcmp(h.data() + 8, "WAVEfmt ", 8) != 0) return false;
    if (le32(&h[16]) != 16 || (h[20] | h[21] << 8) != kFormatFloat) return false;
    // Find the padding chunk, passing only whole chunks before the data.
    std::size_t at = 36;
    while (at + 8 <= size && std::memcmp(&h[at], "PAD ", 4) != 0) {
        if (std::memcmp(&h[at], "data", 4) == 0) return false;
        at += 8 + ((le32(&h[at + 4]) + 1) & ~1u);
    }
    if (at + 8 > size || le32(&h[at + 4]) < 2) return false;
    const std::uint32_t padSize = le32(&h[at + 4]);
    // Everything from the format chunk's end to the padding chunk's header
    // moves on by two bytes; the padding gives them up.
    std::memmove(&h[38], &h[36], at - 36);
    put32(&h[16], 18);
    h[36] = 0;  // the extension's size: none
    h[37] = 0;
    std::memcpy(&h[at + 2], "PAD ", 4);
    put32(&h[at + 6], padSize - 2);
    const std::size_t changed = at + 10;
    return pwrite(fd, h.data(), changed, 0) == static_cast<ssize_t>(changed);
}
