// SPDX-License-Identifier: ISC
#include "StereoBlockRunner.h"

#include <algorithm>
#include <cstdint>

#include "KelvornCore.h"

// Allocates the five kChunk-float buffers up front, so run never allocates. make_unique for an
// array value-initialises it, so silence starts as zeros, and nothing ever writes to it.
StereoBlockRunner::StereoBlockRunner()
    : silence(std::make_unique<float[]>(kChunk)),
      sink{std::make_unique<float[]>(kChunk), std::make_unique<float[]>(kChunk)},
      aside{std::make_unique<float[]>(kChunk), std::make_unique<float[]>(kChunk)} {}

namespace {

// The two byte ranges [x, x+bytes) and [y, y+bytes) intersect when each one starts before the
// other ends. For example, with frames 4 (16 bytes), a at 0x1000 and b at 0x1008 overlap, because
// 0x1000 < 0x1018 and 0x1008 < 0x1010.
bool overlap(const float* a, const float* b, std::int32_t frames) {
    const auto x = reinterpret_cast<std::uintptr_t>(a);
    const auto y = reinterpret_cast<std::uintptr_t>(b);
    const auto bytes = static_cast<std::uintptr_t>(frames) * sizeof(float);
    return x < y + bytes && y < x + bytes;
}

}  // namespace

bool StereoBlockRunner::inputNeedsCopy(const float* const in[2], float* const out[2], int channel,
                                       std::int32_t frames) {
    for (int o = 0; o < 2; ++o) {
        if (!overlap(in[channel], out[o], frames)) continue;
        // Only an exact match of start addresses can pass: out[channel] on its own input, or the
        // right output on the left input. in[1] == out[0], or any overlap at an offset, needs a
        // copy.
        const bool allowed = in[channel] == out[o] && (o == channel || (channel == 0 && o == 1));
        if (!allowed) return true;
    }
    return false;
}

void StereoBlockRunner::run(KelvornCore& core, const float* inLeft, const float* inRight, float* outLeft,
                            float* outRight, std::int32_t frames) {
    if (frames <= 0) return;
    // When both inputs are null, both channels read the same silence buffer.
    const float* const in[2] = {inLeft ? inLeft : silence.get(), inRight ? inRight : silence.get()};
    float* const out[2] = {outLeft ? outLeft : sink[0].get(), outRight ? outRight : sink[1].get()};
    const bool copy[2] = {inputNeedsCopy(in, out, 0, frames), inputNeedsCopy(in, out, 1, frames)};
    // Our own buffers hold only kChunk frames, so any substitution forces the chunked path.
    const bool ownMemory = !inLeft || !inRight || !outLeft || !outRight || copy[0] || copy[1];
    if (!ownMemory) {
        core.process(in[0], in[1], out[0], out[1], frames);
        return;
    }
    runChunked(core, in, out, copy, frames);
}

void StereoBlockRunner::runChunked(KelvornCore& core, const float* const in[2], float* const out[2],
                                   const bool copy[2], std::int32_t frames) {
    // For example, 10000 frames run as chunks of 4096, 4096 and 1808.
    for (std::int32_t done = 0; done < frames;) {
        const std::int32_t n = std::min(kChunk, frames - done);
        const float* chunkIn[2];
        float* chunkOut[2];
        for (int c = 0; c < 2; ++c) {
            // our own buffers are used from their start in every chunk
            chunkIn[c] = in[c] == silence.get() ? in[c] : in[c] + done;
            chunkOut[c] = out[c] == sink[c].get() ? out[c] : out[c] + done;
            // The input is copied before the core runs, so its writes cannot overwrite samples it
            // has not read yet. Since n never exceeds kChunk, the copy fits in aside.
            if (copy[c]) {
                std::copy_n(chunkIn[c], n, aside[c].get());
                chunkIn[c] = aside[c].get();
            }
        }
        core.process(chunkIn[0], chunkIn[1], chunkOut[0], chunkOut[1], n);
        done += n;
    }
}
