// SPDX-License-Identifier: ISC
// Pitch-stage frame kernels for the baseline of every x86-64 processor (and
// of the 32-bit build). The transform works on four doubles as two SSE2
// registers; the per-bin kernels, full of comparisons and selects, work at
// the registers' own two doubles (GCC turns comparisons and selects on wider
// generic vectors into branches lane by lane).
#include "PitchKernels.h"

#include "SpectralBins.h"

// generic vectors wider than the baseline registers live only inside this file
#pragma GCC diagnostic ignored "-Wpsabi"

#include <cstdint>
#include <cstring>

#include <emmintrin.h>

// (after the other headers, as in the other levels' files: docs/PITCH-KERNELS.md,
// "Targets and linkage")
#include "KernelTable.h"

namespace {

// Four doubles as two registers, no fused multiply-add.
struct Sse2Wide : KernelVectors<4> {
    // sixteen registers of two doubles: one block of butterflies fills them
    static constexpr int kInterleavedBlocks = 1;
    static vd mulAdd(vd a, vd b, vd c) { return a * b + c; }
    static vd mulSub(vd a, vd b, vd c) { return a * b - c; }
    static vd widen(vf v) { return __builtin_convertvector(v, vd); }
#if defined(__EMSCRIPTEN__)
    static vf narrow(vd v) { return flushNarrowed(v, __builtin_convertvector(v, vf)); }
#else
    static vf narrow(vd v) { return __builtin_convertvector(v, vf); }
#endif
};

// The registers' own two doubles.
struct Sse2Bins : KernelVectors<2> {
    static vd mulAdd(vd a, vd b, vd c) { return a * b + c; }
    static vd vsqrt(vd x) { return (vd)_mm_sqrt_pd((__m128d)x); }
    static vd widen(vf v) {
        // two floats as the low half of a register, widened in one
        // instruction (the generic conversion widens them one by one)
        double pair;
        std::memcpy(&pair, &v, sizeof pair);
        return (vd)_mm_cvtps_pd(_mm_castpd_ps(_mm_set_sd(pair)));
    }
#if defined(__EMSCRIPTEN__)
    static vf narrow(vd v) { return flushNarrowed(v, __builtin_convertvector(v, vf)); }
#else
    static vf narrow(vd v) { return __builtin_convertvector(v, vf); }
#endif
    static vd atanEighths(vi index) {
        return (vd)_mm_loadh_pd(_mm_load_sd(kAtanEighths + index[0]), kAtanEighths + index[1]);
    }
};

}  // namespace

PitchKernels pitchKernelsSse2() { return kKernelTable<Sse2Wide, Sse2Bins>; }
