// SPDX-License-Identifier: ISC
// KernelAnalysis: magnitudes, true frequencies and previous phases of bins
// 0..half, KW bins at once; every bin the approximations cannot decide is
// redone by SpectralBins (docs/PITCH-KERNELS.md, "The analysis").
#pragma once

#include "KernelAtan2.h"
#include "KernelConstants.h"
#include "KernelPhaseChain.h"
#include "KernelVectors.h"
#include "SpectralBins.h"
#include "SpectralWork.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

// Two passes, so that the out-of-order window holds several groups of bins
// rather than one long dependency chain: the phases first (kept as doubles
// in the transform's work space, free until the inverse transform), then the
// phase differences and frequencies, once, for the low end of the phase's
// bound, and checked against the margins for the whole bound. An
// undecidable phase is kept as NaN, which no later check lets through.
template <class V>
bool analyse(const SpectralWork& w) {
    constexpr int KW = V::kw;
    using vd = typename V::vd;
    using vf = typename V::vf;
    using vl = typename V::vl;
    using A = Atan2<V>;
    bool finite = true;
    const std::int32_t bins = w.half + 1;
    // the margins hold for frames up to the limit and a positive bin width
    // that cannot overflow; otherwise every bin takes the exact path
    const bool marginsHold = w.n <= kMarginFrameLimit && w.binWidth > 0.0 && w.binWidth < 1e30;
    const std::int32_t grouped = marginsHold ? bins / KW * KW : 0;  // at most half: fits n floats as doubles
    const vd frequencyScale = V::splat(kSixteenOverPi * w.binWidth);
    const vd frequencyMargin = V::splat(kFrequencyMargin * w.binWidth);
    double* phases = reinterpret_cast<double*>(w.rowRe);
    double* reduced = reinterpret_cast<double*>(w.rowIm);
    // zeros (signed), infinities and NaN go to the exact path
    const auto usable = [](vd x, vd y) -> vl {
        return (x != 0.0) & (y != 0.0) & (V::vabs(x) < 1e300) & (V::vabs(y) < 1e300);
    };
    // finite values of which one or both are zeros (signed): their atan2 is
    // exact, a signed 0, pi/2 or pi (docs/PITCH-KERNELS.md, "Phases on an
    // axis"); silence makes every bin one of them
    const auto onAxis = [](vd x, vd y) -> vl {
        return ((x == 0.0) | (y == 0.0)) & (V::vabs(x) < 1e300) & (V::vabs(y) < 1e300);
    };
    const auto axisPhase = [](vd x, vd y) -> vd {
        const vl signBit = ~(vl{} + 0x7fffffffffffffffLL);
        vl xb, yb, one;
        const vd oneD = V::splat(1.0);
        std::memcpy(&xb, &x, sizeof xb);
        std::memcpy(&yb, &y, sizeof yb);
        std::memcpy(&one, &oneD, sizeof one);
        // x's sign as +1 or -1 (a -0 counts as negative), by bits: no 64-bit compare in SSE2
        const vl xSignBits = one | (xb & signBit);
        vd xSign;
        std::memcpy(&xSign, &xSignBits, sizeof xSign);
        const vd size = y == 0.0 ? (xSign < 0.0 ? V::splat(kPi) : V::splat(0.0)) : V::splat(kHalfPi);
        vl bits;
        std::memcpy(&bits, &size, sizeof bits);
        bits |= yb & signBit;
        vd phase;
        std::memcpy(&phase, &bits, sizeof phase);
        return phase;
    };
    // 1.0 in the lanes where a group after the first had a bin not usable
    // (bin 0 of a real input always lies on an axis)
    vd unusable = {};
    const auto reducePhases = [&](std::int32_t begin, std::int32_t end, auto track) {
        for (std::int32_t k = begin; k < end; k += KW) {
            const vd x = V::widen(V::loadf(w.re + k));
            const vd y = V::widen(V::loadf(w.im + k));
            // exact products, one rounded sum: fused or not alike
            V::storef(w.analysisMagnitude + k, V::narrow(2.0 * V::vsqrt(V::mulAdd(x, x, y * y))));
            const vl use = usable(x, y);
            if (track) unusable = use ? unusable : V::splat(1.0);
            const typename A::Reduction a = A::reduce(use ? y : V::splat(1.0), use ? x : V::splat(1.0));
            V::stored(phases + k, a.table);
            V::stored(reduced + k, a.u);
        }
    };
    const std::int32_t first = grouped < KW ? grouped : KW;
    reducePhases(0, first, std::false_type{});
    reducePhases(first, grouped, std::true_type{});
    bool anyUnusable = false;
    for (int l = 0; l < KW; ++l) anyUnusable = anyUnusable || unusable[l] != 0.0;
    // (ordinary signals have no unusable bin in the frame beyond the first
    // group: the axes cost them one test per group above)
    const auto finishPhases = [&](std::int32_t begin, std::int32_t end, auto withAxes) {
        for (std::int32_t k = begin; k < end; k += KW) {
            const vd x = V::widen(V::loadf(w.re + k));
            const vd y = V::widen(V::loadf(w.im + k));
            const vl use = usable(x, y);
            const vd phase = A::finish({V::loadd(phases + k), V::loadd(reduced + k)}, use ? y : V::splat(1.0),
                                       use ? x : V::splat(1.0));
            vd stored = use ? phase - kApproxBound : V::splat(__builtin_nan(""));
            if (withAxes) stored = use ? stored : onAxis(x, y) ? axisPhase(x, y) : stored;
            V::stored(phases + k, stored);
        }
    };
    finishPhases(0, first, std::true_type{});
    if (anyUnusable) finishPhases(first, grouped, std::true_type{});
    else finishPhases(first, grouped, std::false_type{});
    for (std::int32_t k = 0; k < grouped; k += KW) {
        const vf previousF = V::loadf(w.previousPhase + k);
        const vd kd = V::laneIndex(k);
        const vd phaseLow = V::loadd(phases + k);
        const typename PhaseChain<V>::Result first = PhaseChain<V>::compute(
            phaseLow, V::widen(previousF), kd * w.expected, kd * w.binWidth, frequencyScale, frequencyMargin);
        if (V::allSet(first.decided)) {
            V::storef(w.previousPhase + k, first.previous);
            V::storef(w.analysisFrequency + k, first.frequency);
            continue;
        }
        // again with the phases on an axis taken as they are (their previous
        // phase is undecided above); the other lanes come out the same
        const vl exact = onAxis(V::widen(V::loadf(w.re + k)), V::widen(V::loadf(w.im + k)));
        const typename PhaseChain<V>::Result c = PhaseChain<V>::compute(
            phaseLow, V::widen(previousF), kd * w.expected, kd * w.binWidth, frequencyScale, frequencyMargin, exact);
        V::storef(w.previousPhase + k, c.previous);
        V::storef(w.analysisFrequency + k, c.frequency);
        if (V::allSet(c.decided)) continue;
        for (int l = 0; l < KW; ++l) {
            if (!c.decided[l]) finite = analyseBin(w, k + l, previousF[l]) && finite;
        }
    }
    for (std::int32_t k = grouped; k < bins; ++k) finite = analyseBin(w, k, w.previousPhase[k]) && finite;
    return finite;
}

}  // namespace
