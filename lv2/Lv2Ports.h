// SPDX-License-Identifier: ISC
// The LV2 plug-in's ports, in index order: two audio inputs, two audio
// outputs, one control input per parameter of the parameter table (in
// parameter order, its value in the parameter's display unit, DisplayUnits.h),
// then the read-only delay times, then the host's bypass switch (the
// lv2:enabled designation: 1 processes, 0 fades to the dry input). The adapter and the description generator
// both number the ports from here.
//
// The controls' symbols, names and groups are the parameter table's
// (ParameterTable.h).
// Compile-time data; any thread.
#pragma once

#include <cstdint>

#include "ParameterTable.h"

namespace lv2port {

enum : std::uint32_t { kInLeft = 0, kInRight, kOutLeft, kOutRight, kFirstControl };
inline constexpr std::uint32_t kFirstReadout = kFirstControl + static_cast<std::uint32_t>(kelvorn::kNumParams);
inline constexpr std::uint32_t kNumReadouts = 2;
inline constexpr std::uint32_t kEnabled = kFirstReadout + kNumReadouts;
inline constexpr std::uint32_t kCount = kEnabled + 1;
inline constexpr const char* kEnabledSymbol = "enabled";
inline constexpr const char* kEnabledName = "Enabled";

// The groups the host may show ports in.
enum class Group { None, StereoIn, StereoOut, Wall1, Wall2 };

// The port group of a parameter's group.
constexpr Group groupOf(kelvorn::ParameterGroup group) {
    switch (group) {
        case kelvorn::ParameterGroup::Wall1: return Group::Wall1;
        case kelvorn::ParameterGroup::Wall2: return Group::Wall2;
        case kelvorn::ParameterGroup::None: break;
    }
    return Group::None;
}

struct AudioPort {
    const char* symbol;
    const char* name;
    bool output;
    bool left;
    Group group;
};
inline constexpr AudioPort kAudio[kFirstControl] = {
    {"in_left", "Left in", false, true, Group::StereoIn},
    {"in_right", "Right in", false, false, Group::StereoIn},
    {"out_left", "Left out", true, true, Group::StereoOut},
    {"out_right", "Right out", true, false, Group::StereoOut},
};

// A read-only port: a wall's delay in milliseconds at the host's rate.
struct ReadoutPort {
    const char* symbol;
    const char* name;
    std::int32_t delayParameter;
    Group group;
};
inline constexpr ReadoutPort kReadouts[kNumReadouts] = {
    {"W1DelayMs", "Wall 1 delay time", kelvorn::kW1Delay, Group::Wall1},
    {"W2DelayMs", "Wall 2 delay time", kelvorn::kW2Delay, Group::Wall2},
};

}  // namespace lv2port
