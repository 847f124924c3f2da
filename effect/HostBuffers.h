// SPDX-License-Identifier: ISC
// HostBuffers: hands a host's stereo buffers to KelvornCore::process in
// whatever way the host lays them out. Hosts may share one buffer between an
// input and an output (in place), hand the same scratch buffer to a missing
// input and a missing output at once, or give no buffer at all for a
// channel. The core reads each input sample before it writes the output
// sample of the same index on the input's own channel, and reads the left
// input before it writes the right output; any other sharing would overwrite
// input not yet read, so such an input is copied aside first. A missing
// input counts as silence; a missing output is processed into scratch memory
// and dropped, so the effect's time runs on as the host's does. Hosts share
// whole buffers; an output that overlaps an input at an offset is never a
// fault either, but its samples are right only where the output lies
// before the input.
//
// Threads: construction on the host's main thread (it allocates; may throw
// std::bad_alloc); process on the audio thread (no allocation, lock or
// system call).
#pragma once

#include <cstdint>
#include <memory>

class KelvornCore;

class HostBuffers {
public:
    HostBuffers();

    // Processes `frames` frames; any pointer may be null.
    void process(KelvornCore& core, const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                 std::uint32_t frames);

    // Frames copied aside per pass when an input must be kept from an output.
    static constexpr std::int32_t kChunk = 4096;

private:
    void processCopying(KelvornCore& core, const float* const in[2], float* const out[2], std::uint32_t frames,
                        const bool copy[2]);

    std::unique_ptr<float[]> aside[2];
    std::unique_ptr<float[]> silence;  // zero, for a missing input
    std::unique_ptr<float[]> scratch[2];  // for a missing output
};
