// SPDX-License-Identifier: ISC
// The session bytes read in order: past their end every read gives zero, so
// any bytes make a session. Single thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvorn::fuzz {

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::uint32_t word() { return byte() | (static_cast<std::uint32_t>(byte()) << 8); }
    bool done() const { return at >= size; }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

}  // namespace kelvorn::fuzz
