// SPDX-License-Identifier: ISC
#include "RenderBatch.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "CrashGuard.h"
#include "HostError.h"
#include "HostedPlugin.h"
#include "JsonOutput.h"

namespace {

// What one job came to: its result, the error that failed it, or what ends
// the whole batch (a malformed command line, an interruption, a single job's
// failure).
struct Outcome {
    std::optional<RenderResult> result;
    std::string error;
    std::exception_ptr stop;
    std::string said;  // -v's lines, when kept for printing in order
};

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

// One job, on whichever thread runs it; throws nothing.
Outcome runTask(LoadedModule& module, const RenderTask& task, const RenderOptions& common, bool folder,
                bool keepSaid) {
    Outcome outcome;
    RenderOptions options = common;
    options.input = task.input;
    options.output = task.output;
    options.folder = task.folder;
    std::ostringstream said;
    if (keepSaid) options.said = &said;
    try {
        if (options.normDb) options.measuredPeak = measurePeak(module, options);
        auto plugin = std::make_unique<HostedPlugin>(module);
        outcome.result = renderFile(*plugin, options);
    } catch (const UsageError&) {
        outcome.stop = std::current_exception();
    } catch (const HostError& e) {
        if (!folder || CrashGuard::interrupted()) outcome.stop = std::current_exception();
        else outcome.error = e.what();
    } catch (...) {
        outcome.stop = std::current_exception();
    }
    outcome.said = said.str();
    return outcome;
}

// Prints what one job said, in its turn; rethrows what ends the batch.
class Reporter {
public:
    explicit Reporter(const BatchOptions& batch) : batch(batch) {}

    void report(const RenderTask& task, const Outcome& outcome) {
        std::cerr << outcome.said;
        if (outcome.stop) std::rethrow_exception(outcome.stop);
        if (!outcome.result) {
            std::cerr << "kelvorn: error: " << outcome.error << "\n";
            if (batch.json) entries.push_back(failureJson(task, outcome.error));
            allDone = false;
            return;
        }
        const RenderResult& result = *outcome.result;
        ++written;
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

    // How many jobs put their output in place so far.
    std::size_t outputs() const { return written; }

    // The JSON array of a folder's jobs; whether every job succeeded.
    bool finish() {
        if (batch.json && batch.folder) std::cout << jsonText(entries) << "\n";
        return allDone;
    }

private:
    const BatchOptions& batch;
    Json entries = Json::array();
    bool allDone = true;
    std::size_t written = 0;
};

// Several jobs at once: threads take the tasks in order; the main thread
// reports each outcome as soon as it and all before it are done.
class ParallelRun {
public:
    ParallelRun(LoadedModule& module, const std::vector<RenderTask>& tasks, const RenderOptions& common,
                const BatchOptions& batch)
        : module(module), tasks(tasks), common(common), batch(batch), outcomes(tasks.size()),
          done(tasks.size(), false) {
        this->common.quiet = true;  // no progress bar: several would fight over one line
    }

    void run(Reporter& reporter) {
        const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(batch.jobs), tasks.size());
        running = workers;
        for (std::size_t t = 0; t < workers; ++t) threads.emplace_back([this] { work(); });
        std::size_t i = 0;
        std::exception_ptr failure;
        try {
            for (; i < tasks.size() && waitFor(i); ++i) reporter.report(tasks[i], outcomes[i]);
        } catch (...) {
            failure = std::current_exception();
        }
        stop();
        waitForAll();
        threads.clear();  // joins
        if (failure) std::rethrow_exception(failure);
        if (i == tasks.size()) return;
        for (const auto& o : outcomes)
            if (o.stop) std::rethrow_exception(o.stop);
        throw HostError("interrupted; " + CrashGuard::afterStop());
    }

private:
    void work() {
        for (;;) {
            if (stopping || CrashGuard::interrupted()) break;
            const std::size_t i = next++;
            if (i >= tasks.size()) break;
            Outcome outcome = runTask(module, tasks[i], common, batch.folder, true);
            const std::lock_guard lock(mutex);
            if (outcome.stop) stopping = true;
            outcomes[i] = std::move(outcome);
            done[i] = true;
            changed.notify_all();
        }
        const std::lock_guard lock(mutex);
        --running;
        changed.notify_all();
    }

    void stop() {
        const std::lock_guard lock(mutex);
        stopping = true;
    }

    // Waits until task i is done; false when the batch stops without it.
    // Once stopping, the tasks already taken are let finish and reported.
    bool waitFor(std::size_t i) {
        std::unique_lock lock(mutex);
        while (!changed.wait_for(lock, kStopCheck, [&] { return done[i] || stopping || running == 0; })) wakeIfStopped();
        while (!done[i] && !changed.wait_for(lock, kStopCheck, [&] { return running == 0; })) wakeIfStopped();
        return done[i];
    }

    void waitForAll() {
        std::unique_lock lock(mutex);
        while (!changed.wait_for(lock, kStopCheck, [&] { return running == 0; })) wakeIfStopped();
    }

    // A stop signal reaches one thread, and a job blocked in a system call
    // (a FIFO nobody writes) would not see it: each is woken, until all end.
    void wakeIfStopped() {
        if (!stopping && !CrashGuard::interrupted()) return;
        for (auto& t : threads) CrashGuard::wake(t.native_handle());
    }

    static constexpr std::chrono::milliseconds kStopCheck{100};

    LoadedModule& module;
    const std::vector<RenderTask>& tasks;
    RenderOptions common;
    const BatchOptions& batch;
    std::vector<Outcome> outcomes;
    std::vector<bool> done;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopping{false};
    std::size_t running = 0;  // threads still working, under `mutex`
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::jthread> threads;  // last: joined before the rest goes
};

}  // namespace

bool renderBatch(LoadedModule& module, const std::vector<RenderTask>& tasks, const RenderOptions& common,
                 const BatchOptions& batch) {
    Reporter reporter(batch);
    try {
        if (batch.jobs > 1 && tasks.size() > 1) {
            ParallelRun(module, tasks, common, batch).run(reporter);
        } else {
            for (const auto& task : tasks) reporter.report(task, runTask(module, task, common, batch.folder, false));
        }
    } catch (const UsageError&) {
        throw;
    } catch (const HostError& e) {
        // A folder's stop: what the interrupted job left, and what the others did.
        if (!batch.folder || !CrashGuard::interrupted()) throw;
        throw HostError("interrupted; " + std::to_string(reporter.outputs()) + " of " + std::to_string(tasks.size()) +
                        " outputs were written, the others not");
    }
    return reporter.finish();
}
