// SPDX-License-Identifier: ISC
// Pitch-stage frame kernels for processors with AVX2 and FMA: four doubles per register.
#include "PitchKernels.h"

#include "SpectralBins.h"

// generic vectors wider than the baseline registers live only inside this file
#pragma GCC diagnostic ignored "-Wpsabi"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

// Every kernel defined in this region takes its target; the headers above,
// the standard ones and the per-bin fallback's, keep the baseline's
// (docs/PITCH-KERNELS.md, "Targets and linkage").
// (clang has no push_options: the same target attribute is applied to every
// function up to the matching pop)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

#include "KernelTable.h"

namespace {

struct Avx2 : KernelVectors<4> {
    static constexpr int kInterleavedBlocks = 2;
    static vd mulAdd(vd a, vd b, vd c) { return (vd)_mm256_fmadd_pd((__m256d)a, (__m256d)b, (__m256d)c); }
    static vd mulSub(vd a, vd b, vd c) { return (vd)_mm256_fmsub_pd((__m256d)a, (__m256d)b, (__m256d)c); }
    static vd vsqrt(vd x) { return (vd)_mm256_sqrt_pd((__m256d)x); }
    static vd widen(vf v) { return (vd)_mm256_cvtps_pd((__m128)v); }
    static vf narrow(vd v) { return (vf)_mm256_cvtpd_ps((__m256d)v); }
    static vd atanEighths(vi index) {
        // (the masked form: the plain one trips GCC's uninitialised-value warning)
        const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
        return (vd)_mm256_mask_i32gather_pd(_mm256_setzero_pd(), kAtanEighths, (__m128i)index, all, 8);
    }
};

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

PitchKernels pitchKernelsAvx2() { return kKernelTable<Avx2>; }

#else

PitchKernels pitchKernelsAvx2() { return pitchKernelsSse2(); }

#endif
