// SPDX-License-Identifier: ISC
#include "BinRemap.h"

#include "SubnormalFlush.h"

void remapBins(float factor, std::int32_t half, const float* analysisMagnitude,
               const float* analysisFrequency, float* synthesisMagnitude, float* synthesisFrequency) {
    for (std::int32_t k = 0; k <= half; ++k) {
        synthesisMagnitude[k] = 0.0f;
        synthesisFrequency[k] = 0.0f;
    }
    const double f = factor;
    // k * f of a float and a bin below 2^24 is exact in double, so adding f
    // once per bin gives the same products without a multiplication; they
    // grow with k (f > 0), so the first beyond half ends the loop
    double kf = 0.0;
    for (std::int32_t k = 0; k <= half; ++k, kf += f) {
        const std::int32_t index = static_cast<std::int32_t>(kf);
        if (index > half) break;
        // float + float rounded once: the same as in double and then rounded
        synthesisMagnitude[index] = synthesisMagnitude[index] + analysisMagnitude[k];
        synthesisFrequency[index] = kelvorn::narrowFlushed(analysisFrequency[k] * f);
    }
}
