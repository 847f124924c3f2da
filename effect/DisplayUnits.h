// SPDX-License-Identifier: ISC
// The parameters in the units people read, and the one conversion between
// such a value and the normalized value the effect stores. A unit is offered
// only where the conversion is exact: every delay, gain and pitch factor the
// normalized values can reach reads back as the same delay, gain and factor
// (the delays as whole samples, the gains as factors, the pitch as a factor).
// The angle has no such unit and stays normalized. A format adapter or a
// command line that takes values in these units converts them here and sets
// the result as the VST module sets a normalized value.
//
// Pure functions and compile-time data, safe on any thread; no allocation,
// no lock, no system call. Every float is accepted: NaN is passed on where
// the effect's mappings already rule on it (ParameterMapping.h) and counts
// as 0 where a conversion needs a number.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "KelvornConstants.h"
#include "ParameterMapping.h"
#include "ParameterTable.h"

namespace kelvorn {

enum class DisplayUnit {
    Coefficient,  // the value itself is the factor (InMix)
    Position,     // no unit: the normalized value (Angle)
    Samples,      // whole samples, 0 .. kMaxPieceLength
    GainFactor,   // the wall's gain factor, 0 .. 2
    PitchFactor,  // the pitch factor, 0.5 .. 2
    Toggle        // 0 off, 1 on
};

struct DisplayRange {
    float minimum;
    float maximum;
};

// The longest delay in samples.
inline constexpr std::int32_t kMaxDelaySamples = kCapacity / 2;

constexpr DisplayUnit displayUnit(std::int32_t index) {
    switch (kParameters[index].display) {
        case ParameterDisplay::DryDecibels: return DisplayUnit::Coefficient;
        case ParameterDisplay::AngleDegrees: return DisplayUnit::Position;
        case ParameterDisplay::DelayMilliseconds: return DisplayUnit::Samples;
        case ParameterDisplay::GainDecibels: return DisplayUnit::GainFactor;
        case ParameterDisplay::PitchFactor: return DisplayUnit::PitchFactor;
        case ParameterDisplay::Switch: return DisplayUnit::Toggle;
    }
    return DisplayUnit::Position;
}

constexpr DisplayRange displayRange(std::int32_t index) {
    switch (displayUnit(index)) {
        case DisplayUnit::Samples: return {0.0f, static_cast<float>(kMaxDelaySamples)};
        case DisplayUnit::GainFactor: return {0.0f, 2.0f};
        case DisplayUnit::PitchFactor: return {0.5f, 2.0f};
        default: return {0.0f, 1.0f};
    }
}

// What a normalized value means in parameter index's display unit: the
// delay, gain or pitch factor the effect uses, or the value itself.
inline float displayValue(std::int32_t index, float normalized) {
    switch (displayUnit(index)) {
        case DisplayUnit::Samples: return static_cast<float>(delayOffset(kCapacity, normalized));
        case DisplayUnit::GainFactor: return gainFactor(normalized);
        case DisplayUnit::PitchFactor: return pitchFactor(normalized);
        case DisplayUnit::Toggle: return wall2IsOn(normalized) ? 1.0f : 0.0f;
        default: return normalized;
    }
}

namespace display_detail {

// A delay in samples, rounded to the nearest whole sample and clamped to
// 0 .. kMaxDelaySamples, as a normalized value that delayOffset maps back to it.
inline float fromSamples(float samples) {
    const float clamped = std::clamp(numberOrZero(samples), 0.0f, static_cast<float>(kMaxDelaySamples));
    const auto whole = static_cast<std::int32_t>(std::lround(clamped));
    float value = static_cast<float>(static_cast<double>(whole) / kMaxDelaySamples);
    // the quotient may round a step below or above; delayOffset is monotonic
    while (delayOffset(kCapacity, value) < whole) value = std::nextafter(value, 2.0f);
    while (delayOffset(kCapacity, value) > whole) value = std::nextafter(value, -1.0f);
    return value;
}

// A pitch factor as the normalized value that pitchFactor maps back to it,
// when there is one; a factor inside the unity band lands inside the
// normalized unity band, so it is unshifted. NaN stays NaN.
inline float fromPitchFactor(float factor) {
    const float value = static_cast<float>((static_cast<double>(factor) - 0.5) / 1.5);
    if (pitchFactor(value) == factor) return value;
    float up = value, down = value;
    for (int step = 0; step < 2; ++step) {
        up = std::nextafter(up, 2.0f);
        down = std::nextafter(down, -1.0f);
        if (pitchFactor(up) == factor) return up;
        if (pitchFactor(down) == factor) return down;
    }
    return value;
}

}  // namespace display_detail

// The normalized value a value in parameter index's display unit stands
// for: the value the VST module would be given for the same setting. Exact
// for every delay, gain and factor the normalized values reach. A toggle is
// on above 0 (and for NaN, as the switch's own rule has it).
inline float normalizedValue(std::int32_t index, float value) {
    switch (displayUnit(index)) {
        case DisplayUnit::Samples: return display_detail::fromSamples(value);
        case DisplayUnit::GainFactor: return value * 0.5f;
        case DisplayUnit::PitchFactor: return display_detail::fromPitchFactor(value);
        case DisplayUnit::Toggle: return value <= 0.0f ? 0.0f : 1.0f;
        default: return value;
    }
}

}  // namespace kelvorn
