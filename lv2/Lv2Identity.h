// SPDX-License-Identifier: ISC
// The LV2 plug-in's identity: its URI, its presets' URIs (preset N is
// kLv2PresetPrefix + N) and its port groups' URIs. Compile-time constants; any thread.
#pragma once

namespace kelvorn {

inline constexpr char kLv2Uri[] = "urn:qov-technologies:kelvorn";
inline constexpr char kLv2PresetPrefix[] = "urn:qov-technologies:kelvorn:preset:";
// Port group G is kLv2GroupPrefix + G's symbol.
inline constexpr char kLv2GroupPrefix[] = "urn:qov-technologies:kelvorn:group:";

}  // namespace kelvorn
