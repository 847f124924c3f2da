// SPDX-License-Identifier: ISC
// Audio as Python hands it over: `channels` rows (1 or 2) of `frames`
// samples of float or double, each row and sample reached through a stride
// counted in elements, so that numpy's views (transposed, sliced) need no
// copy. Plain data; any thread, as long as the memory stays.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

template <typename Sample>
struct PlanarAudio {
    const Sample* data = nullptr;
    int channels = 0;
    std::int64_t frames = 0;
    std::ptrdiff_t channelStride = 0;
    std::ptrdiff_t frameStride = 1;

    Sample at(int channel, std::int64_t frame) const {
        return data[channel * channelStride + static_cast<std::ptrdiff_t>(frame) * frameStride];
    }

    // Whether every sample is a finite float (no NaN, no infinity, no double
    // beyond the float range).
    bool allFinite() const {
        for (int c = 0; c < channels; ++c)
            for (std::int64_t i = 0; i < frames; ++i)
                if (!std::isfinite(static_cast<float>(at(c, i)))) return false;
        return true;
    }
};
