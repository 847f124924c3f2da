// SPDX-License-Identifier: ISC
// The LV2 plug-in's ports, in index order: two audio inputs, two audio
// outputs, one control input per parameter of the parameter table (in
// parameter order, its value in the parameter's display unit, DisplayUnits.h),
// then the read-only delay times, then the host's bypass switch (the
// lv2:enabled designation: 1 processes, 0 fades to the dry input). The adapter and the description generator
// both number the ports from here.
//
// A control whose meaning changed from the normalized 0..1 value carries a
// symbol of its own, so that a value saved by an older version is never read
// in the new unit; the controls that kept their meaning kept their symbols.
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

struct ControlPort {
    const char* symbol;
    const char* name;
    Group group;
};
inline constexpr ControlPort kControls[kelvorn::kNumParams] = {
    {"InMix", "Dry level", Group::None},
    {"Angle", "Angle", Group::None},
    {"W1DelayFrames", "Wall 1 delay", Group::Wall1},
    {"W1GainFactor", "Wall 1 gain", Group::Wall1},
    {"W1PitchFactor", "Wall 1 pitch", Group::Wall1},
    {"W2Enable", "Wall 2 on", Group::Wall2},
    {"W2DelayFrames", "Wall 2 delay", Group::Wall2},
    {"W2GainFactor", "Wall 2 gain", Group::Wall2},
    {"W2PitchFactor", "Wall 2 pitch", Group::Wall2},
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
