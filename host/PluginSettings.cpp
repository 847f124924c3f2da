// SPDX-License-Identifier: ISC
#include "PluginSettings.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "HostError.h"
#include "HostedPlugin.h"
#include "KelvornParameters.h"
#include "PresetFile.h"

ParameterSetting parseParameterSetting(const std::string& text) {
    const auto eq = text.find('=');
    // Rejects "=5", "x=" and text without '='; only the first '=' splits, so "a=b=c" gives name
    // "a" and value "b=c".
    if (eq == std::string::npos || eq == 0 || eq + 1 == text.size())
        throw UsageError("--set wants NAME=VALUE, got '" + text + "'");
    return {text.substr(0, eq), text.substr(eq + 1), text};
}

// strtod takes the leading number and the rest is the unit: "500ms" gives 500 and "ms", "-6 dB"
// gives -6 and "dB" once the spaces are trimmed, "0.25" has no unit, and "on" gives NaN with the
// whole text as unit.
float settingValue(HostedPlugin& plugin, int index, const ParameterSetting& s, double sampleRate) {
    const std::string& v = s.value;
    char* end = nullptr;
    errno = 0;
    double number = std::strtod(v.c_str(), &end);
    std::string unit = end && end != v.c_str() ? std::string(end) : v;
    if (end == v.c_str()) number = NAN;  // a word alone: "on", "off"
    while (!unit.empty() && unit.front() == ' ') unit.erase(unit.begin());
    const bool kelvorn = isKnownKelvorn(plugin);
    if (unit.empty()) {
        // ERANGE catches overflow such as "1e999"; NaN and infinity are refused too.
        if (errno == ERANGE || !std::isfinite(number))
            throw UsageError("value '" + v + "' for " + s.name + " is not a number (values are 0 to 1" +
                             (kelvorn ? ", or with a unit: " + kelvornUnits(index) : std::string()) + ")");
        if (number < 0.0 || number > 1.0)
            throw UsageError("value " + v + " for " + s.name + " is outside 0..1 (parameter values are normalized" +
                             (kelvorn ? "; or give a unit: " + kelvornUnits(index) : std::string()) + ")");
        return static_cast<float>(number);
    }
    // With a unit on another plug-in, the message tells a module carrying Kelvorn's ID but other
    // parameters apart from an unrelated plug-in.
    if (!kelvorn) {
        if (end == v.c_str() && !std::isfinite(number))
            throw UsageError("value '" + v + "' for " + s.name + " is not a number (values are 0 to 1)");
        if (isKelvorn(plugin.record()))
            throw UsageError("--set " + s.text + ": this module has Kelvorn's unique ID, but its parameters or their " +
                             "texts are not those of the Kelvorn this command was built with, so units cannot be " +
                             "read for it; give normalized values 0..1");
        throw UsageError("--set " + s.text + ": units are known only for Kelvorn's parameters; this plug-in takes " +
                         "normalized values 0..1");
    }
    // A word alone is accepted only as one of these six spellings of on/off; any other word is
    // refused before conversion.
    if (std::isnan(number) && unit != "on" && unit != "off" && unit != "On" && unit != "Off" && unit != "ON" &&
        unit != "OFF")
        throw UsageError("value '" + v + "' for " + s.name + " is not a number (values are 0 to 1, or with a unit: " +
                         kelvornUnits(index) + ")");
    return kelvornNormalizedValue(index, plugin.paramName(index), number, unit, s.text, sampleRate);
}

std::vector<std::string> applySettings(HostedPlugin& plugin, const std::optional<std::string>& program,
                   const std::optional<std::string>& preset, const std::vector<std::string>& settings,
                   double sampleRate) {
    // Check everything first, so that a typo is reported before any change.
    std::vector<ParameterSetting> parsed;
    // Parsing, parameter lookup, program lookup and preset reading all run before setProgram, so
    // any failure leaves the plug-in unchanged.
    for (const auto& s : settings) parsed.push_back(parseParameterSetting(s));
    std::vector<std::pair<int, float>> values;
    for (const auto& s : parsed) {
        const int index = plugin.findParameter(s.name);
        values.emplace_back(index, settingValue(plugin, index, s, sampleRate));
    }
    std::optional<int> programNumber;
    if (program) programNumber = plugin.findProgram(*program);
    std::optional<PresetFile> presetFile;
    if (preset) presetFile = readPresetFile(*preset, plugin);
    if (programNumber) plugin.setProgram(*programNumber);
    // The preset is told whether a program was chosen, and the settings come last so that they
    // override both.
    if (presetFile) applyPresetFile(*presetFile, plugin, programNumber.has_value());
    for (const auto& [index, value] : values) plugin.setParameter(index, value);
    return presetFile ? presetFile->warnings : std::vector<std::string>{};
}
