// SPDX-License-Identifier: ISC
// PitchFrameBuffers: the arrays a pitch stage keeps from frame to frame and
// works in, with the tables of its frame size, laid out once: the kernels'
// speed depends on the arrays' distances from each other, so the stage and
// its benchmark share this layout.
//
// Audio thread (inside PitchShifter::shift), or any thread that owns it.
#pragma once

#include "SpectralWork.h"
#include "TransformTables.h"

#include <cstdint>

struct PitchFrameBuffers {
    static constexpr std::int32_t kMaxFrameSize = TransformTables::kMaxFrameSize;
    static constexpr std::int32_t kMaxBins = kMaxFrameSize / 2 + 1;

    // Every array back to zero (the tables stay).
    void clear();

    // What the kernels work on for one frame of the prepared frame size, with
    // kernels of the given rows; allocates nothing.
    SpectralWork work(std::int32_t rows, float factor, float sampleRate);

    TransformTables tables;
    alignas(64) float inputFifo[kMaxFrameSize];
    alignas(64) float outputFifo[kMaxFrameSize / 32];
    // The transform reads and writes these four at the same index together:
    // a cache line between each keeps them from sharing their addresses'
    // low twelve bits, which the processor would take for a store it must
    // wait for.
    alignas(64) float spectrumRe[kMaxFrameSize];
    [[maybe_unused]] float stagger1[16];
    alignas(64) float spectrumIm[kMaxFrameSize];
    [[maybe_unused]] float stagger2[16];
    alignas(64) float rowRe[kMaxFrameSize];
    [[maybe_unused]] float stagger3[16];
    alignas(64) float rowIm[kMaxFrameSize];
    alignas(64) float previousPhase[kMaxBins];
    alignas(64) float phaseSum[kMaxBins];
    // frameSize values in use; the step beyond them stays 0.0 and is moved in
    alignas(64) float overlapAccumulator[kMaxFrameSize + kMaxFrameSize / 32];
    alignas(64) float analysisFrequency[kMaxBins];
    alignas(64) float analysisMagnitude[kMaxBins];
    alignas(64) float synthesisMagnitude[kMaxBins];
    alignas(64) float synthesisFrequency[kMaxBins];
};
