// SPDX-License-Identifier: ISC
// The effect's nine parameters, written once: their numbers, names, unit
// labels, defaults (program 0) and how their values are shown. The VST
// texts, the LV2 description generator and the tests read this table.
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

struct ParameterInfo {
    const char* name;  // as the VST module names it (the LV2 symbols are in lv2/Lv2Ports.h)
    const char* label;
    float defaultValue;
    ParameterDisplay display;
};

inline constexpr ParameterInfo kParameters[kNumParams] = {
    {"InMix", "dB", 1.0f, ParameterDisplay::DryDecibels},
    {"Angle", "degrees", 0.5f, ParameterDisplay::AngleDegrees},
    {"W1Delay", "ms", 0.5f, ParameterDisplay::DelayMilliseconds},
    {"W1Gain", "dB", 0.5f, ParameterDisplay::GainDecibels},
    {"W1Pitch", "", kUnityPitchValue, ParameterDisplay::PitchFactor},
    {"W2Enable", "", 0.0f, ParameterDisplay::Switch},
    {"W2Delay", "ms", 0.5f, ParameterDisplay::DelayMilliseconds},
    {"W2Gain", "dB", 0.5f, ParameterDisplay::GainDecibels},
    {"W2Pitch", "", kUnityPitchValue, ParameterDisplay::PitchFactor},
};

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
