// SPDX-License-Identifier: ISC
#include "RenderBatch.h"

#include <cmath>
#include <iostream>
#include <memory>

#include "CrashGuard.h"
#include "HostError.h"
#include "HostedPlugin.h"
#include "JsonOutput.h"

namespace {

Json failureJson(const RenderTask& task, const std::string& error) {
    return {{"output", task.output}, {"input", task.input.value_or("")}, {"error", error}};
}

// The peak of a first render that writes nothing, for --norm (a fresh
// instance of the plug-in each time, so both renders give the same samples).
float measurePeak(LoadedModule& module, const RenderOptions& options) {
    if (options.input && *options.input == "-")
        throw UsageError("--norm reads the input twice: give a file, not standard input");
    RenderOptions measure = options;
    measure.null = true;
    measure.quiet = true;
    measure.verbose = false;
    measure.normDb.reset();
    measure.format = "wavfloat";
    auto plugin = std::make_unique<HostedPlugin>(module);
    return renderFile(*plugin, measure).peak;
}

}  // namespace

bool renderBatch(LoadedModule& module, const std::vector<RenderTask>& tasks, const RenderOptions& common,
                 const BatchOptions& batch) {
    bool allDone = true;
    Json entries = Json::array();  // with several inputs into a folder
    for (const auto& task : tasks) {
        RenderOptions options = common;
        options.input = task.input;
        options.output = task.output;
        RenderResult result;
        try {
            if (options.normDb) options.measuredPeak = measurePeak(module, options);
            auto plugin = std::make_unique<HostedPlugin>(module);
            result = renderFile(*plugin, options);
        } catch (const UsageError&) {
            throw;
        } catch (const HostError& e) {
            if (!batch.folder || CrashGuard::interrupted()) throw;
            std::cerr << "kelvorn: error: " << e.what() << "\n";
            if (batch.json) entries.push_back(failureJson(task, e.what()));
            allDone = false;
            continue;
        }
        for (const auto& w : result.warnings) std::cerr << "kelvorn: warning: " << w << "\n";
        std::ostream& messages = result.toStdout ? std::cerr : std::cout;
        if (batch.json) {
            Json j = result.json();
            j["warnings"] = result.warnings;
            if (batch.folder) entries.push_back(std::move(j));
            else messages << jsonText(j) << "\n";
        } else if (!batch.quiet) {
            messages << result.summary << "\n";
        }
        messages.flush();
    }
    if (batch.json && batch.folder) std::cout << jsonText(entries) << "\n";
    return allDone;
}
