// SPDX-License-Identifier: ISC
#include "SpectralBins.h"

#include "PhaseWrap.h"
#include "SubnormalFlush.h"

#include <cmath>

namespace {
constexpr double kTwoPi = 6.283185307179586;
}

bool analyseBin(const SpectralWork& work, std::int32_t k, float previousPhase) {
    const double re = work.re[k];
    const double im = work.im[k];
    const double magnitude = 2.0 * std::sqrt(re * re + im * im);
    const double phase = std::atan2(im, re);
    double d = phase - previousPhase;
    work.previousPhase[k] = kelvorn::narrowFlushed(phase);
    d = d - k * work.expected;
    const bool finite = wrapPhase(d);
    work.analysisMagnitude[k] = kelvorn::narrowFlushed(magnitude);
    work.analysisFrequency[k] = kelvorn::narrowFlushed((d * 32 / kTwoPi) * work.binWidth + k * work.binWidth);
    return finite;
}

void synthesiseBin(const SpectralWork& work, std::int32_t k, float phaseSum) {
    double magnitude = work.synthesisMagnitude[k];
    // Analysis doubles every magnitude because bins 1 .. half - 1 each stand
    // for a pair of conjugate bins; bins 0 and half stand for one real
    // component each, so they get their single share back here (exact).
    if (k == 0 || k == work.half) magnitude = magnitude * 0.5;
    const double t = (work.synthesisFrequency[k] - k * work.binWidth) / work.binWidth * kTwoPi * 0.03125 +
                     k * work.expected;
    // Reduced at every frame: a float that only grows would run out of precision.
    const float reduced = kelvorn::narrowFlushed(std::remainder(phaseSum + t, kTwoPi));
    work.phaseSum[k] = reduced;
    const double p = reduced;
    work.re[k] = kelvorn::narrowFlushed(magnitude * std::cos(p));
    work.im[k] = kelvorn::narrowFlushed(magnitude * std::sin(p));
}
