// SPDX-License-Identifier: ISC
// KelvornCore for arrays: takes planar float or double audio (mono fed to
// both inputs, as the kelvorn command feeds a mono file), a list of
// parameter changes at given frames, and writes stereo output into a
// caller's contiguous (2, frames) buffer. Processing runs through work
// blocks obtained once in the constructor, so it allocates nothing; the
// processing is cut at every change's frame, which gives the bits a VST 2.4
// host gets when it cuts its blocks there and sets the value in between.
//
// Threads: one thread at a time per instance (the caller serialises; the
// Python binding refuses a second caller). process, tail and reset run
// without Python's lock; parameters and programs are the core's (any
// thread).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "KelvornCore.h"
#include "ParameterEvents.h"
#include "PlanarAudio.h"

class ArrayEffect {
public:
    // Frames per work block.
    static constexpr std::int64_t kBlockFrames = 4096;
    // Frames per block of the tail: the command's default block.
    static constexpr std::int64_t kTailBlockFrames = 512;

    ArrayEffect();  // may throw std::bad_alloc

    KelvornCore& core() { return *effect; }
    const KelvornCore& core() const { return *effect; }

    // Processes in.frames frames into out (left row, then right row, each
    // in.frames long). Events must be sorted by frame, with frames in
    // 0..in.frames; those at in.frames are applied after the last frame.
    template <typename Sample>
    void process(const PlanarAudio<Sample>& in, Sample* out, const ParameterEvents& events);

    // Silence through the effect until its output has stayed quiet as long
    // as `kelvorn render` waits (or exactly `seconds`, faded at the end),
    // as interleaved stereo frames. Allocates the frames it returns.
    std::vector<float> tail(double sampleRate, double seconds = -1.0);

private:
    template <typename Sample>
    void processStretch(const PlanarAudio<Sample>& in, Sample* out, std::int64_t from, std::int64_t to);

    std::unique_ptr<KelvornCore> effect;
    std::unique_ptr<float[]> work;  // four blocks: left and right in, left and right out
};
