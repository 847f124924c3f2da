// Pitch-stage frame kernels for the baseline of every x86-64 processor (and
// of the 32-bit build). The transform works on four doubles as two SSE2
// registers; the per-bin kernels, full of comparisons and selects, work at
// the registers' own two doubles (GCC turns comparisons and selects on wider
// generic vectors into branches lane by lane).
#include "PitchKernels.h"

#include "SpectralBins.h"

// generic vectors wider than the baseline registers live only inside this file
#pragma GCC diagnostic ignored "-Wpsabi"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

namespace wide {
#define KW 4
#define PITCH_KERNELS_TRANSFORM_ONLY
// sixteen registers of two doubles: one block of butterflies fills them
#define PITCH_KERNELS_INTERLEAVED_BLOCKS 1
#include "PitchKernels.inc"
#undef PITCH_KERNELS_INTERLEAVED_BLOCKS
#undef PITCH_KERNELS_TRANSFORM_ONLY
#undef KW

namespace {
inline vd mulAdd(vd a, vd b, vd c) { return a * b + c; }
inline vd mulSub(vd a, vd b, vd c) { return a * b - c; }
inline vd widen(vf v) {
    return __builtin_convertvector(v, vd);
}
inline vf narrow(vd v) {
    return __builtin_convertvector(v, vf);
}
}  // namespace
}  // namespace wide

namespace native {
#define KW 2
#define PITCH_KERNELS_BINS_ONLY
#include "PitchKernels.inc"
#undef PITCH_KERNELS_BINS_ONLY
#undef KW

namespace {
inline vd mulAdd(vd a, vd b, vd c) { return a * b + c; }
inline vd vsqrt(vd x) {
    return (vd)_mm_sqrt_pd((__m128d)x);
}
inline vd widen(vf v) {
    // two floats as the low half of a register, widened in one instruction
    // (the generic conversion widens them one by one)
    double pair;
    std::memcpy(&pair, &v, sizeof pair);
    return (vd)_mm_cvtps_pd(_mm_castpd_ps(_mm_set_sd(pair)));
}
inline vf narrow(vd v) {
    return __builtin_convertvector(v, vf);
}
inline vd atanEighths(vi index) {
    return (vd)_mm_loadh_pd(_mm_load_sd(kAtanEighths + index[0]), kAtanEighths + index[1]);
}
}  // namespace
}  // namespace native

PitchKernels pitchKernelsSse2() {
    return {4,
            wide::forwardTransform,
            native::analyse,
            native::synthesise,
            wide::inverseTransform,
            wide::overlapAdd,
            native::atan2Values,
            native::sinCosValues,
            native::phaseChainValues,
            native::kApproxBound};
}
