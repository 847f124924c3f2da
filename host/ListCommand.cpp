// SPDX-License-Identifier: ISC
#include "ListCommand.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>

#include "HostError.h"
#include "ModuleList.h"

ListCommand::ListCommand(CLI::App& app)
    : command(app.add_subcommand(
          "list", "list the VST 2.4 modules in $VST_PATH, ~/.vst, /usr/local/lib/vst, /usr/lib/vst, /usr/lib/lxvst")) {
    command->add_option("FOLDERS", folders, "search only these folders (and their subfolders)")->type_name("");
    command->add_flag("--json", json, "print JSON");
}

bool ListCommand::chosen() const { return command->parsed(); }

int ListCommand::run() {
    // Folders the user names are checked before any search, so a typo fails with an error instead
    // of printing an empty list. The message tells a missing path from a path that is not a
    // folder.
    for (const auto& folder : folders) {
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec))
            throw HostError("cannot list folder '" + folder + "': " +
                            (std::filesystem::exists(folder, ec) ? "it is not a folder" : "No such file or directory"));
    }
    std::vector<ModuleEntry> entries;
    // With no folders given, the standard search folders are used. Each module found is probed in
    // its own child process, one after another.
    for (const auto& path : findModules(folders.empty() ? vstSearchFolders() : folders))
        entries.push_back(probeModule(path));
    std::cout << (json ? describeModulesJson(entries) : describeModules(entries));
    return 0;
}
