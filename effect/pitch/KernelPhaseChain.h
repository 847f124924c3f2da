// SPDX-License-Identifier: ISC
// KernelPhaseChain: the analysis's steps after atan2: the phase difference
// to the previous frame, less the expected advance, wrapped by an even
// multiple of pi, scaled to a frequency. The exact steps divide twice (by
// pi, and by 2 pi); here both are multiplications, and each result that
// depends on them is computed at both ends of an interval that holds the
// exact steps' value for every phase inside atan2's bound; a lane is decided
// where both ends give the same bits (docs/PITCH-KERNELS.md, "The phase
// chain").
#pragma once

#include "KernelConstants.h"
#include "KernelVectors.h"

#include <cstdint>

namespace {

// The interval is the low end's value plus and minus a margin, one per
// result; the margins' derivation is in docs/PITCH-KERNELS.md ("The phase
// chain"): it holds for frames up to kMarginFrameLimit.
constexpr double kPreviousMargin = 1e-12;
constexpr double kQuotientMargin = 1e-11;
constexpr double kFrequencyMargin = 1e-11;        // times binWidth
constexpr std::int32_t kMarginFrameLimit = 8192;  // the largest frame the margins hold for
constexpr double kSixteenOverPi = 5.092958178940651;  // 32 / (2 pi)

template <class V>
struct PhaseChain {
    using vd = typename V::vd;
    using vf = typename V::vf;
    using vi = typename V::vi;
    using vl = typename V::vl;

    struct Result {
        vf previous;   // the phase stored as the next frame's previous phase
        vf frequency;  // the true frequency
        vi decided;    // lanes whose values hold for the whole bound
    };

    // frequencyScale is splat(kSixteenOverPi * binWidth) and frequencyMargin
    // splat(kFrequencyMargin * binWidth), made once by the caller for all
    // groups. In the lanes of exactPhase, phaseLow is the phase itself
    // (docs/PITCH-KERNELS.md, "Phases on an axis"): its float is the
    // previous phase as it is, and the margins around the other results hold
    // a fortiori.
    static Result compute(vd phaseLow, vd previous, vd kExpected, vd kBinWidth, vd frequencyScale,
                          vd frequencyMargin, vl exactPhase = vl{}) {
        Result c;
        c.previous = V::narrow(phaseLow);
        vd d = phaseLow - previous;
        d = d - kExpected;
        const vd quotient = d * kInvPi;
        const vd quotientLow = quotient - kQuotientMargin;
        const vd quotientHigh = quotient + kQuotientMargin;
        // both ends convert to an int32 (the margin is far below the
        // distance to 2^31); the float form of the test gives the lanes'
        // mask without converting a double mask (a float rounded up may
        // only fail more lanes)
        const vl finite = V::vabs(quotient) < 2147483000.0;
        const vf quotientF = V::narrow(quotient);
        const vi finiteLanes = (quotientF < 2147483000.0f) & (quotientF > -2147483000.0f);
        const vi q = __builtin_convertvector(finite ? quotientLow : V::splat(0.0), vi);
        const vi qHigh = __builtin_convertvector(finite ? quotientHigh : V::splat(0.0), vi);
        const vi sign = q >> 31;
        const vi even = q + ((q & 1) ^ sign) - sign;  // odd: one step away from zero
        d = d - kPi * __builtin_convertvector(even, vd);
        const vd frequency = V::mulAdd(d, frequencyScale, kBinWidth);
        c.frequency = V::narrow(frequency - frequencyMargin);
        c.decided = finiteLanes & (q == qHigh) &
                    (V::fbits(c.previous) == V::fbits(V::narrow(exactPhase ? phaseLow : phaseLow + kPreviousMargin))) &
                    (V::fbits(c.frequency) == V::fbits(V::narrow(frequency + frequencyMargin)));
        return c;
    }
};

}  // namespace
