// SPDX-License-Identifier: ISC
// How the LV2 description writes its facts, shared by the description
// generator and the host checks' table of facts: numbers that read back as
// the same float, quoted strings, each control's unit and the presets'
// values in the controls' units. Pure functions; any thread (build tools).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "DisplayUnits.h"
#include "ProgramTable.h"

namespace kelvorn::lv2text {

// The licence, as the URI form hosts recognise (the LICENSE file's text).
inline constexpr char kLicenseUri[] = "http://opensource.org/licenses/isc";

// A float as a decimal literal that reads back as the same float (nine
// significant digits) and is always a decimal or double literal.
inline std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    std::string s = text;
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

// A string in double quotes, its quotes and backslashes escaped.
inline std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The LV2 unit of a control, as a units: name; empty for none.
inline std::string unitOf(std::int32_t index) {
    switch (displayUnit(index)) {
        case DisplayUnit::Samples: return "units:frame";
        case DisplayUnit::Coefficient:
        case DisplayUnit::GainFactor:
        case DisplayUnit::PitchFactor: return "units:coef";
        default: return "";
    }
}

// Program p's value of parameter i in the control's display unit.
inline float presetValue(std::int32_t p, std::int32_t i) { return displayValue(i, kNamedPrograms[p].values[i]); }

}  // namespace kelvorn::lv2text
