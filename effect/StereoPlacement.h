// SPDX-License-Identifier: ISC
// Spreading one mono reflection over left and right: the near side keeps the
// full level, the far side falls linearly to silence at the extreme.
// Audio thread; pure, allocates nothing.
#pragma once

#include <cstdint>

#include "SubnormalFlush.h"

// Wall 2's position: wall 1's mirrored about the centre.
inline float mirroredPosition(float position) {
    return static_cast<float>((static_cast<double>(position) - 1.0) * -1.0);
}

// position 0.0 is hard left, 1.0 hard right, 0.5 (or NaN) centre.
inline void placeStereo(const float* source, float* left, float* right, std::int32_t frames,
                        float position) {
    const double p = position;
    if (p > 0.5) {
        const double farGain = 2.0 * (1.0 - p);
        for (std::int32_t i = 0; i < frames; ++i) {
            left[i] = kelvorn::narrowFlushed(farGain * static_cast<double>(source[i]));
            right[i] = source[i];
        }
    } else if (p < 0.5) {
        const double farGain = 2.0 * p;
        for (std::int32_t i = 0; i < frames; ++i) {
            left[i] = source[i];
            right[i] = kelvorn::narrowFlushed(farGain * static_cast<double>(source[i]));
        }
    } else {
        for (std::int32_t i = 0; i < frames; ++i) {
            left[i] = source[i];
            right[i] = source[i];
        }
    }
}
