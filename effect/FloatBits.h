// SPDX-License-Identifier: ISC
// A float's bit pattern and back. (Every C++ library the core is built with
// has memcpy; not every one has std::bit_cast yet.) Any thread; pure.
#pragma once

#include <cstdint>
#include <cstring>

namespace kelvorn {

inline std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline float floatOf(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace kelvorn
