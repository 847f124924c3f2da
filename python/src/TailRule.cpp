// SPDX-License-Identifier: ISC
#include "TailRule.h"

#include <algorithm>
#include <cmath>

#include "KelvornParameters.h"
#include "RenderJob.h"

namespace {

std::int64_t fadeFrames(double sampleRate) {
    // At least one frame, so even a very low rate gets a fade.
    return std::max<std::int64_t>(1, std::llround(kTailFadeSeconds * sampleRate));
}

}  // namespace

std::int64_t quietWindow(const KelvornCore& effect, double sampleRate) {
    std::int64_t delays = 0;
    for (int i = 0; i < kelvorn::kNumParams; ++i)
        delays += std::max<std::int32_t>(0, kelvornDelaySamples(i, effect.getParameter(i)));
    // The longer of 3 s and the delays' sum plus one frame. At 48000 Hz the 3 s are 144000 frames,
    // so a delay total of 200000 gives 200001; negative delays add nothing.
    return std::max<std::int64_t>(std::llround(kKelvornQuietSeconds * sampleRate), delays + 1);
}

TailDetector tailUntilQuiet(const KelvornCore& effect, double sampleRate) {
    // The cap and the fade are rounded to whole frames at this rate.
    return TailDetector::untilQuiet(quietWindow(effect, sampleRate), std::llround(kTailCapSeconds * sampleRate),
                                    fadeFrames(sampleRate));
}

TailDetector fixedTail(double seconds, double sampleRate) {
    return TailDetector::fixedLength(std::llround(seconds * sampleRate), fadeFrames(sampleRate));
}
