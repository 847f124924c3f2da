// SPDX-License-Identifier: ISC
#include "BinRemap.h"

#include "SubnormalFlush.h"

#include <algorithm>

namespace {

// k * f of a float f and a bin k below 2^24 is exact in double (at most
// 24 + 24 significant bits), and so is every sum of such products that is
// itself one: running products give the literal ones without rounding.

// Factors below 1: several bins may land on one, so each adds onto it.
void gatherBins(double f, std::int32_t half, const float* magnitude, const float* frequency,
                float* outMagnitude, float* outFrequency) {
    double kf = 0.0;
    for (std::int32_t k = 0; k <= half; ++k, kf += f) {
        const std::int32_t index = static_cast<std::int32_t>(kf);  // kf < k <= half
        // float + float rounded once: the same as in double and then rounded
        outMagnitude[index] = outMagnitude[index] + magnitude[k];
        outFrequency[index] = kelvorn::narrowFlushed(frequency[k] * f);
    }
}

// The last bin k whose product k * f lands at or below half (f >= 1). The
// quotient is only an estimate; the exact products decide.
std::int32_t lastLandingBin(double f, std::int32_t half) {
    const double end = half + 1.0;  // a product lands while it is below this
    const double estimate = end / f;
    std::int32_t k = estimate >= half ? half : static_cast<std::int32_t>(estimate);
    while (k < half && (k + 1) * f < end) ++k;
    while (k > 0 && k * f >= end) --k;
    return k;
}

// Factors of 1 and above: products at least 1 apart land on distinct bins,
// so each landing bin is written once, as the zero it held plus the
// magnitude (which keeps the literal sign of a zero magnitude). Four
// independent running products, each advancing by 4f.
void spreadBins(double f, std::int32_t last, const float* magnitude, const float* frequency,
                float* outMagnitude, float* outFrequency) {
    const auto land = [&](double product, std::int32_t k) {
        const auto index = static_cast<std::int32_t>(product);
        outMagnitude[index] = 0.0f + magnitude[k];
        outFrequency[index] = kelvorn::narrowFlushed(frequency[k] * f);
    };
    const double stride = 4.0 * f;
    double p0 = 0.0, p1 = f, p2 = 2.0 * f, p3 = 3.0 * f;
    std::int32_t k = 0;
    for (; k + 3 <= last; k += 4, p0 += stride, p1 += stride, p2 += stride, p3 += stride) {
        land(p0, k);
        land(p1, k + 1);
        land(p2, k + 2);
        land(p3, k + 3);
    }
    for (; k <= last; ++k) land(k * f, k);
}

}  // namespace

void remapBins(float factor, std::int32_t half, const float* analysisMagnitude,
               const float* analysisFrequency, float* synthesisMagnitude, float* synthesisFrequency) {
    std::fill(synthesisMagnitude, synthesisMagnitude + half + 1, 0.0f);
    std::fill(synthesisFrequency, synthesisFrequency + half + 1, 0.0f);
    const double f = factor;
    if (f < 1.0) {
        gatherBins(f, half, analysisMagnitude, analysisFrequency, synthesisMagnitude, synthesisFrequency);
    } else {
        spreadBins(f, lastLandingBin(f, half), analysisMagnitude, analysisFrequency, synthesisMagnitude,
                   synthesisFrequency);
    }
}
