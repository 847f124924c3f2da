// SPDX-License-Identifier: ISC
#include "PresetCommand.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

#include "CommandLine.h"
#include "HostError.h"
#include "OutputFormat.h"
#include "PresetFile.h"

// Exactly one of save, save-bank and show is required. save and save-bank bind the same members,
// which holds because one run parses only one of them; show binds only --plugin into
// choice.plugin, with its own help.
PresetCommand::PresetCommand(CLI::App& app)
    : command(app.add_subcommand("preset", "write, or show, VST preset files (.fxp program, .fxb bank)")) {
    command->require_subcommand(1);
    saveCommand = command->add_subcommand("save", "write the current program as an .fxp file");
    saveBankCommand = command->add_subcommand("save-bank", "write all programs as an .fxb bank");
    showCommand = command->add_subcommand("show", "show what an .fxp or .fxb file holds");
    for (CLI::App* c : {saveCommand, saveBankCommand}) {
        c->add_option("FILE", presetFile, "the preset file to write")->type_name("")->required();
        choice.addOptions(c, "program number or name", "sample rate in Hz for delays given in ms (default 44100)");
        c->add_flag("--overwrite", overwrite, "replace an audio file by the preset");
    }
    showCommand->add_option("FILE", presetFile, "the preset file")->type_name("")->required();
    showCommand->add_option("--plugin", choice.plugin, "module whose parameter names to show (default Kelvorn.so)")->type_name("PATH|NAME|ID");
    showCommand->add_flag("--json", json, "print JSON");
}

// True when "preset" appeared on the command line.
bool PresetCommand::chosen() const { return command->parsed(); }

int PresetCommand::run() {
    // require_subcommand(1) guarantees a subcommand, so anything but show is save or save-bank.
    if (showCommand->parsed()) show();
    else save();
    return 0;
}

// save or save-bank.
void PresetCommand::save() {
    const bool bank = saveBankCommand->parsed();
    // Read from the subcommand actually parsed, because sampleRate checks that App's count of
    // --rate.
    const double rate = choice.sampleRate(bank ? *saveBankCommand : *saveCommand);
    // Only the opposite extension is refused; any other name, such as "x.bin", is written.
    if (!bank && lowerExtension(presetFile) == "fxb")
        throw UsageError("preset save writes one program (.fxp); for a bank: kelvorn preset save-bank FILE.fxb");
    if (bank && lowerExtension(presetFile) == "fxp")
        throw UsageError("preset save-bank writes a bank (.fxb); for one program: kelvorn preset save FILE.fxp");
    // Loaded only after the name checks, so a mismatched extension fails without loading a module.
    ConfiguredPlugin configured(choice, rate);
    HostedPlugin& plugin = configured.plugin;
    if (!bank) {
        savePresetProgram(plugin, presetFile, overwrite);
        savedMessages(presetFile) << "wrote " << shownName(presetFile) << " (program " << plugin.currentProgram()
                                  << " \"" << plugin.programName(plugin.currentProgram()) << "\", "
                                  << plugin.numParams() << " parameters)\n";
    } else {
        savePresetBank(plugin, presetFile, overwrite);
        savedMessages(presetFile) << "wrote " << shownName(presetFile) << " (bank of " << plugin.numPrograms()
                                  << " programs, current " << plugin.currentProgram() << ")\n";
    }
}

void PresetCommand::show() {
    const PresetFile preset = readPresetFile(presetFile);
    for (const auto& w : preset.warnings) warn(w);
    std::unique_ptr<LoadedModule> module;
    std::unique_ptr<HostedPlugin> plugin;
    // If the default module fails to load, the plug-in stays null and the file is shown without
    // parameter names; a failure of a module named with --plugin still propagates.
    try {
        module = std::make_unique<LoadedModule>(modulePathFor(choice.plugin));
        plugin = std::make_unique<HostedPlugin>(*module);
    } catch (const HostError&) {
        if (!choice.plugin.empty()) throw;  // the default module only lends its names
    }
    // The JSON text gets a newline added; the plain description is printed as returned.
    std::cout << (json ? describePresetFileJson(preset, plugin.get()) + "\n" : describePresetFile(preset, plugin.get()));
}
