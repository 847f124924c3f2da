// SPDX-License-Identifier: ISC
// CpuFeatures: which vector instruction sets the running processor offers.
// The pitch stage picks its kernels from this once, at construction; every
// level gives bit-identical results, only the speed differs.
//
// Any thread.
#pragma once

enum class SimdLevel { Sse2, Avx2, Avx512 };

// True when this processor (and operating system) can run code of that
// level. The AVX2 and AVX-512 kernels use fused multiply-adds: a processor
// with AVX2 but without FMA runs the SSE2 level.
bool simdLevelSupported(SimdLevel level);

// The fastest level this processor can run.
SimdLevel bestSimdLevel();

// The level a pitch stage uses when none is asked for: the fastest this
// processor runs, lowered by the diagnostic environment variable
// KELVORN_SIMD (sse2, avx2 or avx512) when that names a lower one. Reads the
// environment: call it at construction, never while processing.
SimdLevel chosenSimdLevel();

// best lowered to the level request names (sse2, avx2, avx512), never
// raised; best unchanged when request is null or names no level.
SimdLevel lowerSimdLevel(SimdLevel best, const char* request);

// The word KELVORN_SIMD takes for a level ("sse2", "avx2", "avx512").
const char* simdVariableValue(SimdLevel level);

const char* simdLevelName(SimdLevel level);
