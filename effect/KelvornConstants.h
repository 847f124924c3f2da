// SPDX-License-Identifier: ISC
// The effect's own facts, each written once: the delay lines, the pitch
// stage, the programs and the lengths of its texts. Every plug-in format,
// the generators and the tests read them. Compile-time constants; any thread.
#pragma once

#include <cstdint>

namespace kelvorn {

// Length of each wall's delay line and of every work block, in frames. The
// delays are fixed in samples: the same at every sample rate.
inline constexpr std::int32_t kCapacity = 132300;
// Longest stretch processed in one pass: a wall's write must not wrap onto
// positions the same pass still reads (the longest delay, capacity / 2).
inline constexpr std::int32_t kMaxPieceLength = kCapacity / 2;
// Frame size of every wall's pitch stage; the stage delays its stream by it.
inline constexpr std::int32_t kPitchFrameSize = 8192;
// The rate the pitch stage is told it runs at. It only enters through
// rounding (the bin width cancels out), and is the same at every host rate.
inline constexpr float kPitchStageRate = 44100.0f;

inline constexpr std::int32_t kNumPrograms = 16;
// Program names hold up to 24 characters; parameter names, labels and value
// texts up to 8.
inline constexpr std::int32_t kProgramNameLength = 24;
inline constexpr std::int32_t kParameterTextLength = 8;

}  // namespace kelvorn
