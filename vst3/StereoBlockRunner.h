// SPDX-License-Identifier: ISC
// StereoBlockRunner: hands a host's stereo buffers to the core whatever the
// host made of them. A missing input (a null pointer) reads silence; a
// missing output is written into memory of our own and discarded. The core
// allows an output on its own channel's input and the right output on the
// left input (KelvornCore.h); an input that shares memory with an output in
// any other way (the left output on the right input, one scratch buffer
// handed as a missing input and a missing output) is copied aside first.
// Hosts share whole buffers: an output that overlaps an input at an offset
// is treated the same way, which keeps the samples right only where the
// output lies before the input (never a fault, though). Where memory of our own is used, the block is processed in
// chunks of kChunk frames: the core's output does not depend on how a stream
// is cut into calls, so the samples are the same.
//
// Threads: construction on the host's main thread (it allocates); run on
// the audio thread: no allocation, no lock, no system call.
#pragma once

#include <cstdint>
#include <memory>

class KelvornCore;

class StereoBlockRunner {
public:
    static constexpr std::int32_t kChunk = 4096;

    // May throw std::bad_alloc.
    StereoBlockRunner();

    void run(KelvornCore& core, const float* inLeft, const float* inRight, float* outLeft, float* outRight,
             std::int32_t frames);

private:
    // Whether input `channel` must be copied before the core may write the outputs.
    static bool inputNeedsCopy(const float* const in[2], float* const out[2], int channel, std::int32_t frames);
    void runChunked(KelvornCore& core, const float* const in[2], float* const out[2], const bool copy[2],
                    std::int32_t frames);

    std::unique_ptr<float[]> silence;  // zero, never written
    std::unique_ptr<float[]> sink[2];  // the outputs nobody reads
    std::unique_ptr<float[]> aside[2];
};
