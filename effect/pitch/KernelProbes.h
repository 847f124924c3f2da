// SPDX-License-Identifier: ISC
// KernelProbes: the approximations and the analysis's phase chain alone, on
// arrays, for the tests that hold them to their bounds. Counts are a
// multiple of 8 (of every level's width).
#pragma once

#include "KernelAtan2.h"
#include "KernelPhaseChain.h"
#include "KernelSinCos.h"
#include "KernelVectors.h"

#include <cstdint>
#include <cstring>

namespace {

// Runs Atan2::value on count inputs, KW lanes at a time. memcpy writes the result lanes, so out
// needs no vector alignment.
template <class V>
void atan2Values(const double* y, const double* x, double* out, std::int32_t count) {
    for (std::int32_t i = 0; i < count; i += V::kw) {
        const typename V::vd r = Atan2<V>::value(V::loadd(y + i), V::loadd(x + i));
        std::memcpy(out + i, &r, sizeof r);
    }
}

template <class V>
void phaseChainValues(const double* phaseLow, const float* previous, const double* bin, double expected,
                      double binWidth, float* previousOut, float* frequencyOut, std::int32_t* decided,
                      std::int32_t count) {
    for (std::int32_t i = 0; i < count; i += V::kw) {
        // bin holds bin indices as doubles. They scale expected and binWidth just as analyse
        // scales them by the lane index.
        const typename V::vd kd = V::loadd(bin + i);
        // No exactPhase mask is passed, so every lane is checked against kPreviousMargin.
        const typename PhaseChain<V>::Result c =
            PhaseChain<V>::compute(V::loadd(phaseLow + i), V::widen(V::loadf(previous + i)), kd * expected,
                                   kd * binWidth, V::splat(kSixteenOverPi * binWidth),
                                   V::splat(kFrequencyMargin * binWidth));
        V::storef(previousOut + i, c.previous);
        V::storef(frequencyOut + i, c.frequency);
        // Each lane of decided receives the comparison mask: -1 where both ends agree, 0
        // otherwise.
        std::memcpy(decided + i, &c.decided, sizeof c.decided);
    }
}

template <class V>
void sinCosValues(const double* p, double* s, double* c, std::int32_t count) {
    for (std::int32_t i = 0; i < count; i += V::kw) {
        typename V::vd vs, vc;
        // The inputs must satisfy SinCos's own range, |p| <= 3.2.
        SinCos<V>::values(V::loadd(p + i), vs, vc);
        std::memcpy(s + i, &vs, sizeof vs);
        std::memcpy(c + i, &vc, sizeof vc);
    }
}

}  // namespace
