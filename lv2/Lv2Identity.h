// SPDX-License-Identifier: ISC
// The LV2 plug-in's identity: its URI and its presets' URIs (preset N is
// kLv2PresetPrefix + N). Compile-time constants; any thread.
#pragma once

namespace kelvorn {

inline constexpr char kLv2Uri[] = "urn:qov-technologies:kelvorn";
inline constexpr char kLv2PresetPrefix[] = "urn:qov-technologies:kelvorn:preset:";

}  // namespace kelvorn
