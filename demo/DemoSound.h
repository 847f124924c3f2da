// SPDX-License-Identifier: ISC
// The built-in demo sound, for hearing the effect on a machine with no audio
// at hand: four plucked notes, a noise burst and a click, 3 seconds at
// 44100 Hz, one channel (players put it on both). Deterministic: every frame
// has the same sample on every machine and in every run. The command renders
// it when given no input file; the web page plays it. Pure; any thread.
#pragma once

#include <cstdint>

namespace kelvorn {

inline constexpr int kDemoRate = 44100;
inline constexpr std::int64_t kDemoFrames = 3 * kDemoRate;

// The demo's sample at `frame` (0 .. kDemoFrames-1; silence elsewhere is the
// caller's to add).
float demoSample(std::int64_t frame);

}  // namespace kelvorn
