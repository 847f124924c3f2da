// SPDX-License-Identifier: ISC
// `kelvorn render`'s jobs, each with a fresh instance of the plug-in: a
// summary (or a JSON object) per job, warnings on stderr. With several
// inputs into a folder, up to `jobs` of them render at once, one per thread,
// each into its own file, so the bytes are those of a run one at a time; what
// each says is printed in input order, as it would be one at a time. A job
// that fails is reported in one line (and in --json as an entry with its
// error) and the others still run; a malformed command line or an
// interruption stops them all (jobs already running end at their next
// block). With --norm, each job is rendered twice: once to find its peak,
// once scaled to the level asked for. renderBatch runs on the main thread;
// it starts and joins the job threads itself.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "RenderJob.h"

class LoadedModule;

struct RenderTask {
    std::optional<std::string> input;  // none: the demo signal
    std::string output;
    std::string folder;  // the folder it goes into with -o, made when it is written
};

struct BatchOptions {
    bool folder = false;  // several inputs into a folder: go on past failures, JSON as one array
    bool json = false;
    bool quiet = false;
    int jobs = 1;  // how many inputs render at once
};

// Returns whether every job succeeded. Throws UsageError, and HostError when
// a single job fails or the render was interrupted.
bool renderBatch(LoadedModule& module, const std::vector<RenderTask>& tasks, const RenderOptions& common,
                 const BatchOptions& batch);
