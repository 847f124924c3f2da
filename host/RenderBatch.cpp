// SPDX-License-Identifier: ISC
#include "RenderBatch.h"

#include <cmath>
#include <iostream>
#include <memory>

#include "CrashGuard.h"
#include "HostError.h"
#include "HostedPlugin.h"
#include "Json.h"

namespace {

std::string withWarnings(std::string json, const std::vector<std::string>& warnings) {
    json.pop_back();  // the closing brace
    json += ", \"warnings\": [";
    for (std::size_t i = 0; i < warnings.size(); ++i) json += std::string(i ? ", " : "") + jsonString(warnings[i]);
    return json + "]}";
}

std::string failureJson(const RenderTask& task, const std::string& error) {
    return "{\"output\": " + jsonString(task.output) + ", \"input\": " + jsonString(task.input.value_or("")) +
           ", \"error\": " + jsonString(error) + "}";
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
    std::string entries;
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
            if (batch.json) entries += (entries.empty() ? "[" : ", ") + failureJson(task, e.what());
            allDone = false;
            continue;
        }
        for (const auto& w : result.warnings) std::cerr << "kelvorn: warning: " << w << "\n";
        std::ostream& messages = result.toStdout ? std::cerr : std::cout;
        if (batch.json) {
            const std::string j = withWarnings(result.json(), result.warnings);
            if (batch.folder) entries += (entries.empty() ? "[" : ", ") + j;
            else messages << j << "\n";
        } else if (!batch.quiet) {
            messages << result.summary << "\n";
        }
        messages.flush();
    }
    if (batch.json && batch.folder) std::cout << (entries.empty() ? "[" : entries) << "]\n";
    return allDone;
}
