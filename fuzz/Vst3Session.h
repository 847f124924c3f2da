// SPDX-License-Identifier: ISC
// Plays one host session, decoded from arbitrary bytes, against the VST3
// plug-in through its factory alone, as a VST3 host drives it: the class
// from the factory, an instance and its interfaces by query, initialize,
// the stereo arrangement, setupProcessing at a rate and maximum block the
// session picks, setActive and setProcessing in the orders hosts use (and
// activation again at new settings), process calls of up to 8192 frames
// with parameter-change queues of several points each (any value, NaN and
// infinities included, the bypass, the program selector and IDs the plug-in
// does not have), the controller's values and texts both ways with odd
// values and odd texts, and the state saved and set back (sometimes cut
// short or corrupted, when setState must fail and change nothing).
//
// After every process call it checks:
//   - no output sample is written outside the frame count (guard zones), and
//     separate inputs come back unchanged;
//   - the output is finite and within the effect's ceiling;
//   - the block size is the host's choice: a twin instance gets the block
//     cut in two at a point the session chooses, in place (each output on
//     its own input), all the changes with the first part (a queue's last
//     point applies at the block's start) and none with the second, and its
//     output has the same bits;
//   - the tail of both is the same, "for ever" (0xFFFFFFFF) or at most one
//     wall's tail;
// and after every controller call, that every value it shows is within 0..1
// and every text it writes ends inside its 128 units.
//
// Single thread: the session plays the host's main and audio threads in
// turn, their calls never overlapping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "travesty/factory.h"

namespace kelvorn::fuzz {

// Frames processed per session at most (per instance), and of those, frames
// with a pitch stage at work: the phase vocoder costs far more per frame.
constexpr std::int64_t kMaxVst3FramesPerSession = 1 << 16;
constexpr std::int64_t kMaxVst3PitchFramesPerSession = 1 << 13;

// What the sessions did to the instance under test (not to its twin), for
// the fuzzer's summary.
struct Vst3SessionCounters {
    std::uint64_t sessions = 0;
    std::uint64_t pluginCalls = 0;  // every call of the plug-in but process
    std::uint64_t points = 0;       // parameter-change points handed to process
    std::uint64_t processCalls = 0;
    std::uint64_t frames = 0;
    std::uint64_t pitchFrames = 0;  // frames counted once per pitch stage that may be at work
};
const Vst3SessionCounters& vst3SessionCounters();
// The median frame count of the process calls so far.
std::uint32_t vst3MedianBlock();

// Plays the session that `data` encodes against two instances of the first
// class of `factory`. Returns an empty text when every check held, else a
// description of the first broken one.
std::string runVst3Session(v3_plugin_factory** factory, const std::uint8_t* data, std::size_t size);

}  // namespace kelvorn::fuzz
