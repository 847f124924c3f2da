// SPDX-License-Identifier: ISC
// libFuzzer entry: every input is one host session against an instance of
// the plug-in module, loaded once the way a host loads it (with its twin and
// its neighbour, see HostSession.h).
//
// Constructing an instance (several MB, zeroed) costs more than most
// sessions, so the instances are kept from one input to the next, one
// instance, twin and neighbour per kernel level, and brought back to their initial
// state before each session by the fuzz build's KelvornFuzzRestore. A
// session that closes them gets new ones next time. KELVORN_FUZZ_FRESH_TWIN=1
// makes the twin afresh for every input instead, so that anything the
// restore missed shows up as a difference between the two.
//
// At exit the process writes one line of counts (see SessionCounters) and
// the CPU seconds it used: appended to the file KELVORN_FUZZ_STATS names,
// else to stderr. The fuzz scripts add the lines of all processes up.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "HostSession.h"
#include "PluginHost.h"

namespace {
std::unique_ptr<PluginModule> module;
using RestoreProc = void (*)(AEffect*);
RestoreProc restore = nullptr;
bool freshTwin = false;

struct KeptInstances {
    AEffect* effect = nullptr;
    AEffect* twin = nullptr;
    AEffect* neighbour = nullptr;
};
KeptInstances kept[kelvorn::fuzz::kKernelLevels];

void closeInstance(AEffect*& effect) {
    if (effect) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    effect = nullptr;
}

// The instances for a session at `level`, in their initial state.
bool prepare(int level, KeptInstances& k) {
    const VstPluginMainProc entry = module->entry();
    if (k.effect && k.twin && k.neighbour && restore) {
        restore(k.effect);
        restore(k.neighbour);
        if (freshTwin) {
            closeInstance(k.twin);
            k.twin = kelvorn::fuzz::createInstance(entry, level);
        } else {
            restore(k.twin);
        }
    } else {
        closeInstance(k.effect);
        closeInstance(k.twin);
        closeInstance(k.neighbour);
        k.effect = kelvorn::fuzz::createInstance(entry, level);
        k.twin = kelvorn::fuzz::createInstance(entry, level);
        k.neighbour = kelvorn::fuzz::createInstance(entry, level);
    }
    return k.effect && k.twin && k.neighbour;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void writeCounts() {
    const kelvorn::fuzz::SessionCounters& c = kelvorn::fuzz::sessionCounters();
    const char* path = std::getenv("KELVORN_FUZZ_STATS");
    std::FILE* out = path ? std::fopen(path, "a") : stderr;
    if (!out) return;
    std::fprintf(out,
                 "kelvorn-fuzz-counts sessions=%llu dispatcher=%llu parameters=%llu processing=%llu frames=%llu "
                 "pitch-frames=%llu median-block=%llu cpu-seconds=%.3f\n",
                 static_cast<unsigned long long>(c.sessions), static_cast<unsigned long long>(c.dispatcherCalls),
                 static_cast<unsigned long long>(c.parameterSets), static_cast<unsigned long long>(c.processingCalls),
                 static_cast<unsigned long long>(c.frames), static_cast<unsigned long long>(c.pitchFrames),
                 static_cast<unsigned long long>(kelvorn::fuzz::medianBlockLength()), cpuSeconds());
    if (out != stderr) std::fclose(out);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    module = std::make_unique<PluginModule>(kelvornModulePath());
    restore = reinterpret_cast<RestoreProc>(module->symbol("KelvornFuzzRestore"));
    freshTwin = std::getenv("KELVORN_FUZZ_FRESH_TWIN") != nullptr;
    std::atexit(writeCounts);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int level = kelvorn::fuzz::sessionKernelLevel(data, size);
    KeptInstances& k = kept[level];
    if (!prepare(level, k)) {
        std::fprintf(stderr, "broken invariant: the entry point returned no record\n");
        std::abort();
    }
    const kelvorn::fuzz::SessionOutcome outcome = kelvorn::fuzz::playHostSession(k.effect, k.twin, k.neighbour, data, size);
    if (outcome.closed) k = {};
    const std::string& broken = outcome.broken;
    if (!broken.empty()) {
        std::fprintf(stderr, "broken invariant: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
