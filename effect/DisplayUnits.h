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

#include "FloatBits.h"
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

// The smallest float in 0..1 whose mapped value reaches `target` (1 when
// none does), for a mapping that never decreases: a binary search over the
// bit patterns, which the non-negative floats follow in order. At most 31
// steps.
template <typename Map>
float smallestReaching(double target, Map map) {
    std::uint32_t low = 0, high = bitsOf(1.0f);
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        if (map(floatOf(middle)) >= target) high = middle;
        else low = middle + 1;
    }
    return floatOf(low);
}

// A delay in samples, rounded to the nearest whole sample and clamped to
// 0 .. kMaxDelaySamples, as the smallest normalized value that gives it.
inline float fromSamples(float samples) {
    const float clamped = std::clamp(numberOrZero(samples), 0.0f, static_cast<float>(kMaxDelaySamples));
    const double whole = std::round(static_cast<double>(clamped));
    return smallestReaching(whole, [](float v) { return static_cast<double>(delayOffset(kCapacity, v)); });
}

// A pitch factor as the smallest normalized value that gives it. No value
// gives the factors either side of 1 that the unity band leaves out (about
// 0.925 to 1.075): they are unshifted, as is 1 itself, which is the program
// table's unity value. NaN stays NaN, for the mapping to rule on.
inline float fromPitchFactor(float factor) {
    if (factor != factor) return factor;
    const float value =
        smallestReaching(static_cast<double>(factor), [](float v) { return static_cast<double>(pitchFactor(v)); });
    const bool unshifted = pitchFactor(value) == 1.0f ||
                           (pitchFactor(value) != factor && pitchFactor(std::nextafter(value, -1.0f)) == 1.0f);
    return unshifted ? kUnityPitchValue : value;
}

}  // namespace display_detail

// The normalized value a value in parameter index's display unit stands
// for: the value the VST module would be given for the same setting. Exact
// for every delay, gain and factor the normalized values reach; where many
// normalized values give the same delay or factor, the smallest of them
// (the unity pitch excepted). A toggle is on above 0 (and for NaN, as the
// switch's own rule has it).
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
