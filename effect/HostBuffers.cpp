// SPDX-License-Identifier: ISC
#include "HostBuffers.h"

#include <algorithm>

#include "KelvornCore.h"

namespace {

// Whether `frames` samples at a and at b share any memory.
bool overlap(const float* a, const float* b, std::uint32_t frames) {
    const auto x = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(a));
    const auto y = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(b));
    const std::uint64_t bytes = static_cast<std::uint64_t>(frames) * sizeof(float);
    return x < y + bytes && y < x + bytes;
}

// The core supports an output on its own channel's input and the right
// output on the left input, each exactly on it; any other output that
// shares memory with an input needs the input copied first.
bool needsCopy(const float* const in[2], float* const out[2], int channel, std::uint32_t frames) {
    for (int o = 0; o < 2; ++o) {
        if (out[o] == nullptr || !overlap(in[channel], out[o], frames)) continue;
        const bool supported = in[channel] == out[o] && (o == channel || (channel == 0 && o == 1));
        if (!supported) return true;
    }
    return false;
}

}  // namespace

HostBuffers::HostBuffers() : silence(std::make_unique<float[]>(kChunk)) {
    for (int c = 0; c < 2; ++c) {
        aside[c] = std::make_unique<float[]>(kChunk);
        scratch[c] = std::make_unique<float[]>(kChunk);
    }
}

void HostBuffers::process(KelvornCore& core, const float* inLeft, const float* inRight, float* outLeft,
                          float* outRight, std::uint32_t frames) {
    if (frames == 0) return;
    const float* const in[2] = {inLeft, inRight};
    float* const out[2] = {outLeft, outRight};
    bool copy[2] = {false, false};
    bool whole = true;  // every buffer there and no copy needed
    for (int c = 0; c < 2; ++c) {
        copy[c] = in[c] != nullptr && needsCopy(in, out, c, frames);
        whole = whole && in[c] != nullptr && out[c] != nullptr && !copy[c];
    }
    if (!whole) {
        processCopying(core, in, out, frames, copy);
        return;
    }
    // The core takes any number of frames; hosts count them unsigned.
    for (std::uint32_t done = 0; done < frames;) {
        const auto n = static_cast<std::int32_t>(std::min<std::uint32_t>(frames - done, 1u << 30));
        core.process(inLeft + done, inRight + done, outLeft + done, outRight + done, n);
        done += static_cast<std::uint32_t>(n);
    }
}

// The core's output does not depend on how a stream is cut into calls, so
// processing in passes of the chunk length gives the same samples.
void HostBuffers::processCopying(KelvornCore& core, const float* const in[2], float* const out[2],
                                 std::uint32_t frames, const bool copy[2]) {
    for (std::uint32_t done = 0; done < frames;) {
        const auto n = static_cast<std::int32_t>(std::min<std::uint32_t>(frames - done, kChunk));
        const float* source[2];
        float* target[2];
        for (int c = 0; c < 2; ++c) {
            source[c] = in[c] ? in[c] + done : silence.get();
            if (copy[c]) {
                std::copy_n(source[c], n, aside[c].get());
                source[c] = aside[c].get();
            }
            target[c] = out[c] ? out[c] + done : scratch[c].get();
        }
        core.process(source[0], source[1], target[0], target[1], n);
        done += static_cast<std::uint32_t>(n);
    }
}
