// SPDX-License-Identifier: ISC
// Plays one host session, decoded from arbitrary bytes, against the CLAP
// plug-in through its entry alone, as a CLAP host drives it: the factory,
// create_plugin with a small host offering the parameter and tail
// extensions, init, activate at a rate and with frame bounds the session
// picks, start and stop processing, process calls of up to 8192 frames with
// parameter-value events anywhere in the block (sorted by time; any value,
// NaN and infinities included, the bypass, the program choice and IDs the
// plug-in does not have), flushes outside processing, reset, deactivate and
// activate again, the state saved and loaded back (sometimes cut short or
// corrupted, when the load must refuse and change nothing), and value texts
// both ways for any ID with odd values and odd texts in small buffers.
//
// After every process call it checks:
//   - no output sample is written outside the frame count (guard zones), and
//     separate inputs come back unchanged;
//   - the output is finite and within the effect's ceiling;
//   - the block size is the host's choice: a twin instance, given the same
//     events, gets the block cut in two at a point the session chooses with
//     its buffers in place (each output on its own input), each event in the
//     part it falls in with its time shifted, and its output has the same
//     bits;
//   - the tail of both is the same, "for ever" (0x7FFFFFFF) or at most one
//     wall's tail;
// and after every call that may move a value, that each parameter's value
// lies within its range. Any bytes make a session, so the VST sessions of
// the fuzzer's corpus serve as CLAP sessions too.
//
// Single thread: the session plays the host's main and audio threads in
// turn, as CLAP allows when their calls do not overlap.
#pragma once

#include <clap/entry.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvorn::fuzz {

// Frames processed per session at most (per instance), and of those, frames
// with a pitch stage at work: the phase vocoder costs far more per frame.
constexpr std::int64_t kMaxClapFramesPerSession = 1 << 16;
constexpr std::int64_t kMaxClapPitchFramesPerSession = 1 << 13;

// What the sessions did to the instance under test (not to its twin), for
// the fuzzer's summary.
struct ClapSessionCounters {
    std::uint64_t sessions = 0;
    std::uint64_t pluginCalls = 0;  // every call of the plug-in but process
    std::uint64_t events = 0;       // parameter events handed in (process and flush)
    std::uint64_t processCalls = 0;
    std::uint64_t frames = 0;
    std::uint64_t pitchFrames = 0;  // frames counted once per pitch stage that may be at work
};
const ClapSessionCounters& clapSessionCounters();
// The median frame count of the process calls so far.
std::uint32_t clapMedianBlock();

// Plays the session that `data` encodes against two instances from the
// plug-in factory of `entry`, which the caller has initialized. Returns an
// empty text when every check held, else a description of the first broken
// one.
std::string runClapSession(const clap_plugin_entry_t* entry, const std::uint8_t* data, std::size_t size);

}  // namespace kelvorn::fuzz
