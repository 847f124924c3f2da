// SPDX-License-Identifier: ISC
// KernelVectors: the vocabulary every frame kernel is written in, for
// generic vectors of KW doubles (and KW floats, int32s, int64s): the types,
// loads and stores, broadcasts, lane masks. A level's vocabulary (see
// PitchKernelsSse2.cpp and its siblings) derives from one of these and adds
// what needs the level's instructions:
//   widen(vf)           float to double, exact
//   narrow(vd)          double to float, rounded to nearest
//   mulAdd, mulSub      a * b + c and a * b - c, rounded once where the
//                       level has fused multiply-adds, twice where it has
//                       not: only where both give the same bits or an
//                       error bound covers either (docs/PITCH-KERNELS.md,
//                       "The general argument")
//   vsqrt(vd)           square root, correctly rounded
//   atanEighths(vi)     kAtanEighths[index] lane by lane, index 0..8,
//                       assembled in registers (a vector written lane by
//                       lane through memory and read back whole stalls)
//   kInterleavedBlocks  blocks of butterflies run side by side
//
// Everything in the kernel headers has internal linkage: each level's file
// compiles its own copy under its own target, and no copy compiled for a
// wider instruction set can stand in for another.
#pragma once

#include <cstdint>
#include <cstring>

#include <immintrin.h>

#include "SubnormalFlush.h"

namespace {

// The types of one width, and what the width decides of the operations.
template <int KW>
struct VectorWidth;

template <>
struct VectorWidth<2> {
    typedef double vd __attribute__((vector_size(16)));
    typedef float vf __attribute__((vector_size(8)));
    typedef std::int32_t vi __attribute__((vector_size(8)));
    typedef std::int64_t vl __attribute__((vector_size(16)));
    static constexpr vd kLanes = {0, 1};
    static vd splat(double x) { return vd{x, x}; }
    static bool allSet(vi m) {
        std::uint64_t word;
        std::memcpy(&word, &m, sizeof word);
        return word == ~std::uint64_t{0};
    }
};

template <>
struct VectorWidth<4> {
    typedef double vd __attribute__((vector_size(32)));
    typedef float vf __attribute__((vector_size(16)));
    typedef std::int32_t vi __attribute__((vector_size(16)));
    typedef std::int64_t vl __attribute__((vector_size(32)));
    static constexpr vd kLanes = {0, 1, 2, 3};
    static vd splat(double x) { return vd{x, x, x, x}; }
    static bool allSet(vi m) { return _mm_movemask_ps((__m128)m) == 0xf; }
};

template <>
struct VectorWidth<8> {
    typedef double vd __attribute__((vector_size(64)));
    typedef float vf __attribute__((vector_size(32)));
    typedef std::int32_t vi __attribute__((vector_size(32)));
    typedef std::int64_t vl __attribute__((vector_size(64)));
    static constexpr vd kLanes = {0, 1, 2, 3, 4, 5, 6, 7};
    static vd splat(double x) { return vd{x, x, x, x, x, x, x, x}; }
#if defined(__EMSCRIPTEN__)
    // (the WebAssembly build's SSE headers have no AVX; only the AVX-512
    // level, never built there, calls this)
    static bool allSet(vi m) {
        std::uint64_t words[4];
        std::memcpy(words, &m, sizeof words);
        return (words[0] & words[1] & words[2] & words[3]) == ~std::uint64_t{0};
    }
#else
    static bool allSet(vi m) { return _mm256_movemask_ps((__m256)m) == 0xff; }
#endif
};

template <int KW>
struct KernelVectors : VectorWidth<KW> {
    static constexpr int kw = KW;
    using typename VectorWidth<KW>::vd;
    using typename VectorWidth<KW>::vf;
    using typename VectorWidth<KW>::vi;
    using typename VectorWidth<KW>::vl;

    // x in every lane, as one broadcast (0 + x would also turn -0 into +0:
    // docs/PITCH-KERNELS.md, "Broadcasts and the sign of zero")
    using VectorWidth<KW>::splat;
    // true when every lane of the mask is set, from the lanes' sign bits in
    // one instruction (taking the mask apart through memory stalls the loop)
    using VectorWidth<KW>::allSet;

    static vf loadf(const float* p) {
        vf v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static void storef(float* p, vf v) { std::memcpy(p, &v, sizeof v); }
    static vd loadd(const double* p) {
        vd v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static void stored(double* p, vd v) { std::memcpy(p, &v, sizeof v); }
    static vi fbits(vf v) {
        vi b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    }
    static vd vabs(vd x) {
        vl b;
        std::memcpy(&b, &x, sizeof b);
        b &= 0x7fffffffffffffffLL;
        vd r;
        std::memcpy(&r, &b, sizeof r);
        return r;
    }
#if defined(__EMSCRIPTEN__)
    // f, the floats v was rounded to, with the lanes the processor flushes
    // natively made zeros of their sign (SubnormalFlush.h)
    static vf flushNarrowed(vd v, vf f) {
        const vi tiny = __builtin_convertvector(vabs(v) < splat(kelvorn::kFlushBelow), vi);
        const vi bits = fbits(f) & ~(tiny & 0x7fffffff);
        vf r;
        std::memcpy(&r, &bits, sizeof r);
        return r;
    }
#endif
    // a float result as the processor gives it natively: a subnormal lane
    // is a zero of its sign under emscripten (SubnormalFlush.h), the value
    // itself elsewhere
    static vf flushedF(vf f) {
#if defined(__EMSCRIPTEN__)
        const vi tiny = (fbits(f) & 0x7f800000) == 0;
        const vi bits = fbits(f) & ~(tiny & 0x7fffffff);
        vf r;
        std::memcpy(&r, &bits, sizeof r);
        return r;
#else
        return f;
#endif
    }
    // k, k + 1, ... k + KW - 1, built in registers (exact: small integers)
    static vd laneIndex(std::int32_t k) { return splat(static_cast<double>(k)) + VectorWidth<KW>::kLanes; }
};

}  // namespace
