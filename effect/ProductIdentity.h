// SPDX-License-Identifier: ISC
// Who the effect is to hosts and their users: its name, vendor, version and
// the four-character identifier hosts store with their projects. Every
// format's adapter and description reads these. Compile-time constants; any
// thread.
#pragma once

#include <cstdint>

namespace kelvorn {

inline constexpr char kEffectName[] = "QOV - Kelvorn";
inline constexpr char kVendorName[] = "QOV Technologies";
inline constexpr char kProductName[] = "QOV - Kelvorn";
// The module's own version number as hosts read it. It is not the release
// version (project(VERSION) in CMakeLists.txt): hosts store this number with
// their projects and may treat a changed one as another plug-in, so it stays.
inline constexpr std::int32_t kVendorVersion = 1000;

// A four-character code with its first character in the most significant byte.
constexpr std::int32_t fourCharacterCode(const char (&code)[5]) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])));
}
inline constexpr std::int32_t kUniqueId = fourCharacterCode("QOVl");

}  // namespace kelvorn
