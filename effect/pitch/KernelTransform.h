// SPDX-License-Identifier: ISC
// KernelTransform: the forward and inverse transforms of one frame, in
// passes of up to three stages (docs/PITCH-KERNELS.md, "The transform").
#pragma once

#include "KernelButterflies.h"
#include "KernelRowLayout.h"
#include "KernelVectors.h"
#include "SpectralWork.h"

#include <cstdint>

namespace {

// One pass of Stages stages from span on: column by column, so that each
// column's twiddles are widened once for all its blocks.
template <class V, int Stages, bool RealOutput>
inline void transformPass(const SpectralWork& w, std::int32_t span, const float* twRe, const float* twIm) {
    using B = Butterflies<V>;
    constexpr int kBlocks = V::kInterleavedBlocks;
    const std::int32_t blockSize = span << Stages;
    float* const re = w.re;
    float* const im = w.im;
    const std::int32_t n = w.n;
    for (std::int32_t j = 0; j < span; j += V::kw) {
        typename B::template GroupTwiddles<Stages> t;
        B::loadTwiddles(t, span, j, twRe, twIm);
        std::int32_t block = j;
        for (; block + (kBlocks - 1) * blockSize < n; block += kBlocks * blockSize) {
            B::template group<Stages, RealOutput, kBlocks>(re + block, im + block, span, blockSize, t);
        }
        for (; block < n; block += blockSize) {
            B::template group<Stages, RealOutput>(re + block, im + block, span, blockSize, t);
        }
    }
}

template <class V, int Stages>
inline void transformPass(const SpectralWork& w, std::int32_t span, bool realOutput, const float* twRe,
                          const float* twIm) {
    if (realOutput) transformPass<V, Stages, true>(w, span, twRe, twIm);
    else transformPass<V, Stages, false>(w, span, twRe, twIm);
}

// What the transform may assume of its input.
enum class Input {
    Real,           // imaginary parts all +0 (rowIm is not read)
    LowerHalfOnly,  // bins above half all +0: only the even rows of rowRe/rowIm are read
};

// The input sits in rowRe/rowIm in the row layout: the stages that pair
// elements closer than KW pair whole rows there, done in registers on a
// KW x KW block before it is transposed into natural order in re/im. The
// rest run there, up to three stages per pass. With LowerHalfOnly the odd
// rows are zeros, except bin half itself (row 1, column 0).
template <class V>
void transformStages(const SpectralWork& w, int direction, bool realOutput, Input input) {
    constexpr int KW = V::kw;
    using vd = typename V::vd;
    using vf = typename V::vf;
    using B = Butterflies<V>;
    const std::int32_t n = w.n;
    const std::int32_t m = n / KW;
    const float* twRe = w.twiddleRe[direction];
    const float* twIm = w.twiddleIm[direction];
    // the row stages' twiddles other than the first (1, +0), the same for
    // every block: broadcast once
    vd rowTwRe[KW - 1], rowTwIm[KW - 1];
#pragma GCC unroll 8
    for (int t = 0; t < KW - 1; ++t) {
        rowTwRe[t] = V::splat(twRe[t]);
        rowTwIm[t] = V::splat(twIm[t]);
    }
    for (std::int32_t g = 0; g < m; g += KW) {
        vf vr[KW], vi_[KW];
#pragma GCC unroll 8
        for (int r = 0; r < KW; ++r) {
            const bool zeroRow = input == Input::LowerHalfOnly && (r & 1);
            vr[r] = zeroRow ? vf{} : V::loadf(w.rowRe + r * m + g);
            vi_[r] = zeroRow || input == Input::Real ? vf{} : V::loadf(w.rowIm + r * m + g);
        }
        if (input == Input::LowerHalfOnly && g == 0) {
            vr[1] = vf{w.re[w.half]};
            vi_[1] = vf{w.im[w.half]};
        }
#pragma GCC unroll 3
        for (int span = 1; span < KW; span *= 2) {
#pragma GCC unroll 8
            for (int r = 0; r < KW; ++r) {
                if (r & span) continue;
                const int at = span - 1 + (r & (span - 1));
                if ((r & (span - 1)) == 0) B::unit(vr[r], vi_[r], vr[r + span], vi_[r + span]);
                else B::values(vr[r], vi_[r], vr[r + span], vi_[r + span], rowTwRe[at], rowTwIm[at]);
            }
        }
        RowLayout<V>::transposeBlock(vr);
        RowLayout<V>::transposeBlock(vi_);
#pragma GCC unroll 8
        for (int i = 0; i < KW; ++i) {
            V::storef(w.re + KW * (g + i), vr[i]);
            V::storef(w.im + KW * (g + i), vi_[i]);
        }
    }
    std::int32_t span = KW;
    while (span < n) {
        std::int32_t remaining = 0;
        while ((span << remaining) < n) ++remaining;
        // passes of three stages, of two where three would leave one alone
        const int stages = remaining == 4 ? 2 : remaining >= 3 ? 3 : remaining;
        const bool last = realOutput && (span << stages) == n;
        if (stages == 3) transformPass<V, 3>(w, span, last, twRe, twIm);
        else if (stages == 2) transformPass<V, 2>(w, span, last, twRe, twIm);
        else transformPass<V, 1>(w, span, last, twRe, twIm);
        span <<= stages;
    }
}

template <class V>
void forwardTransform(const SpectralWork& w) {
    constexpr int KW = V::kw;
    const auto windowed = [&](std::int32_t i) {
        return V::narrow(V::loadd(w.window + i) * V::widen(V::loadf(w.inputFifo + i)));
    };
    if (w.n >= KW * KW * KW) {
        RowLayout<V>::copyRowReversed(w, KW, w.rowRe, windowed);
    } else {
        for (std::int32_t k = 0; k < w.n; k += KW) V::storef(w.re + k, windowed(k));
        for (std::int32_t pos = 0; pos < w.n; ++pos) w.rowRe[pos] = w.re[w.rowSource[pos]];
    }
    transformStages<V>(w, 0, false, Input::Real);
}

template <class V>
void inverseTransform(const SpectralWork& w) {
    constexpr int KW = V::kw;
    // only the even rows hold bins below half, and they come from the lower
    // half of the natural order
    if (w.n >= KW * KW * KW) {
        RowLayout<V>::copyRowReversed(w, KW / 2, w.rowRe, [&](std::int32_t i) { return V::loadf(w.re + i); });
        RowLayout<V>::copyRowReversed(w, KW / 2, w.rowIm, [&](std::int32_t i) { return V::loadf(w.im + i); });
    } else {
        const std::int32_t m = w.n / KW;
        for (std::int32_t r = 0; r < KW; r += 2) {
            for (std::int32_t pos = r * m; pos < (r + 1) * m; ++pos) {
                const std::int32_t source = w.rowSource[pos];
                w.rowRe[pos] = w.re[source];
                w.rowIm[pos] = w.im[source];
            }
        }
    }
    transformStages<V>(w, 1, true, Input::LowerHalfOnly);
}

}  // namespace
