// SPDX-License-Identifier: ISC
// The effect's settings as the bytes a host keeps in its session: the
// current program, every parameter's float bits and the bypass switch. The
// VST3 and CLAP plug-ins save and restore exactly these bytes, so a session
// reopens with every value bit for bit as it was saved.
//
// Layout, little-endian whatever the machine: the four characters "QOVl",
// the format version (1) as 32 bits, the program number as 32 bits, the nine
// parameters' float bits in parameter order, then 1 (on) or 0 (bypassed) as
// 32 bits: 56 bytes.
//
// Pure functions on caller-owned memory; any thread. Reading accepts only
// bytes of this layout and version and a program number the effect has;
// anything else is refused whole (nothing is half applied).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "FloatBits.h"
#include "KelvornConstants.h"
#include "ParameterTable.h"

namespace kelvorn {

struct SavedSettings {
    std::int32_t program = 0;
    std::array<float, kNumParams> values{};
    bool enabled = true;
};

inline constexpr std::uint32_t kSavedStateVersion = 1;
inline constexpr std::size_t kSavedStateSize = 4 + 4 + 4 + 4 * kNumParams + 4;
using SavedStateBytes = std::array<unsigned char, kSavedStateSize>;

namespace saved_state_detail {
inline void put(unsigned char* at, std::uint32_t word) {
    for (int b = 0; b < 4; ++b) at[b] = static_cast<unsigned char>(word >> (8 * b));
}
inline std::uint32_t get(const unsigned char* at) {
    std::uint32_t word = 0;
    for (int b = 0; b < 4; ++b) word |= static_cast<std::uint32_t>(at[b]) << (8 * b);
    return word;
}
inline constexpr unsigned char kMagic[4] = {'Q', 'O', 'V', 'l'};
}  // namespace saved_state_detail

inline SavedStateBytes saveSettings(const SavedSettings& settings) {
    using namespace saved_state_detail;
    SavedStateBytes bytes{};
    for (int b = 0; b < 4; ++b) bytes[b] = kMagic[b];
    put(&bytes[4], kSavedStateVersion);
    put(&bytes[8], static_cast<std::uint32_t>(settings.program));
    for (std::int32_t i = 0; i < kNumParams; ++i) put(&bytes[12 + 4 * i], bitsOf(settings.values[i]));
    put(&bytes[12 + 4 * kNumParams], settings.enabled ? 1u : 0u);
    return bytes;
}

// The settings in `size` bytes at `data`, or nothing when they are not a
// saved state of this layout (too short, another version, a program number
// out of range, a switch other than 0 or 1). Bytes after the state are
// ignored, so a later version may append.
inline std::optional<SavedSettings> readSettings(const void* data, std::size_t size) {
    using namespace saved_state_detail;
    if (data == nullptr || size < kSavedStateSize) return std::nullopt;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (int b = 0; b < 4; ++b)
        if (bytes[b] != kMagic[b]) return std::nullopt;
    if (get(bytes + 4) != kSavedStateVersion) return std::nullopt;
    SavedSettings settings;
    const std::uint32_t program = get(bytes + 8);
    if (program >= static_cast<std::uint32_t>(kNumPrograms)) return std::nullopt;
    settings.program = static_cast<std::int32_t>(program);
    for (std::int32_t i = 0; i < kNumParams; ++i) settings.values[i] = floatOf(get(bytes + 12 + 4 * i));
    const std::uint32_t on = get(bytes + 12 + 4 * kNumParams);
    if (on > 1) return std::nullopt;
    settings.enabled = on == 1;
    return settings;
}

}  // namespace kelvorn
