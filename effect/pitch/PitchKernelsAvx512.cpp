// SPDX-License-Identifier: ISC
// Pitch-stage frame kernels for processors with AVX-512: eight doubles per register.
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
#pragma clang attribute push(__attribute__((target("avx512f,avx512vl,avx512dq,avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl,avx512dq,avx2,fma")
#endif

#include "KernelTable.h"

namespace {

struct Avx512 : KernelVectors<8> {
    static constexpr int kInterleavedBlocks = 2;
    static vd mulAdd(vd a, vd b, vd c) { return (vd)_mm512_fmadd_pd((__m512d)a, (__m512d)b, (__m512d)c); }
    static vd mulSub(vd a, vd b, vd c) { return (vd)_mm512_fmsub_pd((__m512d)a, (__m512d)b, (__m512d)c); }
    static vd vsqrt(vd x) { return (vd)_mm512_maskz_sqrt_pd(0xff, (__m512d)x); }
    static vd widen(vf v) { return (vd)_mm512_maskz_cvtps_pd(0xff, (__m256)v); }
    static vf narrow(vd v) { return (vf)_mm512_maskz_cvtpd_ps(0xff, (__m512d)v); }
    static vd atanEighths(vi index) {
        // entries 0..7 in one register, 8 in the other: one two-register permute
        const __m512d low = _mm512_loadu_pd(kAtanEighths);
        const __m512d high = _mm512_set1_pd(kAtanEighths[8]);
        return (vd)_mm512_permutex2var_pd(low, _mm512_maskz_cvtepi32_epi64(0xff, (__m256i)index), high);
    }
};

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

PitchKernels pitchKernelsAvx512() { return kKernelTable<Avx512>; }

#else

PitchKernels pitchKernelsAvx512() { return pitchKernelsSse2(); }

#endif
