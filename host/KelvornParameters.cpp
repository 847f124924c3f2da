// SPDX-License-Identifier: ISC
#include "KelvornParameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "DisplayUnits.h"
#include "HostError.h"
#include "KelvornConstants.h"
#include "ParameterMapping.h"
#include "ParameterTable.h"
#include "ValueFormatting.h"

using namespace kelvorn;

namespace {

using kelvorn::kCapacity;

std::int32_t delayOffset(float value) { return ::delayOffset(kCapacity, value); }

// How each parameter is shown decides which units it takes.
enum class Kind { Dry, Angle, Delay, Gain, Pitch, Switch };
Kind kindOf(int index) {
    switch (kParameters[index].display) {
        case ParameterDisplay::DryDecibels: return Kind::Dry;
        case ParameterDisplay::AngleDegrees: return Kind::Angle;
        case ParameterDisplay::DelayMilliseconds: return Kind::Delay;
        case ParameterDisplay::GainDecibels: return Kind::Gain;
        case ParameterDisplay::PitchFactor: return Kind::Pitch;
        case ParameterDisplay::Switch: return Kind::Switch;
    }
    return Kind::Switch;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string number(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// The number a display text of `value` reads as: the effect writes its
// factors and degrees with formatFloat, whose truncation can read 1.4 as
// 1.399999.
double readBack(double value) {
    char text[16] = {};
    formatFloat(static_cast<float>(value), text, 8);
    return std::strtod(text, nullptr);
}

// The float in 0..1 near `guess` whose mapped value is nearest `target`;
// with `shown` (the display shows the mapped value itself), among those the
// one whose display reads nearest it first.
float nearest(float guess, double target, const std::function<double(float)>& map, bool shown = false) {
    auto error = [&](float c) {
        const double m = map(c);
        return std::pair(shown ? std::fabs(readBack(m) - target) : 0.0, std::fabs(m - target));
    };
    float v = std::clamp(guess, 0.0f, 1.0f);
    float best = v;
    auto bestError = error(v);
    float up = v, down = v;
    for (int k = 0; k < 64; ++k) {
        up = std::min(1.0f, std::nextafter(up, 2.0f));
        down = std::max(0.0f, std::nextafter(down, -1.0f));
        for (float c : {down, up}) {
            const auto e = error(c);
            if (e < bestError || (e == bestError && c < best)) best = c, bestError = e;
        }
    }
    return best;
}

[[noreturn]] void refuse(const std::string& text, const std::string& why) {
    throw UsageError("--set " + text + ": " + why);
}

}  // namespace

std::string kelvornUnits(int index) {
    if (!isParameterIndex(index)) return "";
    switch (kindOf(index)) {
        case Kind::Dry: return "dB or x";
        case Kind::Angle: return "deg";
        case Kind::Delay: return "ms, s or samples";
        case Kind::Gain: return "dB or x";
        case Kind::Pitch: return "x, st or c";
        case Kind::Switch: return "on or off";
    }
    return "";
}

std::int32_t kelvornDelaySamples(int index, float value) {
    return isParameterIndex(index) && kindOf(index) == Kind::Delay ? delayOffset(value) : -1;
}

float kelvornNormalizedValue(int index, const std::string& name, double value, const std::string& unitText,
                             const std::string& text, double sampleRate) {
    if (!isParameterIndex(index)) refuse(text, name + " takes normalized values 0..1 only");
    const std::string unit = lower(unitText);
    const Kind kind = kindOf(index);
    auto wrongUnit = [&]() {
        refuse(text, "'" + unitText + "' is not a unit of " + name + " (it takes " + kelvornUnits(index) +
                         ", or a normalized value 0..1)");
    };
    constexpr double kSlack = 1e-6;  // decimal and decibel round-off at the ends of a range
    switch (kind) {
        case Kind::Switch:
            if (unit == "on") return 1.0f;
            if (unit == "off") return 0.0f;
            wrongUnit();
            return 0.0f;
        case Kind::Dry:
        case Kind::Gain: {
            double factor = 0.0;
            if (unit == "db") factor = std::pow(10.0, value / 20.0);
            else if (unit == "x") factor = value;
            else wrongUnit();
            const double top = kind == Kind::Dry ? 1.0 : 2.0;
            if (!(factor >= 0.0 && factor <= top * (1.0 + kSlack)))
                refuse(text, name + " reaches " + (kind == Kind::Dry ? "-inf to 0 dB (0x to 1x)" : "-inf to +6.02 dB (0x to 2x)"));
            if (kind == Kind::Dry) return nearest(static_cast<float>(factor), factor, [](float v) { return v; });
            if (factor == 1.0) return 0.5f;
            if (factor > 0.9 && factor < 1.1)
                refuse(text, name + " has a dead zone: between 0.9x (-0.92 dB) and 1.1x (+0.83 dB) it gives only 1x "
                                    "(0 dB); asked for " + number("%.4gx", factor));
            return nearest(static_cast<float>(factor / 2.0), factor, [](float v) { return gainFactor(v); });
        }
        case Kind::Angle: {
            if (unit != "deg" && unit != "degrees" && unit != "\xc2\xb0") wrongUnit();
            if (!(value >= -90.0 * (1.0 + kSlack) && value <= 90.0 * (1.0 + kSlack)))
                refuse(text, name + " reaches -90 to +90 degrees");
            if (value == 0.0) return 0.5f;
            if (value > -9.0 && value < 9.0)
                refuse(text, name + " has a dead zone: between -9 and +9 degrees it gives only 0");
            return nearest(static_cast<float>((value / 90.0 + 1.0) / 2.0), value, [](float v) { return angleDegrees(v); },
                           true);
        }
        case Kind::Pitch: {
            // Semitones and cents as factors: +12 st (1200 c) doubles.
            if (unit == "st" || unit == "semitones") value = std::exp2(value / 12.0);
            else if (unit == "c" || unit == "cents") value = std::exp2(value / 1200.0);
            else if (unit != "x") wrongUnit();
            if (!(value >= 0.5 * (1.0 - kSlack) && value <= 2.0 * (1.0 + kSlack)))
                refuse(text, name + " reaches 0.5x to 2x (-12 to +12 st)");
            if (std::fabs(value - 1.0) < kSlack) return 1.0f / 3.0f;
            if (value > 0.925 && value < 1.075)
                refuse(text, name + " has a dead zone: between 0.925x and 1.075x it gives only 1x (-1.35 to +1.25 st)");
            return nearest(static_cast<float>((value - 0.5) / 1.5), value, [](float v) { return pitchFactor(v); }, true);
        }
        case Kind::Delay: {
            double samples = 0.0;
            if (unit == "ms") samples = value * sampleRate / 1000.0;
            else if (unit == "s") samples = value * sampleRate;
            else if (unit == "samples" || unit == "smp") samples = value;
            else wrongUnit();
            const double target = std::round(samples);
            const std::int32_t most = delayOffset(1.0f);
            if (!(target >= 0.0 && target <= most))
                refuse(text, name + " reaches 0 to " + std::to_string(most) + " samples (" +
                                 number("%.1f", most * 1000.0 / sampleRate) + " ms at " + number("%.0f", sampleRate) + " Hz)");
            // The smallest value that gives that many samples: the one
            // conversion the LV2 plug-in's delay ports use too.
            return normalizedValue(index, static_cast<float>(target));
        }
    }
    wrongUnit();
    return 0.0f;
}
