// SPDX-License-Identifier: ISC
// The floor of the pitch stage's transform: its bit-exact radix-2 butterfly
// alone, per kernel level, on values that stay in the L1 cache (1024
// complex floats, 8 KiB), in nanoseconds per lane-butterfly. Per lane, as
// the transform does it: b widened to double, times the twiddle (a float
// widened to double), the product's real and imaginary values each rounded
// to float, then a - t and a + t in float. The levels with FMA fuse one
// multiplication into each of the two, which gives the same bits: the
// products of two floats are exact in double.
//
//   build/bench/butterfly_bench --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
//
// With repetitions, the median and min aggregates show the median and the
// smallest ns_per_butterfly. (The console prints an "s" after that counter,
// as after every inverted rate; its value is in nanoseconds.)
#if defined(__x86_64__) || defined(__i386__)

#include "CpuFeatures.h"
#include "LevelBenchmarks.h"

#include <benchmark/benchmark.h>

#include <immintrin.h>

#include <cmath>
#include <random>

namespace {

constexpr int kPoints = 1024;        // complex values, in two arrays of 4 KiB
constexpr int kPairs = kPoints / 2;  // value j pairs with value j + kPairs
constexpr int kTwiddles = 64;        // pair j takes twiddle j % kTwiddles
// Passes per round. The first reads the starting values; each pass at most
// doubles the largest magnitude, so no value leaves float's range in a round.
constexpr int kPasses = 64;

struct Butterflies {
    alignas(64) float re[kPoints];
    alignas(64) float im[kPoints];
    alignas(64) float startRe[kPoints];
    alignas(64) float startIm[kPoints];
    alignas(64) double twiddleRe[kTwiddles];
    alignas(64) double twiddleIm[kTwiddles];
};

// Noise in [-1, 1), and the twiddles of a stage of 128 points, cosine and
// sine rounded to float as the transform's tables hold them.
void fill(Butterflies& b) {
    std::mt19937 random(7);
    for (int i = 0; i < kPoints; ++i) {
        b.startRe[i] = b.re[i] = static_cast<float>(random() >> 8) / 8388608.0f - 1.0f;
        b.startIm[i] = b.im[i] = static_cast<float>(random() >> 8) / 8388608.0f - 1.0f;
    }
    for (int k = 0; k < kTwiddles; ++k) {
        const double angle = -6.283185307179586 * k / (2 * kTwiddles);
        b.twiddleRe[k] = static_cast<float>(std::cos(angle));
        b.twiddleIm[k] = static_cast<float>(std::sin(angle));
    }
}

// One pass over all pairs, from in to out (which may be the same arrays):
// four lanes at a time, each half of them widened to a register of two doubles.
inline void passSse2(const float* inRe, const float* inIm, float* outRe, float* outIm, const Butterflies& b) {
    for (int j = 0; j < kPairs; j += 4) {
        const int k = j % kTwiddles;
        const __m128 br = _mm_load_ps(inRe + kPairs + j);
        const __m128 bi = _mm_load_ps(inIm + kPairs + j);
        const __m128d xrLow = _mm_cvtps_pd(br);
        const __m128d xrHigh = _mm_cvtps_pd(_mm_movehl_ps(br, br));
        const __m128d xiLow = _mm_cvtps_pd(bi);
        const __m128d xiHigh = _mm_cvtps_pd(_mm_movehl_ps(bi, bi));
        const __m128d urLow = _mm_load_pd(b.twiddleRe + k);
        const __m128d urHigh = _mm_load_pd(b.twiddleRe + k + 2);
        const __m128d uiLow = _mm_load_pd(b.twiddleIm + k);
        const __m128d uiHigh = _mm_load_pd(b.twiddleIm + k + 2);
        const __m128 tr = _mm_movelh_ps(_mm_cvtpd_ps(_mm_sub_pd(_mm_mul_pd(xrLow, urLow), _mm_mul_pd(xiLow, uiLow))),
                                        _mm_cvtpd_ps(_mm_sub_pd(_mm_mul_pd(xrHigh, urHigh), _mm_mul_pd(xiHigh, uiHigh))));
        const __m128 ti = _mm_movelh_ps(_mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(xrLow, uiLow), _mm_mul_pd(xiLow, urLow))),
                                        _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(xrHigh, uiHigh), _mm_mul_pd(xiHigh, urHigh))));
        const __m128 ar = _mm_load_ps(inRe + j);
        const __m128 ai = _mm_load_ps(inIm + j);
        _mm_store_ps(outRe + kPairs + j, _mm_sub_ps(ar, tr));
        _mm_store_ps(outIm + kPairs + j, _mm_sub_ps(ai, ti));
        _mm_store_ps(outRe + j, _mm_add_ps(ar, tr));
        _mm_store_ps(outIm + j, _mm_add_ps(ai, ti));
    }
}

// Four lanes at a time in one register of four doubles.
__attribute__((target("avx2,fma"))) inline void passAvx2(const float* inRe, const float* inIm, float* outRe,
                                                         float* outIm, const Butterflies& b) {
    for (int j = 0; j < kPairs; j += 4) {
        const int k = j % kTwiddles;
        const __m256d xr = _mm256_cvtps_pd(_mm_load_ps(inRe + kPairs + j));
        const __m256d xi = _mm256_cvtps_pd(_mm_load_ps(inIm + kPairs + j));
        const __m256d ur = _mm256_load_pd(b.twiddleRe + k);
        const __m256d ui = _mm256_load_pd(b.twiddleIm + k);
        const __m128 tr = _mm256_cvtpd_ps(_mm256_fmsub_pd(xr, ur, _mm256_mul_pd(xi, ui)));
        const __m128 ti = _mm256_cvtpd_ps(_mm256_fmadd_pd(xr, ui, _mm256_mul_pd(xi, ur)));
        const __m128 ar = _mm_load_ps(inRe + j);
        const __m128 ai = _mm_load_ps(inIm + j);
        _mm_store_ps(outRe + kPairs + j, _mm_sub_ps(ar, tr));
        _mm_store_ps(outIm + kPairs + j, _mm_sub_ps(ai, ti));
        _mm_store_ps(outRe + j, _mm_add_ps(ar, tr));
        _mm_store_ps(outIm + j, _mm_add_ps(ai, ti));
    }
}

// Eight lanes at a time in one register of eight doubles. (The conversions
// in their masked forms with every lane set: GCC 12 warns about the
// undefined register the plain forms pass.)
__attribute__((target("avx512f,avx512vl,avx512dq,avx2,fma"))) inline void passAvx512(
    const float* inRe, const float* inIm, float* outRe, float* outIm, const Butterflies& b) {
    for (int j = 0; j < kPairs; j += 8) {
        const int k = j % kTwiddles;
        const __m512d xr = _mm512_maskz_cvtps_pd(0xff, _mm256_load_ps(inRe + kPairs + j));
        const __m512d xi = _mm512_maskz_cvtps_pd(0xff, _mm256_load_ps(inIm + kPairs + j));
        const __m512d ur = _mm512_load_pd(b.twiddleRe + k);
        const __m512d ui = _mm512_load_pd(b.twiddleIm + k);
        const __m256 tr = _mm512_maskz_cvtpd_ps(0xff, _mm512_fmsub_pd(xr, ur, _mm512_mul_pd(xi, ui)));
        const __m256 ti = _mm512_maskz_cvtpd_ps(0xff, _mm512_fmadd_pd(xr, ui, _mm512_mul_pd(xi, ur)));
        const __m256 ar = _mm256_load_ps(inRe + j);
        const __m256 ai = _mm256_load_ps(inIm + j);
        _mm256_store_ps(outRe + kPairs + j, _mm256_sub_ps(ar, tr));
        _mm256_store_ps(outIm + kPairs + j, _mm256_sub_ps(ai, ti));
        _mm256_store_ps(outRe + j, _mm256_add_ps(ar, tr));
        _mm256_store_ps(outIm + j, _mm256_add_ps(ai, ti));
    }
}

// A round of kPasses passes, the first from the starting values: it costs
// what any other pass costs, and keeps the values in range round after round.
void roundSse2(Butterflies& b) {
    passSse2(b.startRe, b.startIm, b.re, b.im, b);
    for (int p = 1; p < kPasses; ++p) passSse2(b.re, b.im, b.re, b.im, b);
}
__attribute__((target("avx2,fma"))) void roundAvx2(Butterflies& b) {
    passAvx2(b.startRe, b.startIm, b.re, b.im, b);
    for (int p = 1; p < kPasses; ++p) passAvx2(b.re, b.im, b.re, b.im, b);
}
__attribute__((target("avx512f,avx512vl,avx512dq,avx2,fma"))) void roundAvx512(Butterflies& b) {
    passAvx512(b.startRe, b.startIm, b.re, b.im, b);
    for (int p = 1; p < kPasses; ++p) passAvx512(b.re, b.im, b.re, b.im, b);
}

void BM_Butterfly(benchmark::State& state, SimdLevel level) {
    void (*const round)(Butterflies&) = level == SimdLevel::Avx512 ? roundAvx512
                                        : level == SimdLevel::Avx2 ? roundAvx2
                                                                   : roundSse2;
    Butterflies b;
    fill(b);
    for (auto _ : state) {
        round(b);
        benchmark::DoNotOptimize(b.re);
        benchmark::ClobberMemory();
    }
    const double butterflies = static_cast<double>(state.iterations()) * kPasses * kPairs;
    state.counters["ns_per_butterfly"] =
        benchmark::Counter(butterflies * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
    registerPerLevel("Butterfly/", "", benchmark::kMicrosecond, BM_Butterfly);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#else

#include <cstdio>

int main() {
    std::fputs("butterfly_bench times x86 vector code: it needs an x86 processor\n", stderr);
    return 1;
}

#endif
