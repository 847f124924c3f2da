// SPDX-License-Identifier: ISC
#include "InfoCommand.h"

#include <CLI/CLI.hpp>

#include <iostream>

#include "InfoPrinter.h"

InfoCommand::InfoCommand(CLI::App& app)
    : command(app.add_subcommand("info", "show the plug-in's identity, programs and parameters")) {
    // Two help strings are passed, for the program option and the rate option that the choice
    // adds.
    choice.addOptions(command, "show the parameters of this program (number or name)",
                      "sample rate in Hz at which the plug-in shows its delays (default 44100)");
    command->add_flag("--json", json, "print JSON");
}

bool InfoCommand::chosen() const { return command->parsed(); }

int InfoCommand::run() {
    // The same rate goes to the configured plug-in and to the printer, so the delays the plug-in
    // displays and the Sample rate line agree.
    const double rate = choice.sampleRate(*command);
    ConfiguredPlugin configured(choice, rate);
    if (json) printInfoJson(configured.plugin, configured.modulePath, rate, std::cout);
    else printInfo(configured.plugin, configured.modulePath, rate, std::cout);
    return 0;
}
