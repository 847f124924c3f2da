// SPDX-License-Identifier: ISC
// `kelvorn list`: the VST 2.4 modules installed (or in the folders named),
// each probed in a child process, as text or JSON. Main thread only (kelvorn
// is single-threaded apart from its crash guard).
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

class ListCommand {
public:
    // Adds the command and its options to `app`, which must outlive this.
    explicit ListCommand(CLI::App& app);
    ListCommand(const ListCommand&) = delete;
    ListCommand& operator=(const ListCommand&) = delete;

    bool chosen() const;
    // Returns the exit status; throws HostError.
    int run();

private:
    CLI::App* command;
    std::vector<std::string> folders;
    bool json = false;
};
