// SPDX-License-Identifier: ISC
// An audio channel with guard zones either side of the frames a plug-in may
// touch, to see a write outside them. Single thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kelvorn::fuzz {

inline constexpr std::size_t kGuard = 16;
inline constexpr float kGuardValue = 1234.5f;

struct GuardedChannel {
    explicit GuardedChannel(std::uint32_t frames) : samples(frames + 2 * kGuard, kGuardValue) {}
    float* frames() { return samples.data() + kGuard; }
    const float* frames() const { return samples.data() + kGuard; }
    bool guardsIntact(std::uint32_t frames) const {
        for (std::size_t i = 0; i < kGuard; ++i)
            if (std::memcmp(&samples[i], &kGuardValue, sizeof(float)) != 0 ||
                std::memcmp(&samples[kGuard + frames + i], &kGuardValue, sizeof(float)) != 0)
                return false;
        return true;
    }
    std::vector<float> samples;
};

}  // namespace kelvorn::fuzz
