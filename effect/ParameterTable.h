// SPDX-License-Identifier: ISC
// The effect's nine parameters, written once: their numbers, names, unit
// labels, defaults (program 0), groups and how their values are shown. Every
// plug-in format, the command, the page, the Python module and the tests read
// this table.
// Compile-time data; any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace kelvorn {

enum EffectParameter : std::int32_t {
    kInMix = 0,
    kAngle,
    kW1Delay,
    kW1Gain,
    kW1Pitch,
    kW2Enable,
    kW2Delay,
    kW2Gain,
    kW2Pitch,
    kNumParams
};

// The float nearest one third: the pitch value that means "unshifted".
constexpr float kUnityPitchValue = 0.33333334f;

// How a parameter's normalized value is shown to the user.
enum class ParameterDisplay {
    DryDecibels,        // the dry gain in dB
    AngleDegrees,       // -90 (wall 1 hard left) .. +90 (hard right)
    DelayMilliseconds,  // the delay in samples, as milliseconds at the host's rate
    GainDecibels,       // the wall's gain factor in dB
    PitchFactor,        // the pitch factor, 0.5 .. 2.0
    Switch              // "Off" below 0.5, "On" from 0.5
};

// The groups a host may show the controls in.
enum class ParameterGroup : std::int32_t { None = 0, Wall1, Wall2 };

struct GroupInfo {
    const char* symbol;  // machine name: LV2 port group symbol, CLAP module path
    const char* name;    // what people read
};
// Indexed by ParameterGroup; None has no row of its own in any format.
inline constexpr GroupInfo kGroups[] = {
    {"", ""},
    {"wall1", "Wall 1"},
    {"wall2", "Wall 2"},
};
constexpr const GroupInfo& groupInfo(ParameterGroup group) { return kGroups[static_cast<std::int32_t>(group)]; }

struct ParameterInfo {
    const char* name;    // the short name, as the VST 2.4 module shows it (at most 8 characters)
    const char* label;   // the unit the value text is written in
    float defaultValue;  // normalized, 0..1
    ParameterDisplay display;
    const char* symbol;  // machine name, stable across versions (an LV2 port symbol)
    const char* title;   // the long name people read
    ParameterGroup group;
};

// A control whose meaning in the LV2 plug-in changed from the normalized
// value to a display unit (DisplayUnits.h) carries a symbol of its own, so
// that a value saved by an older version is never read in the new unit.
inline constexpr ParameterInfo kParameters[kNumParams] = {
    {"InMix", "dB", 1.0f, ParameterDisplay::DryDecibels, "InMix", "Dry level", ParameterGroup::None},
    {"Angle", "degrees", 0.5f, ParameterDisplay::AngleDegrees, "Angle", "Angle", ParameterGroup::None},
    {"W1Delay", "ms", 0.5f, ParameterDisplay::DelayMilliseconds, "W1DelayFrames", "Wall 1 delay", ParameterGroup::Wall1},
    {"W1Gain", "dB", 0.5f, ParameterDisplay::GainDecibels, "W1GainFactor", "Wall 1 gain", ParameterGroup::Wall1},
    {"W1Pitch", "", kUnityPitchValue, ParameterDisplay::PitchFactor, "W1PitchFactor", "Wall 1 pitch", ParameterGroup::Wall1},
    {"W2Enable", "", 0.0f, ParameterDisplay::Switch, "W2Enable", "Wall 2 on", ParameterGroup::Wall2},
    {"W2Delay", "ms", 0.5f, ParameterDisplay::DelayMilliseconds, "W2DelayFrames", "Wall 2 delay", ParameterGroup::Wall2},
    {"W2Gain", "dB", 0.5f, ParameterDisplay::GainDecibels, "W2GainFactor", "Wall 2 gain", ParameterGroup::Wall2},
    {"W2Pitch", "", kUnityPitchValue, ParameterDisplay::PitchFactor, "W2PitchFactor", "Wall 2 pitch", ParameterGroup::Wall2},
};

// True for the on/off switches (W2Enable): a host should offer two states.
constexpr bool isSwitch(std::int32_t index) { return kParameters[index].display == ParameterDisplay::Switch; }

// The enumerators and the table rows stay in step.
static_assert(std::string_view(kParameters[kInMix].name) == "InMix");
static_assert(std::string_view(kParameters[kAngle].name) == "Angle");
static_assert(std::string_view(kParameters[kW1Delay].name) == "W1Delay");
static_assert(std::string_view(kParameters[kW1Gain].name) == "W1Gain");
static_assert(std::string_view(kParameters[kW1Pitch].name) == "W1Pitch");
static_assert(std::string_view(kParameters[kW2Enable].name) == "W2Enable");
static_assert(std::string_view(kParameters[kW2Delay].name) == "W2Delay");
static_assert(std::string_view(kParameters[kW2Gain].name) == "W2Gain");
static_assert(std::string_view(kParameters[kW2Pitch].name) == "W2Pitch");

// True for 0..kNumParams-1; negative indices compare as large unsigned numbers.
constexpr bool isParameterIndex(std::int32_t index) {
    return static_cast<std::uint32_t>(index) < static_cast<std::uint32_t>(kNumParams);
}

}  // namespace kelvorn
