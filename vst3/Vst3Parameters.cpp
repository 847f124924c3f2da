// SPDX-License-Identifier: ISC
#include "Vst3Parameters.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "DisplayUnits.h"
#include "KelvornCore.h"
#include "ProgramTable.h"
#include "Utf16Text.h"

namespace kelvorn::vst3 {
namespace {

// The bypass and the program selector take the two slots right after the effect's own parameters,
// so slots below kNumParams equal their IDs.
constexpr std::int32_t kBypassSlot = kNumParams;
constexpr std::int32_t kProgramSlot = kNumParams + 1;

// Skips leading spaces and one plus sign, because from_chars rejects a leading '+', and parses the
// rest. Text after the number is ignored: "3.5 dB" gives 3.5. Empty or non-numeric text gives
// nothing.
std::optional<double> numberIn(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double number = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end == text.data()) return std::nullopt;
    return number;
}

// Accepts the words or a number taken as it is: "0.3" gives 0.3, while "2" or "-0.1" gives
// nothing.
std::optional<double> switchValue(std::string_view text) {
    if (text == "On") return 1.0;
    if (text == "Off") return 0.0;
    const auto number = numberIn(text);
    if (!number || !(*number >= 0.0 && *number <= 1.0)) return std::nullopt;  // NaN too
    return *number;
}

// The value among `value` and its nearest floats whose text is `text`: a
// decibel text turned back into a factor may land a float away from the
// value that wrote it. `value` itself when none is.
double sameText(std::int32_t index, float value, std::string_view text, float sampleRate) {
    // Step 0 tries `value` itself. Each later round widens the search by one float on each side,
    // up to 8 floats away. At equal distance, the lower candidate is tried first.
    constexpr int kReach = 8;
    float below = value, above = value;
    for (int step = 0; step <= kReach; ++step) {
        for (float candidate : {below, above})
            if (KelvornCore::valueTextOf(index, candidate, sampleRate).view() == text) return candidate;
        below = std::nextafter(below, -1.0f);
        above = std::nextafter(above, 2.0f);
    }
    return value;
}

// A number in the parameter's display unit, converted the way the shared
// display conversion does (DisplayUnits.h).
std::optional<double> effectValue(std::int32_t index, std::string_view text, float sampleRate) {
    if (kParameters[index].display == ParameterDisplay::Switch) return switchValue(text);
    // "-oo" has no number form, so it maps straight to the bottom of the range.
    if (text == "-oo") return 0.0;
    const auto number = numberIn(text);
    if (!number || !std::isfinite(*number)) return std::nullopt;
    double display = *number;
    switch (kParameters[index].display) {
        case ParameterDisplay::DryDecibels:
        // Decibels become a linear factor before normalizing: -6 dB gives 10^(-0.3), about 0.501.
        case ParameterDisplay::GainDecibels: display = std::pow(10.0, display / 20.0); break;
        // Degrees -90..90 map linearly onto 0..1 and return without the text match: 45 gives (0.5
        // + 1) / 2 = 0.75.
        case ParameterDisplay::AngleDegrees: return std::clamp((display / 90.0 + 1.0) / 2.0, 0.0, 1.0);
        // Milliseconds become samples at the current rate: 10 ms at 48000 Hz gives 480.
        case ParameterDisplay::DelayMilliseconds: display = display * static_cast<double>(sampleRate) / 1000.0; break;
        default: break;
    }
    // The normalized result is clamped to 0..1 before the text match, so out-of-range numbers land
    // on an end.
    return sameText(index, std::clamp(normalizedValue(index, static_cast<float>(display)), 0.0f, 1.0f), text,
                    sampleRate);
}

}  // namespace

// Any ID that is neither an effect index nor one of the two extra IDs gives -1.
std::int32_t slotOf(std::uint32_t id) {
    if (id < static_cast<std::uint32_t>(kNumParams)) return static_cast<std::int32_t>(id);
    if (id == kBypassId) return kBypassSlot;
    if (id == kProgramId) return kProgramSlot;
    return -1;
}

// Inverse of slotOf for valid slots. Any other slot is returned as an ID unchanged.
std::uint32_t idAt(std::int32_t slot) {
    if (slot == kBypassSlot) return kBypassId;
    if (slot == kProgramSlot) return kProgramId;
    return static_cast<std::uint32_t>(slot);
}

// n named programs give n-1 steps. The bypass and switch parameters have 1 step, and continuous
// parameters have 0.
std::int32_t stepCount(std::uint32_t id) {
    if (id == kProgramId) return kNumNamedPrograms - 1;
    if (id == kBypassId) return 1;
    return isParameterIndex(static_cast<std::int32_t>(id)) && isSwitch(static_cast<std::int32_t>(id)) ? 1 : 0;
}

void describe(std::int32_t slot, v3_param_info& info) {
    // Zeroing first leaves units and the default value at 0 for the bypass and the program
    // selector.
    info = v3_param_info{};
    info.param_id = idAt(slot);
    info.step_count = stepCount(info.param_id);
    info.unit_id = kRootUnit;
    if (slot == kBypassSlot) {
        writeUtf16(info.title, 128, "Bypass");
        writeUtf16(info.short_title, 128, "Bypass");
        info.flags = V3_PARAM_CAN_AUTOMATE | V3_PARAM_IS_BYPASS;
        return;
    }
    if (slot == kProgramSlot) {
        writeUtf16(info.title, 128, "Program");
        writeUtf16(info.short_title, 128, "Program");
        // The selector is a list and a program change, but it is not marked automatable.
        info.flags = V3_PARAM_PROGRAM_CHANGE | V3_PARAM_IS_LIST;
        return;
    }
    const ParameterInfo& p = kParameters[slot];
    writeUtf16(info.title, 128, p.title);
    writeUtf16(info.short_title, 128, p.name);
    writeUtf16(info.units, 128, p.label);
    info.default_normalised_value = p.defaultValue;
    // The effect's parameters replace the root unit with their own group.
    info.unit_id = static_cast<std::int32_t>(p.group);
    info.flags = V3_PARAM_CAN_AUTOMATE;
}

std::int32_t programOf(double normalized) {
    // Uses toPlain's steps: with 4 steps, 0.5 gives floor(2.5) = 2, and 1.0 gives floor(5) = 5,
    // capped to 4.
    return static_cast<std::int32_t>(toPlain(kProgramId, normalized));
}

double selectorValue(std::int32_t program) {
    // The program is clamped into range and divided by the step count: program 2 of 4 steps gives
    // 0.5, which programOf maps back to 2.
    return static_cast<double>(std::clamp(program, 0, kNumNamedPrograms - 1)) / (kNumNamedPrograms - 1);
}

bool writeTextOf(std::uint32_t id, double normalized, float sampleRate, std::int16_t* out) {
    constexpr std::size_t kCapacity = 128;
    if (id == kBypassId) {
        // Values of 0.5 and above read "On".
        writeUtf16(out, kCapacity, normalized >= 0.5 ? "On" : "Off");
    } else if (id == kProgramId) {
        writeUtf16(out, kCapacity, kNamedPrograms[programOf(normalized)].name);
    } else if (isParameterIndex(static_cast<std::int32_t>(id))) {
        const auto index = static_cast<std::int32_t>(id);
        writeUtf16(out, kCapacity, KelvornCore::valueTextOf(index, static_cast<float>(normalized), sampleRate).view());
    } else {
        return false;
    }
    return true;
}

std::optional<double> valueOf(std::uint32_t id, std::string_view text, float sampleRate) {
    if (id == kBypassId) return switchValue(text);
    if (id == kProgramId) {
        for (std::int32_t p = 0; p < kNumNamedPrograms; ++p)
            if (text == kNamedPrograms[p].name) return selectorValue(p);
        return std::nullopt;
    }
    if (!isParameterIndex(static_cast<std::int32_t>(id))) return std::nullopt;
    return effectValue(static_cast<std::int32_t>(id), text, sampleRate);
}

double toPlain(std::uint32_t id, double normalized) {
    const std::int32_t steps = stepCount(id);
    if (steps == 0) return normalized;
    // NaN counts as 0
    const double v = normalized > 0.0 ? std::min(normalized, 1.0) : 0.0;
    // Multiplying by steps + 1 gives each step an equal share of 0..1, and the cap keeps 1.0 from
    // landing one step past the last. For the bypass, 0.49 gives 0 and 0.5 gives 1.
    return std::min(static_cast<double>(steps), std::floor(v * (steps + 1)));
}

double toNormalized(std::uint32_t id, double plain) {
    const std::int32_t steps = stepCount(id);
    // Continuous parameters pass through unchanged. Stepped ones are divided by the step count and
    // clamped.
    return steps == 0 ? plain : std::clamp(plain / steps, 0.0, 1.0);
}

}  // namespace kelvorn::vst3
