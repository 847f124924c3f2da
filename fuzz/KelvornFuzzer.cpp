// libFuzzer entry: every input is one host session against a fresh instance
// of the plug-in module, loaded once the way a host loads it.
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
                 "median-block=%llu cpu-seconds=%.3f\n",
                 static_cast<unsigned long long>(c.sessions), static_cast<unsigned long long>(c.dispatcherCalls),
                 static_cast<unsigned long long>(c.parameterSets), static_cast<unsigned long long>(c.processingCalls),
                 static_cast<unsigned long long>(c.frames),
                 static_cast<unsigned long long>(kelvorn::fuzz::medianBlockLength()), cpuSeconds());
    if (out != stderr) std::fclose(out);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    module = std::make_unique<PluginModule>(kelvornModulePath());
    std::atexit(writeCounts);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string broken = kelvorn::fuzz::runHostSession(module->entry(), data, size);
    if (!broken.empty()) {
        std::fprintf(stderr, "broken invariant: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
