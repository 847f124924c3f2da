// SPDX-License-Identifier: ISC
#include "DemoSignal.h"

std::size_t DemoSignal::read(float* interleaved, std::size_t wanted) {
    std::size_t n = 0;
    // Each mono sample goes to both channels; past kFrames it returns fewer frames, then 0.
    for (; n < wanted && position < kFrames; ++n, ++position) {
        const float s = kelvorn::demoSample(position);
        interleaved[2 * n] = s;
        interleaved[2 * n + 1] = s;
    }
    return n;
}
