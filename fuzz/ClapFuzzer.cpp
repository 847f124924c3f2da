// SPDX-License-Identifier: ISC
// libFuzzer entry for the CLAP plug-in: every input is one CLAP session (see
// ClapSession.h) against the plug-in's clap_entry, compiled into the fuzzer
// (the fuzz build makes no Kelvorn.clap). A broken check aborts with its
// description, leaving the input as the finding.
//
// At exit the process writes one line of counts in the form the VST fuzzer
// writes (scripts/fuzz-summary.py adds them up): every plug-in call but
// process counts as a dispatcher call, every parameter event as a parameter
// set. Appended to the file KELVORN_CLAP_FUZZ_STATS names, else to stderr.
#include <clap/entry.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ClapSession.h"

extern "C" const clap_plugin_entry_t clap_entry;

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void writeCounts() {
    const kelvorn::fuzz::ClapSessionCounters& c = kelvorn::fuzz::clapSessionCounters();
    const char* path = std::getenv("KELVORN_CLAP_FUZZ_STATS");
    std::FILE* out = path ? std::fopen(path, "a") : stderr;
    if (!out) return;
    std::fprintf(out,
                 "kelvorn-fuzz-counts sessions=%llu dispatcher=%llu parameters=%llu processing=%llu frames=%llu "
                 "pitch-frames=%llu median-block=%u cpu-seconds=%.3f\n",
                 static_cast<unsigned long long>(c.sessions), static_cast<unsigned long long>(c.pluginCalls),
                 static_cast<unsigned long long>(c.events), static_cast<unsigned long long>(c.processCalls),
                 static_cast<unsigned long long>(c.frames), static_cast<unsigned long long>(c.pitchFrames),
                 kelvorn::fuzz::clapMedianBlock(), cpuSeconds());
    if (out != stderr) std::fclose(out);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!clap_entry.init("")) {
        std::fprintf(stderr, "clap_entry.init failed\n");
        std::abort();
    }
    std::atexit(writeCounts);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string broken = kelvorn::fuzz::runClapSession(&clap_entry, data, size);
    if (!broken.empty()) {
        std::fprintf(stderr, "broken invariant: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
