// SPDX-License-Identifier: ISC
// `kelvorn preset save|save-bank|show`: writes the plug-in's current program
// as an .fxp file or all its programs as an .fxb bank, or shows what a
// preset file holds. Main thread only (kelvorn is single-threaded apart from
// its crash guard).
#pragma once

#include <string>

#include "PluginChoice.h"

namespace CLI {
class App;
}

class PresetCommand {
public:
    // Adds the command, its three subcommands and their options to `app`,
    // which must outlive this.
    explicit PresetCommand(CLI::App& app);
    PresetCommand(const PresetCommand&) = delete;
    PresetCommand& operator=(const PresetCommand&) = delete;

    bool chosen() const;
    // Returns the exit status; throws HostError or UsageError.
    int run();

private:
    void save();
    void show();

    CLI::App* command;
    CLI::App* saveCommand;
    CLI::App* saveBankCommand;
    CLI::App* showCommand;
    std::string presetFile;
    PluginChoice choice;
    bool overwrite = false;
    bool json = false;
};
