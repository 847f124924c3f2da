// SPDX-License-Identifier: ISC
#include "PitchShifter.h"

#include "BinRemap.h"

#include <algorithm>
#include <cstring>

PitchShifter::PitchShifter() : PitchShifter(chosenSimdLevel()) {}

PitchShifter::PitchShifter(SimdLevel simdLevel)
    : level(simdLevel), best(pitchKernelsFor(simdLevel)), narrow(pitchKernelsSse2()), kernels(best) {
    reset();
    prepare(kMaxFrameSize);
}

void PitchShifter::reset() {
    fifoPosition = 0;
    buffers.clear();
}

void PitchShifter::prepare(std::int32_t frameSize) {
    // the kernels lay the first transform stages out as rows of at least one vector
    kernels = frameSize >= best.rows * best.rows ? best : narrow;
    buffers.tables.prepare(frameSize, kernels.rows);
}

void PitchShifter::shift(float factor, std::int32_t count, std::int32_t frameSize, float sampleRate,
                         const float* input, float* output) {
    if (frameSize != buffers.tables.frameSize()) prepare(frameSize);
    const std::int32_t n = frameSize;
    const std::int32_t step = n / 32;
    const std::int32_t latency = n - step;
    if (fifoPosition == 0) fifoPosition = latency;
    std::int32_t i = 0;
    while (i < count) {
        // up to the next frame: each input sample is taken in before the
        // output sample at its index is written
        const std::int32_t chunk = std::min(count - i, n - fifoPosition);
        std::memcpy(buffers.inputFifo + fifoPosition, input + i, sizeof(float) * static_cast<std::size_t>(chunk));
        std::memcpy(output + i, buffers.outputFifo + (fifoPosition - latency), sizeof(float) * static_cast<std::size_t>(chunk));
        fifoPosition += chunk;
        i += chunk;
        if (fifoPosition == n) {
            fifoPosition = latency;
            processFrame(factor, sampleRate);
        }
    }
}

void PitchShifter::processFrame(float factor, float sampleRate) {
    const std::int32_t n = buffers.tables.frameSize();
    const std::int32_t step = n / 32;
    const std::int32_t latency = n - step;
    const SpectralWork work = buffers.work(kernels.rows, factor, sampleRate);
    PitchFrameBuffers& b = buffers;

    kernels.forwardTransform(work);
    bool finite = kernels.analyse(work);
    remapBins(factor, work.half, b.analysisMagnitude, b.analysisFrequency, b.synthesisMagnitude, b.synthesisFrequency);
    kernels.synthesise(work);
    kernels.inverseTransform(work);
    finite = kernels.overlapAdd(work) && finite;

    std::memcpy(b.outputFifo, b.overlapAccumulator, sizeof(float) * static_cast<std::size_t>(step));
    std::memmove(b.overlapAccumulator, b.overlapAccumulator + step, sizeof(float) * static_cast<std::size_t>(n));
    std::memmove(b.inputFifo, b.inputFifo + step, sizeof(float) * static_cast<std::size_t>(latency));

    if (!finite) {
        // A non-finite value (a finite but huge input can overflow the
        // transform) must not stay in the state: start afresh.
        reset();
        fifoPosition = latency;
    }
}
