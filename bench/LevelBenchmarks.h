// SPDX-License-Identifier: ISC
// LevelBenchmarks: what the benchmarks of the kernel levels share: the
// levels, one benchmark per level (skipped with an error where this
// processor lacks the instructions), and a "min" statistic beside the mean,
// median, spread and variation that repetitions report. On a shared, noisy
// machine the smallest repetition is the least disturbed one.
#pragma once

#include "CpuFeatures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

inline constexpr SimdLevel kSimdLevels[] = {SimdLevel::Sse2, SimdLevel::Avx2, SimdLevel::Avx512};

// The smallest of the repetitions' values.
inline double minimum(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

// Adds the min statistic (aggregate "min") to a benchmark; it applies to
// the times and to every counter.
inline benchmark::internal::Benchmark* withMinimum(benchmark::internal::Benchmark* benchmark) {
    return benchmark->ComputeStatistics("min", minimum);
}

// Registers prefix + level name + suffix for every level, in the given time
// unit and with the min statistic; each calls run(state, level) when this
// processor has the level.
template <typename Run>
void registerPerLevel(const std::string& prefix, const std::string& suffix, benchmark::TimeUnit unit, Run run) {
    for (SimdLevel level : kSimdLevels) {
        const std::string name = prefix + simdLevelName(level) + suffix;
        withMinimum(benchmark::RegisterBenchmark(name.c_str(), [level, run](benchmark::State& state) {
            if (!simdLevelSupported(level)) {
                state.SkipWithError("this processor lacks the instructions");
                return;
            }
            run(state, level);
        }))->Unit(unit);
    }
}
