// SPDX-License-Identifier: ISC
// The plug-in a describing or preset-writing command works on, as its
// options choose it (--plugin, --program, --preset, --set, --rate), and that
// plug-in loaded and set up. Main thread only (kelvorn is single-threaded
// apart from its crash guard).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "HostedPlugin.h"
#include "LoadedModule.h"

namespace CLI {
class App;
}

struct PluginChoice {
    std::string plugin;
    std::optional<std::string> program;
    std::string preset;
    std::vector<std::string> settings;
    std::string rateText;

    // Adds --plugin, --program, --preset, --set and --rate to `command`.
    void addOptions(CLI::App* command, const std::string& programHelp, const std::string& rateHelp);
    // --rate, 44100 Hz when `command` was given none. Throws UsageError.
    double sampleRate(const CLI::App& command) const;
};

// The chosen module loaded, at `sampleRate`, with the program, preset and
// settings applied (the preset file's warnings shown). Throws HostError.
class ConfiguredPlugin {
public:
    ConfiguredPlugin(const PluginChoice& choice, double sampleRate);
    ConfiguredPlugin(const ConfiguredPlugin&) = delete;
    ConfiguredPlugin& operator=(const ConfiguredPlugin&) = delete;

    const std::string modulePath;
    LoadedModule module;
    HostedPlugin plugin;
};
