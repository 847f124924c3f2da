// SPDX-License-Identifier: ISC
// Texts between the effect's ASCII and the 16-bit strings VST3 hands over.
// Pure functions on caller-owned memory; any thread, real-time safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelvorn::vst3 {

// Writes text into a zero-terminated string of `capacity` 16-bit units,
// cut to capacity - 1 characters.
inline void writeUtf16(std::int16_t* out, std::size_t capacity, std::string_view text) {
    if (capacity == 0) return;
    std::size_t i = 0;
    for (; i < text.size() && i + 1 < capacity; ++i) out[i] = static_cast<std::int16_t>(static_cast<unsigned char>(text[i]));
    out[i] = 0;
}

// Reads a zero-terminated 16-bit string into `out` (capacity bytes,
// terminated); characters outside ASCII become '?'. Returns the length.
inline std::size_t readAscii(const std::int16_t* in, char* out, std::size_t capacity) {
    std::size_t i = 0;
    for (; in != nullptr && in[i] != 0 && i + 1 < capacity; ++i) {
        const auto unit = static_cast<std::uint16_t>(in[i]);
        out[i] = unit < 128 ? static_cast<char>(unit) : '?';
    }
    out[i] = 0;
    return i;
}

}  // namespace kelvorn::vst3
