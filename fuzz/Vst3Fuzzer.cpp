// SPDX-License-Identifier: ISC
// libFuzzer entry for the VST3 plug-in: every input is one VST3 session (see
// Vst3Session.h) against the plug-in's GetPluginFactory, compiled into the
// fuzzer (the fuzz build makes no Kelvorn.vst3). A broken check aborts with
// its description, leaving the input as the finding.
//
// At exit the process writes one line of counts in the form the VST fuzzer
// writes (scripts/fuzz-summary.py adds them up): every plug-in call but
// process counts as a dispatcher call, every parameter-change point as a
// parameter set. Appended to the file KELVORN_VST3_FUZZ_STATS names, else to
// stderr.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Vst3Session.h"

extern "C" void* GetPluginFactory();
extern "C" bool ModuleEntry(void*);

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void writeCounts() {
    const kelvorn::fuzz::Vst3SessionCounters& c = kelvorn::fuzz::vst3SessionCounters();
    const char* path = std::getenv("KELVORN_VST3_FUZZ_STATS");
    std::FILE* out = path ? std::fopen(path, "a") : stderr;
    if (!out) return;
    std::fprintf(out,
                 "kelvorn-fuzz-counts sessions=%llu dispatcher=%llu parameters=%llu processing=%llu frames=%llu "
                 "pitch-frames=%llu median-block=%u cpu-seconds=%.3f\n",
                 static_cast<unsigned long long>(c.sessions), static_cast<unsigned long long>(c.pluginCalls),
                 static_cast<unsigned long long>(c.points), static_cast<unsigned long long>(c.processCalls),
                 static_cast<unsigned long long>(c.frames), static_cast<unsigned long long>(c.pitchFrames),
                 kelvorn::fuzz::vst3MedianBlock(), cpuSeconds());
    if (out != stderr) std::fclose(out);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!ModuleEntry(nullptr) || !GetPluginFactory()) {
        std::fprintf(stderr, "the module's entry or its factory failed\n");
        std::abort();
    }
    std::atexit(writeCounts);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto** factory = static_cast<v3_plugin_factory**>(GetPluginFactory());
    const std::string broken = kelvorn::fuzz::runVst3Session(factory, data, size);
    if (!broken.empty()) {
        std::fprintf(stderr, "broken invariant: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
