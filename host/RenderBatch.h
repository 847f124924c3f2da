// SPDX-License-Identifier: ISC
// `kelvorn render`'s jobs run in turn, each with a fresh instance of the
// plug-in: a summary (or a JSON object) per job, warnings on stderr. With
// several inputs into a folder, a job that fails is reported in one line
// (and in --json as an entry with its error) and the others still run; a
// malformed command line or an interruption stops them all. With --norm,
// each job is rendered twice: once to find its peak, once scaled to the
// level asked for. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "RenderJob.h"

class LoadedModule;

struct RenderTask {
    std::optional<std::string> input;  // none: the demo signal
    std::string output;
};

struct BatchOptions {
    bool folder = false;  // several inputs into a folder: go on past failures, JSON as one array
    bool json = false;
    bool quiet = false;
};

// Returns whether every job succeeded. Throws UsageError, and HostError when
// a single job fails or the render was interrupted.
bool renderBatch(LoadedModule& module, const std::vector<RenderTask>& tasks, const RenderOptions& common,
                 const BatchOptions& batch);
