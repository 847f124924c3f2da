// SPDX-License-Identifier: ISC
#include "ReferencePitchShifter.h"

#include <cmath>
#include <cstring>

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
}

void ReferencePitchShifter::reset() {
    // Every field returns to its initialiser except the reset count, so nonFiniteResets() keeps
    // counting across resets.
    std::int64_t keptResets = resets;
    *this = ReferencePitchShifter();
    resets = keptResets;
}

void ReferencePitchShifter::shift(float factor, std::int32_t count, std::int32_t frameSize,
                                  float sampleRate, const float* input, float* output) {
    const std::int32_t n = frameSize;
    // The hop is n/32, so consecutive frames overlap 32 times. For n = 2048 the hop is 64 and the
    // latency is 1984.
    const std::int32_t step = n / 32;
    const std::int32_t latency = n - step;
    // A position of 0 occurs only in the fresh state. Starting at the latency means the first
    // frame runs after one hop, and output lags input by the latency.
    if (fifoPosition == 0) fifoPosition = latency;
    for (std::int32_t i = 0; i < count; ++i) {
        inputFifo[fifoPosition] = input[i];
        // input[i] is read before output[i] is written, which lets input and output be the same
        // array.
        output[i] = outputFifo[fifoPosition - latency];
        ++fifoPosition;
        if (fifoPosition >= n) {
            fifoPosition = latency;
            processFrame(factor, frameSize, sampleRate);
        }
    }
}

void ReferencePitchShifter::processFrame(float factor, std::int32_t frameSize, float sampleRate) {
    const std::int32_t n = frameSize;
    const std::int32_t half = n / 2;
    const std::int32_t step = n / 32;
    const std::int32_t latency = n - step;
    const double binWidth = static_cast<double>(sampleRate) / n;
    // This is the phase a bin-k sinusoid advances over one hop, divided by k. For n = 2048 it is
    // π/16.
    const double expected = kTwoPi * step / n;
    bool nonFinite = false;

    for (std::int32_t k = 0; k < n; ++k) {
        // Hann window, applied once here on analysis and once again on synthesis.
        double w = 0.5 - 0.5 * std::cos(kTwoPi * k / n);
        spectrum[2 * k] = static_cast<float>(w * inputFifo[k]);
        spectrum[2 * k + 1] = 0.0f;
    }
    fftInPlace(spectrum, n, -1);

    for (std::int32_t k = 0; k <= half; ++k) {
        double re = spectrum[2 * k];
        double im = spectrum[2 * k + 1];
        // The magnitude is doubled because only the bins from 0 to half are kept.
        double magnitude = 2.0 * std::sqrt(re * re + im * im);
        double phase = std::atan2(im, re);
        double d = phase - previousPhase[k];
        previousPhase[k] = static_cast<float>(phase);
        d = d - k * expected;
        // Wraps d into [-π, π] by removing the nearest even multiple of π. q truncates toward
        // zero, then an odd q moves one step away from zero. For example, d = 3.5π gives q = 3,
        // which becomes 4, leaving -0.5π.
        double quotient = d / kPi;
        std::int32_t q = 0;
        // A NaN fails this comparison too, so it is flagged rather than converted.
        if (std::fabs(quotient) < 2147483648.0) {
            q = static_cast<std::int32_t>(quotient);
        } else {
            nonFinite = true;  // only a non-finite d gets here; never convert it
        }
        if (q >= 0) q = q + (q & 1);
        else q = q - (q & 1);
        d = d - kPi * q;
        analysisMagnitude[k] = static_cast<float>(magnitude);
        // Because the hop is n/32, d·32/2π is the deviation in bins. The bin's true frequency is
        // (k + deviation) × binWidth.
        analysisFrequency[k] = static_cast<float>((d * 32 / kTwoPi) * binWidth + k * binWidth);
    }

    for (std::int32_t k = 0; k < n; ++k) {
        synthesisMagnitude[k] = 0.0f;
        synthesisFrequency[k] = 0.0f;
    }
    for (std::int32_t k = 0; k <= half; ++k) {
        // a product beyond half is dropped before it is truncated: a huge one has no int
        const double product = k * static_cast<double>(factor);
        // Bin k moves to floor(k·factor). With factor 1.5, bin 3 goes to bin 4. When several bins
        // land on one bin, their magnitudes add, and the frequency of the last one written wins.
        if (product < half + 1.0) {
            const auto index = static_cast<std::int32_t>(product);
            synthesisMagnitude[index] =
                static_cast<float>(static_cast<double>(synthesisMagnitude[index]) + analysisMagnitude[k]);
            synthesisFrequency[index] = static_cast<float>(analysisFrequency[k] * static_cast<double>(factor));
        }
    }

    for (std::int32_t k = 0; k <= half; ++k) {
        double magnitude = synthesisMagnitude[k];
        // bins 0 and half are single real components: their magnitude is not doubled
        if (k == 0 || k == half) magnitude = magnitude * 0.5;
        // This is the phase advance over one hop: the frequency deviation in bins times 2π/32,
        // plus the bin's expected advance.
        double t = (synthesisFrequency[k] - k * binWidth) / binWidth * kTwoPi * 0.03125 + k * expected;
        // remainder() keeps the accumulated phase within [-π, π], so float precision does not
        // decay over a long stream.
        phaseSum[k] = static_cast<float>(std::remainder(phaseSum[k] + t, kTwoPi));
        double p = phaseSum[k];
        spectrum[2 * k] = static_cast<float>(magnitude * std::cos(p));
        spectrum[2 * k + 1] = static_cast<float>(magnitude * std::sin(p));
    }
    // Clears bins half+1 to n-1, so the inverse transform sees only the one-sided spectrum built
    // above.
    for (std::int32_t k = n + 2; k < 2 * n; ++k) spectrum[k] = 0.0f;
    fftInPlace(spectrum, n, 1);

    for (std::int32_t k = 0; k < n; ++k) {
        double w = 0.5 - 0.5 * std::cos(kTwoPi * k / n);
        // The window is applied a second time, and the sum is scaled by 2/(half·32) to undo the
        // unscaled transforms and the 32-fold overlap.
        overlapAccumulator[k] = static_cast<float>(overlapAccumulator[k] + 2 * w * spectrum[2 * k] / (half * 32));
        if (!std::isfinite(overlapAccumulator[k])) nonFinite = true;
    }
    for (std::int32_t k = 0; k < step; ++k) outputFifo[k] = overlapAccumulator[k];
    // Accumulator elements from n onward are never written, so zeros shift in at the end.
    std::memmove(overlapAccumulator, overlapAccumulator + step, sizeof(float) * n);
    // The last latency samples move to the front and become the start of the next frame.
    for (std::int32_t k = 0; k < latency; ++k) inputFifo[k] = inputFifo[k + step];

    // After a reset, the position returns to the latency, as in the fresh state, and the output
    // queued by this frame is discarded.
    if (nonFinite) {
        reset();
        ++resets;
        fifoPosition = latency;
    }
}

void ReferencePitchShifter::fftInPlace(float* data, std::int32_t n, std::int32_t sign) {
    // Index i counts floats, so each step of 2 is one complex value. The first and last values are
    // their own bit reversals, so they are skipped. j builds the reversed index. For n = 4,
    // complex index 1 becomes 2.
    for (std::int32_t i = 2; i < 2 * n - 2; i += 2) {
        std::int32_t j = 0;
        for (std::int32_t bit = 2; bit < 2 * n; bit <<= 1) {
            if (i & bit) ++j;
            j <<= 1;
        }
        if (i < j) {
            float temp = data[i];
            data[i] = data[j];
            data[j] = temp;
            temp = data[i + 1];
            data[i + 1] = data[j + 1];
            data[j + 1] = temp;
        }
    }
    // log2(n) is computed through floats, keeping the design's rounding, and rounded to the
    // nearest integer. For n = 2048 this gives 11 stages.
    const std::int32_t stages = static_cast<std::int32_t>(
        static_cast<double>(static_cast<float>(std::log(static_cast<double>(n)))) /
            static_cast<float>(std::log(2.0)) + 0.5);
    std::int32_t le = 2;
    for (std::int32_t stage = 0; stage < stages; ++stage) {
        le *= 2;
        const std::int32_t le2 = le / 2;
        float ur = 1.0f;
        float ui = 0.0f;
        // le2/2 is the butterfly span in complex values. In the first stage le = 4, so arg = π.
        const float arg = static_cast<float>(kPi / (le2 / 2));
        const float wr = static_cast<float>(std::cos(static_cast<double>(arg)));
        // The sign sets the rotation direction: -1 for the forward transform, +1 for the inverse.
        const float wi = static_cast<float>(sign * static_cast<double>(static_cast<float>(std::sin(static_cast<double>(arg)))));
        for (std::int32_t j = 0; j < le2; j += 2) {
            for (std::int32_t i = j; i < 2 * n; i += le) {
                const std::int32_t p1 = i;
                const std::int32_t p2 = i + le2;
                const float tr = static_cast<float>(static_cast<double>(data[p2]) * ur - static_cast<double>(data[p2 + 1]) * ui);
                const float ti = static_cast<float>(static_cast<double>(data[p2]) * ui + static_cast<double>(data[p2 + 1]) * ur);
                data[p2] = static_cast<float>(static_cast<double>(data[p1]) - tr);
                data[p2 + 1] = static_cast<float>(static_cast<double>(data[p1 + 1]) - ti);
                data[p1] = static_cast<float>(static_cast<double>(data[p1]) + tr);
                data[p1 + 1] = static_cast<float>(static_cast<double>(data[p1 + 1]) + ti);
            }
            // The twiddle factor advances by recurrence and is rounded to float at every step, not
            // recomputed.
            const float newUr = static_cast<float>(static_cast<double>(ur) * wr - static_cast<double>(ui) * wi);
            const float newUi = static_cast<float>(static_cast<double>(ur) * wi + static_cast<double>(ui) * wr);
            ur = newUr;
            ui = newUi;
        }
    }
}
