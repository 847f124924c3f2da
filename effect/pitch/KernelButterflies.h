// SPDX-License-Identifier: ISC
// KernelButterflies: the butterflies of the transform, KW at once, each
// part of each product and sum rounded to float as in the step-by-step
// transform (docs/PITCH-KERNELS.md, "The transform").
#pragma once

#include "KernelVectors.h"

#include <cstdint>

namespace {

template <class V>
struct Butterflies {
    using vd = typename V::vd;
    using vf = typename V::vf;

    // b times the twiddle, each part rounded to float
    struct Product {
        vf re, im;
    };
    static Product twiddled(vf br, vf bi, vd ur, vd ui) {
        const vd xr = V::widen(br);
        const vd xi = V::widen(bi);
        return {V::narrow(V::mulSub(xr, ur, xi * ui)), V::narrow(V::mulAdd(xr, ui, xi * ur))};
    }
    static vf twiddledRe(vf br, vf bi, vd ur, vd ui) {
        return V::narrow(V::mulSub(V::widen(br), ur, V::widen(bi) * ui));
    }

    // One butterfly on values in registers: b times the twiddle, then the
    // sum and the difference, each rounded to float.
    static void values(vf& ar, vf& ai, vf& br, vf& bi, vd ur, vd ui) {
        const Product t = twiddled(br, bi, ur, ui);
        br = V::flushedF(ar - t.re);
        bi = V::flushedF(ai - t.im);
        ar = V::flushedF(ar + t.re);
        ai = V::flushedF(ai + t.im);
    }

    // The butterfly whose twiddle is (1, +0), the first of every stage, in
    // float with no widening (docs/PITCH-KERNELS.md, "The unit twiddle").
    static void unit(vf& ar, vf& ai, vf& br, vf& bi) {
        const vf tr = br - bi * 0.0f;
        const vf ti = br * 0.0f + bi;
        br = V::flushedF(ar - tr);
        bi = V::flushedF(ai - ti);
        ar = V::flushedF(ar + tr);
        ai = V::flushedF(ai + ti);
    }

    // The twiddles of a group of group()'s stages at column j, widened once
    // for every block that uses them: stage s, position o at (2^s - 1) + o.
    template <int Stages>
    struct GroupTwiddles {
        vd re[(1 << Stages) - 1];
        vd im[(1 << Stages) - 1];
    };

    template <int Stages>
    static void loadTwiddles(GroupTwiddles<Stages>& t, std::int32_t span, std::int32_t j, const float* twRe,
                             const float* twIm) {
#pragma GCC unroll 3
        for (int s = 0; s < Stages; ++s) {
#pragma GCC unroll 4
            for (int o = 0; o < (1 << s); ++o) {
                // the twiddle of the position in a block of 2 * (span << s)
                const std::int32_t at = (span << s) - 1 + j + o * span;
                t.re[(1 << s) - 1 + o] = V::widen(V::loadf(twRe + at));
                t.im[(1 << s) - 1 + o] = V::widen(V::loadf(twIm + at));
            }
        }
    }

    // Stages spans span, 2 span, ... 2^(Stages-1) span at once on the
    // 2^Stages elements at re + m * span (m = 0 .. 2^Stages - 1), kept in
    // registers between the stages: the same butterflies as one stage after
    // the other. With RealOutput the last stage computes and stores only
    // real parts. Blocks at once, their butterflies interleaved: the
    // dependency chain of one block is three butterflies deep, and a second
    // block's butterflies fill its waits (where the registers hold both).
    template <int Stages, bool RealOutput, int Blocks = 1>
    static void group(float* re, float* im, std::int32_t span, std::int32_t blockSize,
                      const GroupTwiddles<Stages>& t) {
        constexpr int kElements = 1 << Stages;
        vf r[Blocks][kElements], i[Blocks][kElements];
#pragma GCC unroll 8
        for (int m = 0; m < kElements; ++m) {
#pragma GCC unroll 4
            for (int b = 0; b < Blocks; ++b) {
                r[b][m] = V::loadf(re + b * blockSize + m * span);
                i[b][m] = V::loadf(im + b * blockSize + m * span);
            }
        }
#pragma GCC unroll 3
        for (int s = 0; s < Stages; ++s) {
            const int distance = 1 << s;
            const bool realStage = RealOutput && s == Stages - 1;
#pragma GCC unroll 8
            for (int m = 0; m < kElements; ++m) {
                if (m & distance) continue;
                const vd ur = t.re[distance - 1 + (m & (distance - 1))];
                const vd ui = t.im[distance - 1 + (m & (distance - 1))];
#pragma GCC unroll 4
                for (int b = 0; b < Blocks; ++b) {
                    if (realStage) {
                        const vf tr = twiddledRe(r[b][m + distance], i[b][m + distance], ur, ui);
                        r[b][m + distance] = V::flushedF(r[b][m] - tr);
                        r[b][m] = V::flushedF(r[b][m] + tr);
                    } else {
                        values(r[b][m], i[b][m], r[b][m + distance], i[b][m + distance], ur, ui);
                    }
                }
            }
        }
#pragma GCC unroll 8
        for (int m = 0; m < kElements; ++m) {
#pragma GCC unroll 4
            for (int b = 0; b < Blocks; ++b) {
                V::storef(re + b * blockSize + m * span, r[b][m]);
                if (!RealOutput) V::storef(im + b * blockSize + m * span, i[b][m]);
            }
        }
    }
};

}  // namespace
