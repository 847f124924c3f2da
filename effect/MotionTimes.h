// SPDX-License-Identifier: ISC
// How fast the effect follows a moving control, in seconds, and the same
// times in samples at the host's rate. The times are the same at every rate
// and every block size:
// - gains, the dry level and the angle ramp to a new value over kRampSeconds;
// - a delay that changes by up to kGlideJumpSeconds glides to the new
//   length (the reflection bends in pitch like tape, by at most
//   kGlideMaxSpeed), following with the time constant kGlideSeconds;
//   a larger change fades the old reflection out and the new one in over
//   kFadeSeconds, with silence between them where the delay grew;
// - a pitch stage fades in over kFadeSeconds once it is warm, and out
//   over kFadeSeconds when the pitch returns to the unity band;
// - the bypass fades between the effect and the dry input over kFadeSeconds.
// Any thread; pure.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kelvorn {

inline constexpr double kRampSeconds = 0.005;
inline constexpr double kGlideSeconds = 0.010;
inline constexpr double kGlideMaxSpeed = 0.25;
inline constexpr double kGlideJumpSeconds = 0.050;
inline constexpr double kFadeSeconds = 0.005;
inline constexpr float kDefaultSampleRate = 44100.0f;
// The rates the times are reckoned at: any other is taken as the nearest.
inline constexpr double kLowestMotionRate = 8000.0;
inline constexpr double kHighestMotionRate = 768000.0;

// The times above in samples (or per sample) at one sample rate.
struct MotionLengths {
    std::int32_t ramp;       // samples of a gain, dry level or angle ramp
    std::int32_t fade;       // samples of a crossfade
    std::int32_t glideJump;  // delay changes above this many samples fade instead of gliding
    double glideRate;        // share of the remaining delay change made per sample

    static MotionLengths at(float sampleRate) {
        const double rate = std::isfinite(sampleRate) && sampleRate > 0.0f
                                ? std::clamp(static_cast<double>(sampleRate), kLowestMotionRate, kHighestMotionRate)
                                : static_cast<double>(kDefaultSampleRate);
        return {samples(kRampSeconds, rate), samples(kFadeSeconds, rate), samples(kGlideJumpSeconds, rate),
                1.0 / std::fmax(kGlideSeconds * rate, 1.0)};
    }

private:
    static std::int32_t samples(double seconds, double rate) {
        return static_cast<std::int32_t>(std::fmax(std::round(seconds * rate), 1.0));
    }
};

}  // namespace kelvorn
