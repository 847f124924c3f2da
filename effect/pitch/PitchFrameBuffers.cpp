// SPDX-License-Identifier: ISC
#include "PitchFrameBuffers.h"

#include <cstring>

namespace {
constexpr double kTwoPi = 6.283185307179586;
}

void PitchFrameBuffers::clear() {
    std::memset(inputFifo, 0, sizeof inputFifo);
    std::memset(outputFifo, 0, sizeof outputFifo);
    std::memset(spectrumRe, 0, sizeof spectrumRe);
    std::memset(spectrumIm, 0, sizeof spectrumIm);
    std::memset(previousPhase, 0, sizeof previousPhase);
    std::memset(phaseSum, 0, sizeof phaseSum);
    std::memset(overlapAccumulator, 0, sizeof overlapAccumulator);
    std::memset(analysisFrequency, 0, sizeof analysisFrequency);
    std::memset(analysisMagnitude, 0, sizeof analysisMagnitude);
    std::memset(synthesisMagnitude, 0, sizeof synthesisMagnitude);
    std::memset(synthesisFrequency, 0, sizeof synthesisFrequency);
}

// Derives a frame's constants from the prepared frame size. With a hop of n / 32 and a sample rate
// of 48000, n = 4096 gives step 128 and binWidth 11.71875. expected is the phase a bin-1 wave
// advances over one hop: 2π·128 / 4096 = π/16. The returned SpectralWork holds pointers into this
// object's arrays and tables, not copies, so it is valid only while this object lives and its
// tables keep the same frame size.
SpectralWork PitchFrameBuffers::work(std::int32_t rows, float factor, float sampleRate) {
    const std::int32_t n = tables.frameSize();
    const std::int32_t step = n / 32;
    SpectralWork work;
    work.n = n;
    work.half = n / 2;
    work.rows = rows;
    work.binWidth = static_cast<double>(sampleRate) / n;
    work.expected = kTwoPi * step / n;
    work.factor = factor;
    work.window = tables.window();
    work.rowSource = tables.rowSource();
    // Direction 0 is the forward transform's twiddles and direction 1 the inverse's.
    for (int direction = 0; direction < 2; ++direction) {
        work.twiddleRe[direction] = tables.twiddleRe(direction);
        work.twiddleIm[direction] = tables.twiddleIm(direction);
    }
    work.inputFifo = inputFifo;
    work.re = spectrumRe;
    work.im = spectrumIm;
    work.rowRe = rowRe;
    work.rowIm = rowIm;
    work.previousPhase = previousPhase;
    work.phaseSum = phaseSum;
    work.analysisMagnitude = analysisMagnitude;
    work.analysisFrequency = analysisFrequency;
    work.synthesisMagnitude = synthesisMagnitude;
    work.synthesisFrequency = synthesisFrequency;
    work.overlapAccumulator = overlapAccumulator;
    return work;
}
