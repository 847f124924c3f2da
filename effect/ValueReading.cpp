// SPDX-License-Identifier: ISC
#include "ValueReading.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

#include "DisplayUnits.h"
#include "KelvornConstants.h"
#include "KelvornCore.h"
#include "ParameterMapping.h"
#include "ParameterTable.h"
#include "ValueFormatting.h"

namespace kelvorn {

namespace {

// The delay in samples at the core capacity kCapacity; readDelay takes the offset of 1.0 as the
// longest delay.
std::int32_t delayOffsetOf(float value) { return delayOffset(kCapacity, value); }

std::string lower(std::string_view text) {
    std::string s(text);
    // Each char goes through unsigned char, because std::tolower is undefined for negative values
    // other than EOF.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Texts longer than 63 characters are cut off by snprintf rather than overflowing.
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
    // The pair compares lexicographically: when `shown`, the error of the display text decides
    // first and the raw mapped error breaks ties; otherwise the first element is always 0.
    auto error = [&](float c) {
        const double m = map(c);
        return std::pair(shown ? std::fabs(readBack(m) - target) : 0.0, std::fabs(m - target));
    };
    float v = std::clamp(guess, 0.0f, 1.0f);
    float best = v;
    auto bestError = error(v);
    float up = v, down = v;
    // Checks 64 representable floats on each side of the clamped guess, so the guess must already
    // land close; an equal error goes to the smaller float, which keeps the answer repeatable.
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

ValueReading accept(float value) { return {true, value, {}}; }
ValueReading refuse(std::string why) { return {false, 0.0f, std::move(why)}; }

// The dead zones' edges, from the mappings' bands, as people write them
// (three decimals): the edge itself is reached, by the nearest value.
double edge(double value) { return std::round(value * 1000.0) / 1000.0; }
// edge rounds to three decimals, e.g. 0.91234 becomes 0.912, so the refusal messages and the
// comparisons below use the same numbers people read.
const double kGainBandLow = edge(2.0 * static_cast<double>(kCentreBandLow));                 // 0.9x
const double kGainBandHigh = edge(2.0 * static_cast<double>(kCentreBandHigh));               // 1.1x
const double kAngleBand = edge((1.0 - 2.0 * static_cast<double>(kCentreBandLow)) * 90.0);    // 9 degrees
const double kPitchBandLow = edge(kPitchUnityLow * 1.5 + 0.5);                                // 0.925x
const double kPitchBandHigh = edge(kPitchUnityHigh * 1.5 + 0.5);                              // 1.075x
// Lets a value like 90.00009 degrees, written from a rounded display, still be inside the range.
constexpr double kSlack = 1e-6;  // decimal and decibel round-off at the ends of a range

// A factor of 2 gives "+6.02 dB"; semitones(2) gives "+12.00 st".
std::string decibels(double factor) { return number("%+.2f dB", 20.0 * std::log10(factor)); }
std::string semitones(double factor) { return number("%+.2f st", 12.0 * std::log2(factor)); }

ValueReading readGain(std::int32_t index, const std::string& name, double value, const std::string& unit,
                      const std::function<ValueReading()>& wrongUnit) {
    const bool dry = kParameters[index].display == ParameterDisplay::DryDecibels;
    double factor = 0.0;
    // In dB, -6.02 gives a factor of about 0.5, and minus infinity gives exactly 0, which is how a
    // silent gain reads in.
    if (unit == "db") factor = std::pow(10.0, value / 20.0);
    else if (unit == "x") factor = value;
    else return wrongUnit();
    const double top = dry ? 1.0 : 2.0;
    // Written negated so that a NaN factor fails the test and is refused.
    if (!(factor >= 0.0 && factor <= top * (1.0 + kSlack)))
        return refuse(name + " reaches " + (dry ? "-inf to 0 dB (0x to 1x)" : "-inf to +6.02 dB (0x to 2x)"));
    // The dry gain maps the normalized value to the factor directly, so the factor is itself the
    // guess.
    if (dry) return accept(nearest(static_cast<float>(factor), factor, [](float v) { return v; }));
    // Exactly 1x takes the centre of the dead zone, 0.5, rather than a searched value.
    if (factor == 1.0) return accept(0.5f);
    if (factor > kGainBandLow && factor < kGainBandHigh)
        return refuse(name + " has a dead zone: between " + number("%gx", kGainBandLow) + " (" +
                      number("%.2f dB", 20.0 * std::log10(kGainBandLow)) + ") and " + number("%gx", kGainBandHigh) +
                      " (" + decibels(kGainBandHigh) + ") it gives only 1x (0 dB); asked for " +
                      number("%.4gx", factor));
    // factor / 2 starts the search: 1.5x starts from 0.75 and nearest refines it through
    // gainFactor.
    return accept(nearest(static_cast<float>(factor / 2.0), factor, [](float v) { return gainFactor(v); }));
}

ValueReading readAngle(const std::string& name, double value, const std::string& unit,
                       const std::function<ValueReading()>& wrongUnit) {
    if (unit != "deg" && unit != "degrees" && unit != "\xc2\xb0") return wrongUnit();
    if (!(value >= -90.0 * (1.0 + kSlack) && value <= 90.0 * (1.0 + kSlack)))
        return refuse(name + " reaches -90 to +90 degrees");
    // 0 degrees is the centre, 0.5, which the dead zone around it would otherwise refuse.
    if (value == 0.0) return accept(0.5f);
    if (value > -kAngleBand && value < kAngleBand)
        return refuse(name + " has a dead zone: between " + number("%g", -kAngleBand) + " and " +
                      number("%+g", kAngleBand) + " degrees it gives only 0");
    // The guess is linear in degrees, e.g. +45 gives 0.75 and -90 gives 0; `shown` prefers the
    // value whose degree display reads back nearest.
    return accept(nearest(static_cast<float>((value / 90.0 + 1.0) / 2.0), value,
                          [](float v) { return angleDegrees(v); }, true));
}

ValueReading readPitch(const std::string& name, double value, const std::string& unit,
                       const std::function<ValueReading()>& wrongUnit) {
    // Semitones and cents as factors: +12 st (1200 c) doubles.
    if (unit == "st" || unit == "semitones") value = std::exp2(value / 12.0);
    else if (unit == "c" || unit == "cents") value = std::exp2(value / 1200.0);
    else if (unit != "x") return wrongUnit();
    // Semitones and cents are factors by now, so +7 st (about 1.498x) is checked against the same
    // 0.5x to 2x range.
    if (!(value >= 0.5 * (1.0 - kSlack) && value <= 2.0 * (1.0 + kSlack)))
        return refuse(name + " reaches 0.5x to 2x (-12 to +12 st)");
    if (std::fabs(value - 1.0) < kSlack) return accept(kUnityPitchValue);
    if (value > kPitchBandLow && value < kPitchBandHigh)
        return refuse(name + " has a dead zone: between " + number("%.4gx", kPitchBandLow) + " and " +
                      number("%.4gx", kPitchBandHigh) + " it gives only 1x (" + number("%.2f", 12.0 * std::log2(kPitchBandLow)) +
                      " to " + semitones(kPitchBandHigh) + ")");
    // (value - 0.5) / 1.5 inverts the linear guess, as the band edges above do: 2x starts from 1.0
    // and 0.5x from 0.
    return accept(nearest(static_cast<float>((value - 0.5) / 1.5), value, [](float v) { return pitchFactor(v); }, true));
}

ValueReading readDelay(std::int32_t index, const std::string& name, double value, const std::string& unit,
                       double sampleRate, const std::function<ValueReading()>& wrongUnit) {
    double samples = 0.0;
    // 10 ms at 48000 Hz is 480 samples; a delay is a whole number of samples, so the target is
    // rounded.
    if (unit == "ms") samples = value * sampleRate / 1000.0;
    else if (unit == "s") samples = value * sampleRate;
    else if (unit == "samples" || unit == "smp") samples = value;
    else return wrongUnit();
    const double target = std::round(samples);
    // The delay that a normalized 1.0 gives is the longest one accepted.
    const std::int32_t most = delayOffsetOf(1.0f);
    if (!(target >= 0.0 && target <= most))
        return refuse(name + " reaches 0 to " + std::to_string(most) + " samples (" +
                      number("%.1f", most * 1000.0 / sampleRate) + " ms at " + number("%.0f", sampleRate) + " Hz)");
    // The smallest value that gives that many samples: the one conversion
    // the LV2 plug-in's delay ports use too.
    return accept(normalizedValue(index, static_cast<float>(target)));
}

}  // namespace

// Lists the units for the wrong-unit message, not for parsing.
std::string unitsOf(std::int32_t index) {
    if (!isParameterIndex(index)) return "";
    switch (kParameters[index].display) {
        case ParameterDisplay::DryDecibels: return "dB or x";
        case ParameterDisplay::AngleDegrees: return "deg";
        case ParameterDisplay::DelayMilliseconds: return "ms, s or samples";
        case ParameterDisplay::GainDecibels: return "dB or x";
        case ParameterDisplay::PitchFactor: return "x, st or c";
        case ParameterDisplay::Switch: return "on or off";
    }
    return "";
}

// The unit assumed for a bare number, and the unit in which readValueText matches the display text
// exactly.
std::string_view shownUnit(std::int32_t index) {
    if (!isParameterIndex(index)) return "";
    switch (kParameters[index].display) {
        case ParameterDisplay::DryDecibels:
        case ParameterDisplay::GainDecibels: return "dB";
        case ParameterDisplay::AngleDegrees: return "deg";
        case ParameterDisplay::DelayMilliseconds: return "ms";
        case ParameterDisplay::PitchFactor: return "x";
        case ParameterDisplay::Switch: return "";
    }
    return "";
}

ValueReading readValue(std::int32_t index, double value, std::string_view unitText, double sampleRate) {
    if (!isParameterIndex(index)) return refuse("parameter " + std::to_string(index) + " takes normalized values 0..1 only");
    const std::string name = kParameters[index].name;
    const std::string unit = lower(unitText);
    // Captures by reference, so it may be called only during this call of readValue.
    const std::function<ValueReading()> wrongUnit = [&]() {
        return refuse("'" + std::string(unitText) + "' is not a unit of " + name + " (it takes " + unitsOf(index) +
                      ", or a normalized value 0..1)");
    };
    switch (kParameters[index].display) {
        case ParameterDisplay::Switch:
            // A switch reads its word only; the number passed with it is ignored.
            if (unit == "on") return accept(1.0f);
            if (unit == "off") return accept(0.0f);
            return wrongUnit();
        case ParameterDisplay::DryDecibels:
        case ParameterDisplay::GainDecibels: return readGain(index, name, value, unit, wrongUnit);
        case ParameterDisplay::AngleDegrees: return readAngle(name, value, unit, wrongUnit);
        case ParameterDisplay::PitchFactor: return readPitch(name, value, unit, wrongUnit);
        case ParameterDisplay::DelayMilliseconds: return readDelay(index, name, value, unit, sampleRate, wrongUnit);
    }
    return wrongUnit();
}

namespace {

// Among the floats next to a value read, the one whose text is `shown`
// exactly, if any: a number shown with fewer digits than the value has
// reads back as the value that shows it.
float showingExactly(std::int32_t index, float value, std::string_view shown, double sampleRate) {
    const auto rate = static_cast<float>(sampleRate);
    auto text = [&](float v) { return std::string(KelvornCore::valueTextOf(index, v, rate).view()); };
    // The value is kept when its own text already matches, so the search runs only for texts with
    // fewer digits.
    if (text(value) == shown) return value;
    float up = value, down = value;
    // Up to 256 floats each side; the lower neighbour wins when both match at the same distance,
    // and the value read is kept when none matches.
    for (int k = 0; k < 256; ++k) {
        up = std::min(1.0f, std::nextafter(up, 2.0f));
        down = std::max(0.0f, std::nextafter(down, -1.0f));
        if (text(down) == shown) return down;
        if (text(up) == shown) return up;
    }
    return value;
}

}  // namespace

ValueReading readValueText(std::int32_t index, std::string_view text, double sampleRate) {
    const std::string whole(text);
    // The text starting "-oo" becomes minus infinity, which readGain turns into a factor of 0.
    const bool minusInfinity = whole.rfind("-oo", 0) == 0;  // how a gain of 0 is shown
    char* end = nullptr;
    const double number = minusInfinity ? -HUGE_VAL : std::strtod(whole.c_str(), &end);
    if (minusInfinity) end = const_cast<char*>(whole.c_str()) + 3;
    // strtod leaves `end` at the start of the text when no number is found, so numberText is then
    // empty.
    const std::string_view numberText(whole.c_str(), static_cast<std::size_t>(end - whole.c_str()));
    std::string_view unit(end, static_cast<std::size_t>(whole.c_str() + whole.size() - end));
    while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
    while (!unit.empty() && unit.back() == ' ') unit.remove_suffix(1);
    // A text such as "on" has no number and is read as a unit word with the value 0.
    if (numberText.empty()) return readValue(index, 0.0, unit, sampleRate);  // a word alone
    // With "-6 dB" on a gain the unit matches the shown "dB", so the result is moved to the float
    // whose display is "-6"; with "12 st" on a pitch it is not.
    const bool inShownUnit = unit.empty() || lower(unit) == lower(shownUnit(index));
    if (unit.empty()) unit = shownUnit(index);
    ValueReading reading = readValue(index, number, unit, sampleRate);
    if (reading.ok && inShownUnit) reading.value = showingExactly(index, reading.value, numberText, sampleRate);
    return reading;
}

}  // namespace kelvorn
