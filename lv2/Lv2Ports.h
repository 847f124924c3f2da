// SPDX-License-Identifier: ISC
// The LV2 plug-in's ports, in index order: two audio inputs, two audio
// outputs, then one control input per parameter of the parameter table
// (symbol = parameter name). The adapter and the description generator both
// number the ports from here. Compile-time data; any thread.
#pragma once

#include <cstdint>

#include "ParameterTable.h"

namespace lv2port {

enum : std::uint32_t { kInLeft = 0, kInRight, kOutLeft, kOutRight, kFirstControl };
inline constexpr std::uint32_t kCount = kFirstControl + static_cast<std::uint32_t>(kelvorn::kNumParams);

struct AudioPort {
    const char* symbol;
    const char* name;
    bool output;
};
inline constexpr AudioPort kAudio[kFirstControl] = {
    {"in_left", "Left in", false},
    {"in_right", "Right in", false},
    {"out_left", "Left out", true},
    {"out_right", "Right out", true},
};

}  // namespace lv2port
