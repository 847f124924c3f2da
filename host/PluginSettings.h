// SPDX-License-Identifier: ISC
// Applies what the command line asks of the plug-in before rendering or
// printing: a program (by number or name), then a preset file (.fxp/.fxb),
// then parameter values by the names the plug-in gives them
// ("W1Delay=0.25"), normalized 0..1 or, for Kelvorn, in the units its
// display shows ("W1Delay=500ms", "W1Gain=-6dB"). Any thread; one object is used by one thread at a time (a render job's).
#pragma once

#include <optional>
#include <string>
#include <vector>

class HostedPlugin;

struct ParameterSetting {
    std::string name;
    std::string value;  // the text after '='
    std::string text;   // the whole NAME=VALUE
};

// "NAME=VALUE" with a non-empty name and value; throws UsageError otherwise.
ParameterSetting parseParameterSetting(const std::string& text);

// The normalized value a setting asks for parameter `index`: a number from
// 0 to 1, or (Kelvorn only) a number with a unit. Throws UsageError.
float settingValue(HostedPlugin& plugin, int index, const ParameterSetting& setting, double sampleRate);

// Program first, then the preset file, then each setting (so that --set
// changes a value of the chosen program). Everything is checked before
// anything changes. Throws UsageError for a malformed setting, HostError for
// an unknown program or parameter or an unusable preset file. Returns the
// warnings of the preset file (one line each).
std::vector<std::string> applySettings(HostedPlugin& plugin, const std::optional<std::string>& program,
                   const std::optional<std::string>& preset, const std::vector<std::string>& settings,
                   double sampleRate);
