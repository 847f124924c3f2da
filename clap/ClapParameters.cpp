// SPDX-License-Identifier: ISC
#include "ClapParameters.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "ClapIdentity.h"
#include "KelvornCore.h"
#include "ParameterTable.h"
#include "ProgramTable.h"
#include "ValueReading.h"

using namespace kelvorn;

namespace clap_params {

namespace {

void copyText(char* out, std::uint32_t size, std::string_view text) {
    // With size 0 nothing is written. Otherwise at most size-1 bytes are copied and a terminator
    // always follows: at size 4, "Input" becomes "Inp".
    if (size == 0) return;
    const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

void describeEffectParameter(std::int32_t index, clap_param_info_t& info) {
    const ParameterInfo& p = kParameters[index];
    // The id equals the index, so ids 0..8 match the effect's own parameter numbers.
    info.id = static_cast<clap_id>(index);
    info.flags = CLAP_PARAM_IS_AUTOMATABLE | (isSwitch(index) ? static_cast<clap_param_info_flags>(CLAP_PARAM_IS_STEPPED) : 0u);
    copyText(info.name, sizeof info.name, p.title);
    copyText(info.module, sizeof info.module, groupInfo(p.group).name);
    info.min_value = 0.0;
    info.max_value = 1.0;
    info.default_value = p.defaultValue;
}

// A program number from the program choice's value, or -1.
std::int32_t programOf(double value) {
    // The negated test also rejects NaN. Values in range are rounded to the nearest program: 1.4
    // gives 1 and 1.6 gives 2.
    if (!(value >= 0.0 && value <= kNumNamedPrograms - 1)) return -1;
    return static_cast<std::int32_t>(std::lround(value));
}

std::string lower(std::string_view text) {
    std::string s(text);
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trimmed(const char* text) {
    std::string_view s(text);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

}  // namespace

// Position kNumParams is the bypass and kNumParams+1 is the program choice; positions past those
// return false.
bool describe(std::uint32_t index, clap_param_info_t& info) {
    info = {};
    info.cookie = nullptr;
    if (index < static_cast<std::uint32_t>(kNumParams)) {
        describeEffectParameter(static_cast<std::int32_t>(index), info);
        return true;
    }
    if (index == kNumParams) {
        info.id = kClapBypassId;
        info.flags = CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_BYPASS | CLAP_PARAM_IS_AUTOMATABLE;
        copyText(info.name, sizeof info.name, "Bypass");
        info.min_value = 0.0;
        info.max_value = 1.0;
        info.default_value = 0.0;
        return true;
    }
    if (index == kNumParams + 1) {
        info.id = kClapProgramId;
        info.flags = CLAP_PARAM_IS_STEPPED;
        copyText(info.name, sizeof info.name, "Program");
        info.min_value = 0.0;
        info.max_value = kNumNamedPrograms - 1;
        info.default_value = 0.0;
        return true;
    }
    return false;
}

bool isKnownId(std::uint32_t id) {
    return id < static_cast<std::uint32_t>(kNumParams) || id == kClapBypassId || id == kClapProgramId;
}

bool writeText(std::uint32_t id, double value, float sampleRate, char* out, std::uint32_t size) {
    if (out == nullptr || size == 0 || !isKnownId(id)) return false;
    if (id == kClapBypassId) {
        // Values of 0.5 and above show as On, the same threshold applyValue uses.
        copyText(out, size, value >= 0.5 ? "On" : "Off");
        return true;
    }
    if (id == kClapProgramId) {
        const std::int32_t program = programOf(value);
        if (program < 0) return false;
        copyText(out, size, kNamedPrograms[program].name);
        return true;
    }
    const auto index = static_cast<std::int32_t>(id);
    // The core formats the number, then the unit label is appended after a space, e.g. "-6.02"
    // plus "dB".
    std::string text(KelvornCore::valueTextOf(index, static_cast<float>(value), sampleRate).view());
    const std::string_view label = kParameters[index].label;
    if (!label.empty()) text += " " + std::string(label);
    copyText(out, size, text);
    return true;
}

std::optional<double> readText(std::uint32_t id, const char* text, float sampleRate) {
    if (text == nullptr || !isKnownId(id)) return std::nullopt;
    const std::string t = trimmed(text);
    if (id == kClapBypassId) {
        // Matching ignores case, so "ON" and "off" are accepted.
        if (lower(t) == "on") return 1.0;
        if (lower(t) == "off") return 0.0;
        return std::nullopt;
    }
    if (id == kClapProgramId) {
        // A program's name is tried first, in any case; if none matches, the text is read as a
        // bare program number.
        for (std::int32_t p = 0; p < kNumNamedPrograms; ++p)
            if (lower(t) == lower(kNamedPrograms[p].name)) return p;
        char* end = nullptr;
        const long number = std::strtol(t.c_str(), &end, 10);
        // The whole text must be the number and lie within 0..kNumNamedPrograms-1. So "2" is read
        // as 2, while "2x" and an empty text are refused.
        if (end != t.c_str() && *end == '\0' && number >= 0 && number < kNumNamedPrograms) return number;
        return std::nullopt;
    }
    // The effect parameters take the unit-aware reading shared with the command.
    const ValueReading reading = readValueText(static_cast<std::int32_t>(id), t, sampleRate);
    if (!reading.ok) return std::nullopt;
    return reading.value;
}

}  // namespace clap_params
