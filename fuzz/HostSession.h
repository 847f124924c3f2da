// SPDX-License-Identifier: ISC
// Plays one host session, decoded from arbitrary bytes, against a plug-in
// instance reached only through its record, and checks after every step what
// any host may rely on:
//   - no output sample is written outside the frame count (guard zones around
//     every buffer, text buffers included);
//   - input buffers that are not also outputs come back unchanged;
//   - with finite input of moderate level (|x| <= 1) and every parameter in
//     0..1, the output is finite whenever the walls' loop cannot grow (wall 2
//     off, or both gain factors at most 0.5 and no pitch stage in the loop);
//   - after anything else (non-finite or huge input, parameters outside 0..1,
//     a loop that may grow), a resume followed by a few seconds of such input
//     makes the output finite again;
//   - the block size is the host's choice, not the user's: a second instance
//     receives the same session with each block split into smaller blocks at
//     points the session chooses (every other action stays where it was,
//     between the original blocks), and its output has the same bits;
//   - so do the supported buffer layouts: the twin gets each block in
//     another layout (separate, in place, right output on the left input);
//   - sound that has died away stays away: once input and output have been
//     silent longer than anything can take to come back at that stretch's
//     settings, no parameter, program, resume or block size brings sound
//     back while the input stays silent;
//   - instances share nothing: a third instance (the neighbour) processes
//     blocks of its own between the instance's and the twin's blocks now and
//     then, and the two still agree.
//
// The session's first byte chooses the pitch stage's kernel level (the
// switch KELVORN_SIMD sets), the rest are its steps.
//
// Used by the libFuzzer target and by the corpus replay test; single thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "VstInterface.h"

namespace kelvorn::fuzz {

// Steps per session at most.
constexpr int kMaxSteps = 960;

// Frames processed per session at most, so that one input stays well under
// a second even under the sanitizers.
constexpr std::int64_t kMaxFramesPerSession = 1 << 21;

// Frames passed through a pitch stage per session at most (counted once per
// stage at work): the phase vocoder costs far more per frame than the rest.
constexpr std::int64_t kMaxPitchFramesPerSession = 1 << 14;

// The kernel levels a session can ask for: the processor's best, or that
// lowered to AVX2 or to SSE2 (never above what the processor runs).
constexpr int kKernelLevels = 3;
// The level the session that `data` encodes asks for (0 .. kKernelLevels - 1).
int sessionKernelLevel(const std::uint8_t* data, std::size_t size);
// A new instance from `entry` whose pitch stages run at kernel level `level`.
AEffect* createInstance(VstPluginMainProc entry, int level);

// Frames of qualifying input after a resume before finite output is required
// again: three seconds at the construction rate.
constexpr std::int64_t kRecoveryFrames = 3 * 44100;

// What the sessions of this process did with the instance under test (its
// twin and any comparison instance are not counted): host actions are
// dispatcher calls, parameter sets and processing calls.
struct SessionCounters {
    std::uint64_t sessions = 0;
    std::uint64_t dispatcherCalls = 0;
    std::uint64_t parameterSets = 0;
    std::uint64_t processingCalls = 0;
    std::uint64_t frames = 0;  // frames of the processing calls (0 for counts of 0 or less)
    std::uint64_t pitchFrames = 0;  // of those, frames through a pitch stage (once per stage at work)
    std::uint64_t actions() const { return dispatcherCalls + parameterSets + processingCalls; }
};
SessionCounters& sessionCounters();
// The median frame count of the processing calls so far.
std::uint64_t medianBlockLength();

// Creates an instance, its twin and the neighbour with `entry`, plays the
// session that `data` encodes and closes them. Returns an empty text when every check
// held, else a description of the first broken one.
std::string runHostSession(VstPluginMainProc entry, const std::uint8_t* data, std::size_t size);

// Plays the session that `data` encodes against `effect`, its twin and the
// neighbour, made at the session's kernel level and in their initial state,
// and leaves them open unless the session closed them (all three).
struct SessionOutcome {
    std::string broken;  // empty when every check held
    bool closed;         // the session closed both instances
};
SessionOutcome playHostSession(AEffect* effect, AEffect* twin, AEffect* neighbour, const std::uint8_t* data,
                               std::size_t size);

}  // namespace kelvorn::fuzz
