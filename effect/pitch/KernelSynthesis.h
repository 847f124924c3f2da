// SPDX-License-Identifier: ISC
// KernelSynthesis: accumulated phases and the spectrum of bins 0..half, KW
// bins at once; every bin the approximations cannot decide is redone by
// SpectralBins (docs/PITCH-KERNELS.md, "The synthesis").
#pragma once

#include "KernelConstants.h"
#include "KernelSinCos.h"
#include "KernelVectors.h"
#include "SpectralBins.h"
#include "SpectralWork.h"

#include <cstdint>

namespace {

// Passes, as the analysis, each a short dependency chain: the phase sums,
// then the reduced phases (both kept in the transform's work space, the
// latter NaN where the reduction is not surely exact), then their sines and
// cosines in two steps (kept as doubles where the spectrum goes: the last
// pass writes each float behind the doubles it has read), then the
// spectrum.
template <class V>
void synthesise(const SpectralWork& w) {
    constexpr int KW = V::kw;
    using vd = typename V::vd;
    using vf = typename V::vf;
    using vi = typename V::vi;
    using vl = typename V::vl;
    const std::int32_t bins = w.half + 1;
    const std::int32_t grouped = bins / KW * KW;
    float* reducedPhases = w.rowRe;
    double* sums = reinterpret_cast<double*>(w.rowIm);  // then the reduced z of sin and cos
    for (std::int32_t k = 0; k < grouped; k += KW) {
        const vd frequency = V::widen(V::loadf(w.synthesisFrequency + k));
        const vd kd = V::laneIndex(k);
        const vd t = (((frequency - kd * w.binWidth) / w.binWidth) * kTwoPi) * 0.03125 + kd * w.expected;
        V::stored(sums + k, V::widen(V::loadf(w.phaseSum + k)) + t);
    }
    for (std::int32_t k = 0; k < grouped; k += KW) {
        vd x = V::loadd(sums + k);
        // remainder(x, 2 pi), exact where kept (docs/PITCH-KERNELS.md, "The
        // wrap of the phase sums"): x - n * 2pi with n the nearest integer
        vl exact = V::vabs(x) < 1048576.0;
        x = exact ? x : V::splat(0.0);
        const vd quotient = x * kInvTwoPi;
        const vd nearest = (quotient + kRoundingShift) - kRoundingShift;
        exact &= V::vabs(quotient - nearest) < 0.4999999;  // nearest is surely the nearest
        const vd r = (x - nearest * kTwoPiHigh) - nearest * kTwoPiLow;
        // with n = 0, r is x itself, signed zero included; any other exact
        // zero takes its sign from x, which is left to the standard library
        exact &= (r != 0.0) | (nearest == 0.0);
        V::storef(reducedPhases + k, V::narrow(exact ? r : V::splat(__builtin_nan(""))));
    }
    double* sines = reinterpret_cast<double*>(w.re);
    double* cosines = reinterpret_cast<double*>(w.im);
    double* reducedZ = sums;
    for (std::int32_t k = 0; k < grouped; k += KW) {
        V::stored(reducedZ + k, SinCos<V>::reduce(V::widen(V::loadf(reducedPhases + k))));
    }
    for (std::int32_t k = 0; k < grouped; k += KW) {
        vd s, c;
        SinCos<V>::finish(V::widen(V::loadf(reducedPhases + k)), V::loadd(reducedZ + k), s, c);
        V::stored(sines + k, s);
        V::stored(cosines + k, c);
    }
    for (std::int32_t k = 0; k < grouped; k += KW) {
        const vf phaseSumF = V::loadf(w.phaseSum + k);
        vd magnitude = V::widen(V::loadf(w.synthesisMagnitude + k));
        // bin 0 stands for one real component, not a conjugate pair: half its
        // doubled magnitude (bin half always falls to the per-bin tail below)
        if (k == 0) magnitude[0] = magnitude[0] * 0.5;
        const vf reduced = V::loadf(reducedPhases + k);
        const vi exact = reduced == reduced;
        const vd p = V::widen(reduced);
        vd s = V::loadd(sines + k);
        vd c = V::loadd(cosines + k);
        // sin and cos of (signed) zero are exact: bins that receive nothing keep a
        // zero phase (docs/PITCH-KERNELS.md, "Zero phases")
        const vl zero = p == 0.0;
        s = zero ? p : s;
        c = zero ? V::splat(1.0) : c;
        // decided where both ends of the bound round alike (docs/PITCH-KERNELS.md,
        // "Deciding by both ends")
        const vd bound = zero ? V::splat(0.0) : V::splat(kApproxBound);
        const vf reLow = V::narrow(magnitude * (c - bound));
        const vf reHigh = V::narrow(magnitude * (c + bound));
        const vf imLow = V::narrow(magnitude * (s - bound));
        const vf imHigh = V::narrow(magnitude * (s + bound));
        const vi decided = exact & (V::fbits(reLow) == V::fbits(reHigh)) & (V::fbits(imLow) == V::fbits(imHigh));
        V::storef(w.phaseSum + k, reduced);
        V::storef(w.re + k, reLow);
        V::storef(w.im + k, imLow);
        if (V::allSet(decided)) continue;
        for (int l = 0; l < KW; ++l) {
            if (!decided[l]) synthesiseBin(w, k + l, phaseSumF[l]);
        }
    }
    for (std::int32_t k = grouped; k < bins; ++k) synthesiseBin(w, k, w.phaseSum[k]);
}

}  // namespace
