// SPDX-License-Identifier: ISC
// The conversion from values in display units to normalized values: every
// delay, gain and pitch factor the normalized values reach reads back
// exactly, every program's values survive the trip, and no float a host may
// send turns into anything the normalized path would not also produce.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "DisplayUnits.h"
#include "KelvornConstants.h"
#include "ParameterMapping.h"
#include "ParameterTable.h"
#include "ProgramTable.h"

using namespace kelvorn;

namespace {

// What the effect does with a normalized value of parameter index: the
// mapped quantity, as bits, so that NaN compares too.
std::uint32_t effectBits(std::int32_t index, float normalized) {
    switch (displayUnit(index)) {
        case DisplayUnit::Coefficient: return std::bit_cast<std::uint32_t>(dryGain(normalized));
        case DisplayUnit::Position: return std::bit_cast<std::uint32_t>(effectiveAngle(normalized));
        case DisplayUnit::Samples: return static_cast<std::uint32_t>(delayOffset(kCapacity, normalized));
        case DisplayUnit::GainFactor: return std::bit_cast<std::uint32_t>(gainFactor(normalized));
        case DisplayUnit::PitchFactor: return std::bit_cast<std::uint32_t>(pitchFactor(normalized));
        case DisplayUnit::Toggle: return wall2IsOn(normalized) ? 1u : 0u;
    }
    return 0;
}

TEST(DisplayUnits, EveryWholeSampleReadsBack) {
    for (std::int32_t samples = 0; samples <= kMaxDelaySamples; ++samples) {
        const float value = normalizedValue(kW1Delay, static_cast<float>(samples));
        ASSERT_EQ(delayOffset(kCapacity, value), samples);
        if (samples > 0) {
            ASSERT_LT(delayOffset(kCapacity, std::nextafter(value, -1.0f)), samples);  // the smallest
        }
        ASSERT_EQ(displayValue(kW2Delay, value), static_cast<float>(samples));
    }
    // a host that ignores the integer hint: the nearest sample
    EXPECT_EQ(delayOffset(kCapacity, normalizedValue(kW1Delay, 1000.4f)), 1000);
    EXPECT_EQ(delayOffset(kCapacity, normalizedValue(kW1Delay, 1000.6f)), 1001);
}

// Every factor that some normalized value maps to reads back as that factor,
// from the smallest normalized value that gives it. The normalized values
// below 1/1024 all map to factors within 0.0015 of 0.5, each of which is then
// reached; they are walked as factors. Emulated builds take every 61st float.
#ifdef KELVORN_SHORT_STREAMS
constexpr std::uint32_t kFloatStride = 61;
#else
constexpr std::uint32_t kFloatStride = 1;
#endif
float floatsOn(float value) { return std::bit_cast<float>(std::bit_cast<std::uint32_t>(value) + kFloatStride); }

TEST(DisplayUnits, EveryReachablePitchFactorReadsBack) {
    const float lowest = 1.0f / 1024.0f;
    std::int64_t factors = 0;
    for (float factor = 0.5f; factor < pitchFactor(lowest); factor = floatsOn(factor), ++factors)
        ASSERT_EQ(pitchFactor(normalizedValue(kW1Pitch, factor)), factor) << factor;
    float previous = 0.0f;
    for (float value = lowest; value <= 1.0f; value = floatsOn(value)) {
        const float factor = pitchFactor(value);
        if (factor == previous) continue;
        previous = factor;
        ++factors;
        const float back = normalizedValue(kW2Pitch, factor);
        ASSERT_EQ(pitchFactor(back), factor) << "from " << value;
        if (factor != 1.0f) {
            ASSERT_LT(pitchFactor(std::nextafter(back, -1.0f)), factor) << "from " << value;  // the smallest
        }
    }
    EXPECT_GT(factors * kFloatStride, 14'000'000);
}

TEST(DisplayUnits, GainsAndUnityBands) {
    struct Case {
        std::int32_t index;
        float display;
        float effect;  // the gain or pitch factor the effect then uses
    };
    const Case cases[] = {
        {kW1Gain, 0.0f, 0.0f},     {kW1Gain, 0.303048f, 0.303048f}, {kW1Gain, 0.9f, 0.9f},
        {kW1Gain, 0.95f, 1.0f},    {kW2Gain, 1.09f, 1.0f},          {kW2Gain, 1.1f, 1.1f},
        {kW2Gain, 2.0f, 2.0f},     {kW1Pitch, 0.5f, 0.5f},          {kW1Pitch, 0.92f, 0.92f},
        {kW1Pitch, 0.95f, 1.0f},   {kW1Pitch, 1.0f, 1.0f},          {kW2Pitch, 1.07f, 1.0f},
        {kW2Pitch, 1.4f, 1.4f},    {kW2Pitch, 2.0f, 2.0f},          {kW2Pitch, 3.0f, 2.0f},
    };
    for (const Case& c : cases) {
        const float value = normalizedValue(c.index, c.display);
        const float effect = displayUnit(c.index) == DisplayUnit::GainFactor ? gainFactor(value) : pitchFactor(value);
        EXPECT_EQ(effect, c.effect) << kParameters[c.index].name << " " << c.display;
    }
    // unshifted is the program table's own unity value
    EXPECT_EQ(normalizedValue(kW1Pitch, 1.0f), kUnityPitchValue);
}

// Each program's values shown in display units and converted back make the
// effect do bit for bit what the program's own values make it do. A whole
// sample or a pitch factor stands for a range of normalized values; the
// other values come back as the program's values themselves.
TEST(DisplayUnits, EveryProgramConvertsBackToItsValues) {
    for (const NamedProgram& program : kNamedPrograms)
        for (std::int32_t i = 0; i < kNumParams; ++i) {
            const float value = program.values[i];
            const float back = normalizedValue(i, displayValue(i, value));
            EXPECT_EQ(effectBits(i, back), effectBits(i, value)) << program.name << " " << kParameters[i].name;
            if (displayUnit(i) != DisplayUnit::Samples && displayUnit(i) != DisplayUnit::PitchFactor) {
                EXPECT_EQ(back, value) << program.name << " " << kParameters[i].name;
            }
        }
}

// Every display value a host may send, including NaN and infinities, gives
// the effect a quantity in its range: NaN does what a NaN normalized value
// does, infinities and values beyond the range what the range's ends do.
TEST(DisplayUnits, AnyFloatFromAHost) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (std::int32_t i = 0; i < kNumParams; ++i) {
        const std::string name = kParameters[i].name;
        const DisplayRange range = displayRange(i);
        const float beyond[][2] = {{inf, range.maximum}, {3e38f, range.maximum}, {-inf, range.minimum},
                                   {-3e38f, range.minimum}};
        const DisplayUnit unit = displayUnit(i);
        const bool clampsHere = unit == DisplayUnit::Samples || unit == DisplayUnit::PitchFactor ||
                                unit == DisplayUnit::Toggle || unit == DisplayUnit::Position;
        for (const auto& [sent, end] : beyond) {
            if (clampsHere) {
                EXPECT_EQ(effectBits(i, normalizedValue(i, sent)), effectBits(i, normalizedValue(i, end)))
                    << name << " " << sent;
            }
        }
        // NaN: no delay, or whatever a NaN normalized value does (the switch on)
        const std::uint32_t nanEffect = unit == DisplayUnit::Samples ? 0u : effectBits(i, nan);
        EXPECT_EQ(effectBits(i, normalizedValue(i, nan)), nanEffect) << name;
    }
}

// The defaults in display units are what program 0 means.
TEST(DisplayUnits, DefaultsInRange) {
    for (std::int32_t i = 0; i < kNumParams; ++i) {
        const float shown = displayValue(i, kParameters[i].defaultValue);
        EXPECT_GE(shown, displayRange(i).minimum) << kParameters[i].name;
        EXPECT_LE(shown, displayRange(i).maximum) << kParameters[i].name;
    }
    EXPECT_EQ(displayValue(kW1Delay, kParameters[kW1Delay].defaultValue), 33075.0f);
    EXPECT_EQ(displayValue(kW1Gain, kParameters[kW1Gain].defaultValue), 1.0f);
    EXPECT_EQ(displayValue(kW1Pitch, kParameters[kW1Pitch].defaultValue), 1.0f);
}

}  // namespace
