// SPDX-License-Identifier: ISC
#include "SettingValue.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "DisplayUnits.h"
#include "HostError.h"
#include "KelvornParameters.h"
#include "ParameterTable.h"

namespace {

std::string name(int index) { return kelvorn::kParameters[index].name; }

// Nine significant digits are enough to show any float exactly, and %g drops trailing zeros, so
// 0.1 prints as "0.1".
std::string shortest(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// The number a text starts with, and the unit after it (blanks skipped);
// NaN and the whole text for a word alone.
std::pair<double, std::string> split(const std::string& text) {
    // strtod skips leading blanks and reads as much number as it can, e.g. "-6dB" gives (-6,
    // "dB"), "500 ms" gives (500, "ms"), and "on" gives (NaN, "on").
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return {NAN, text};
    std::string unit(end);
    while (!unit.empty() && unit.front() == ' ') unit.erase(unit.begin());
    return {number, unit};
}

}  // namespace

float settingFromNumber(int index, double value) {
    const kelvorn::DisplayRange range = kelvorn::displayRange(index);
    // Negated so that NaN, the number of a word alone, is refused as well.
    if (!(value >= range.minimum && value <= range.maximum))
        throw std::invalid_argument(name(index) + " = " + shortest(value) + " is outside " + shortest(range.minimum) +
                                    " to " + shortest(range.maximum) + " (or give a text with a unit: " +
                                    kelvornUnits(index) + ")");
    return kelvorn::normalizedValue(index, static_cast<float>(value));
}

float settingFromText(int index, const std::string& text, double sampleRate) {
    const auto [number, unit] = split(text);
    // A word alone keeps itself as the unit and so goes on to the unit reader below.
    if (unit.empty()) return settingFromNumber(index, number);
    try {
        return kelvornNormalizedValue(index, name(index), number, unit, name(index) + "=" + text, sampleRate);
    } catch (const UsageError& e) {
        std::string message = e.what();
        // Drops the command's "--set " prefix, so the message reads right for a Python caller.
        if (message.rfind("--set ", 0) == 0) message.erase(0, 6);
        throw std::invalid_argument(message);
    }
}

bool textDependsOnRate(const std::string& text) {
    std::string unit = split(text).second;
    // Compared without regard to case, so "500MS" and "2S" count as times too.
    for (char& c : unit) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return unit == "ms" || unit == "s";
}
