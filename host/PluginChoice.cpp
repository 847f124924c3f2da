// SPDX-License-Identifier: ISC
#include "PluginChoice.h"

#include <CLI/CLI.hpp>

#include "CommandLine.h"
#include "PluginSettings.h"

// TakeAll with expected(1) collects every --set given, one NAME=VALUE each, in order.
void PluginChoice::addOptions(CLI::App* command, const std::string& programHelp, const std::string& rateHelp) {
    command->add_option("--plugin", plugin, "VST 2.4 module to load instead of Kelvorn.so (path, name or unique ID)")->type_name("PATH|NAME|ID");
    command->add_option("--program", program, programHelp)->type_name("N|NAME");
    command->add_option("--preset", preset, ".fxp or .fxb file to load first")->type_name("FILE");
    command->add_option("--set", settings, kSettingHelp)->type_name("NAME=VALUE")->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    command->add_option("--rate", rateText, rateHelp)->type_name("HZ");
}

double PluginChoice::sampleRate(const CLI::App& command) const {
    // 44100 only when --rate is absent; an explicit empty --rate still goes through parseNumber
    // and is refused.
    if (rateText.empty() && !command.count("--rate")) return 44100.0;
    return parseNumber("--rate", rateText, 1000.0, 768000.0, "a sample rate in Hz from 1000 to 768000");
}

// Members initialize in declaration order (path, module, plug-in); the rate is set before
// applySettings so that values in ms convert at it. An empty --preset passes no preset.
ConfiguredPlugin::ConfiguredPlugin(const PluginChoice& choice, double sampleRate)
    : modulePath(modulePathFor(choice.plugin)), module(modulePath), plugin(module) {
    plugin.setSampleRate(static_cast<float>(sampleRate));
    const auto warnings = applySettings(plugin, choice.program,
                                        choice.preset.empty() ? std::nullopt : std::optional(choice.preset),
                                        choice.settings, sampleRate);
    for (const auto& w : warnings) warn(w);
}
