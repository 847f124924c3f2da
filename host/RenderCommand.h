// SPDX-License-Identifier: ISC
// `kelvorn render`: the input (or the built-in demo signal) through the
// plug-in into the output, or several inputs into a folder, several at once
// with -j. Main thread only; the jobs' threads are RenderBatch's.
#pragma once

#include <string>
#include <vector>

#include "RenderBatch.h"
#include "RenderJob.h"

namespace CLI {
class App;
}

class RenderCommand {
public:
    // Adds the command and its options to `app`, which must outlive this.
    explicit RenderCommand(CLI::App& app);
    RenderCommand(const RenderCommand&) = delete;
    RenderCommand& operator=(const RenderCommand&) = delete;

    bool chosen() const;
    // Names given after "--", which are names whatever they look like.
    void addNames(const std::vector<std::string>& names);
    // Returns the exit status: kExitFailure when a job in a folder failed.
    // Throws HostError or UsageError.
    int run();

private:
    void addOutputOptions();
    void addLevelOptions();
    void addRawOptions();
    // The option texts checked and turned into `render`'s values.
    void readOptions();
    std::vector<RenderTask> tasks() const;

    CLI::App* command;
    RenderOptions render;
    std::string pluginName;
    std::vector<std::string> files;
    std::string blockText, tailText, outputFolder, jobsText;
    int jobs = 1;
    std::string gainText, normText;
    std::string rawType, rawRate, rawChannels, rawEncoding, rawBits;
    bool overwrite = false, json = false, quiet = false;
    bool noDither = false, null = false, verbose = false;
};
