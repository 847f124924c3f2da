// SPDX-License-Identifier: ISC
// `kelvorn info`: the plug-in's identity, programs and parameters, as text or
// JSON. Main thread only (kelvorn is single-threaded apart from its crash
// guard).
#pragma once

#include "PluginChoice.h"

namespace CLI {
class App;
}

class InfoCommand {
public:
    // Adds the command and its options to `app`, which must outlive this.
    explicit InfoCommand(CLI::App& app);
    InfoCommand(const InfoCommand&) = delete;
    InfoCommand& operator=(const InfoCommand&) = delete;

    bool chosen() const;
    // Returns the exit status; throws HostError or UsageError.
    int run();

private:
    CLI::App* command;
    PluginChoice choice;
    bool json = false;
};
