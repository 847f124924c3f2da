// SPDX-License-Identifier: ISC
#include "CpuFeatures.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {
// The environment variable that can lower the level, for diagnosis.
constexpr const char* kSimdVariable = "KELVORN_SIMD";
}

bool simdLevelSupported(SimdLevel level) {
#if defined(__x86_64__) || defined(__i386__)
    // The GCC and Clang builtins need this initialisation before any __builtin_cpu_supports query
    // that might run ahead of static constructors.
    __builtin_cpu_init();
    switch (level) {
    case SimdLevel::Sse2: return __builtin_cpu_supports("sse2");
    case SimdLevel::Avx2: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case SimdLevel::Avx512:
        // The AVX-512 level also checks AVX2 and FMA, so any processor that passes it also passes
        // the AVX2 check.
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
               __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx2") &&
               __builtin_cpu_supports("fma");
    }
    // Reached only for a value outside the three enumerators.
    return false;
#else
    return level == SimdLevel::Sse2;
#endif
}

SimdLevel bestSimdLevel() {
    // Levels are tried from the highest down; SSE2 is returned without checking.
    if (simdLevelSupported(SimdLevel::Avx512)) return SimdLevel::Avx512;
    if (simdLevelSupported(SimdLevel::Avx2)) return SimdLevel::Avx2;
    return SimdLevel::Sse2;
}

SimdLevel lowerSimdLevel(SimdLevel best, const char* request) {
    // getenv gives null when the variable is unset.
    if (request == nullptr) return best;
    for (SimdLevel asked : {SimdLevel::Sse2, SimdLevel::Avx2, SimdLevel::Avx512})
        if (std::strcmp(request, simdVariableValue(asked)) == 0)
            return static_cast<int>(asked) < static_cast<int>(best) ? asked : best;
    return best;
}

const char* simdVariableValue(SimdLevel level) {
    switch (level) {
    case SimdLevel::Sse2: return "sse2";
    case SimdLevel::Avx2: return "avx2";
    case SimdLevel::Avx512: return "avx512";
    }
    return "";
}

SimdLevel chosenSimdLevel() { return lowerSimdLevel(bestSimdLevel(), std::getenv(kSimdVariable)); }

const char* simdLevelName(SimdLevel level) {
    switch (level) {
    case SimdLevel::Sse2: return "SSE2";
    case SimdLevel::Avx2: return "AVX2";
    case SimdLevel::Avx512: return "AVX-512";
    }
    return "?";
}
