// SPDX-License-Identifier: ISC
// Plays one host session, decoded from arbitrary bytes, against the LV2
// plug-in through its descriptor alone, as an LV2 host drives it:
// instantiate at a rate the session picks, connect (before or after
// activate), activate, runs of any length with any control values (in and
// out of range, NaN, infinities), controls disconnected and connected to
// other memory between runs, deactivate and activate, cleanup. After every
// run it checks:
//   - no output sample is written outside the frame count (guard zones), and
//     separate inputs come back unchanged;
//   - the block size is the host's choice: a twin instance, given the same
//     controls, gets every run cut in two at a point the session chooses and
//     its buffers in place (each output on its own input), and its output
//     has the same bits;
//   - the delay readouts of both agree and lie in 0 .. the longest delay at
//     the instance's rate.
// Any bytes make a session, so the VST sessions of the fuzzer's corpus serve
// as LV2 sessions too.
//
// Used by the corpus replay test; single thread.
#pragma once

#include <lv2/core/lv2.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvorn::fuzz {

// Frames run per session at most (per instance), and of those, frames with a
// pitch stage at work: the phase vocoder costs far more per frame.
constexpr std::int64_t kMaxLv2FramesPerSession = 1 << 16;
constexpr std::int64_t kMaxLv2PitchFramesPerSession = 1 << 13;

// Plays the session that `data` encodes against two instances of
// `descriptor` (bundlePath as the host would pass it). Returns an empty text
// when every check held, else a description of the first broken one.
std::string runLv2Session(const LV2_Descriptor* descriptor, const char* bundlePath, const std::uint8_t* data,
                          std::size_t size);

}  // namespace kelvorn::fuzz
