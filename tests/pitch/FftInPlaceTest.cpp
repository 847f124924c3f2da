// SPDX-License-Identifier: ISC
// The step-by-step transform of the reference, the one copy of the routine:
// the production stage computes the same butterflies in its own kernels.
#include "PitchSignals.h"
#include "ReferencePitchShifter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pitchtest;

// Checks the reference's in-place transform on interleaved complex data (real then imaginary per
// bin), with -1 as the forward sign and 1 as the inverse: an impulse gives a flat spectrum, a
// round trip gives n times the input, and a cosine peaks in its two bins.
TEST(FftInPlace, UnitImpulseGivesOneInEveryBin) {
    for (std::int32_t n : {2, 8, 1024, 8192}) {
        std::vector<float> data(2 * n, 0.0f);
        data[0] = 1.0f;
        ReferencePitchShifter::fftInPlace(data.data(), n, -1);
        for (std::int32_t k = 0; k < n; ++k) {
            // Exact equality can hold because only data[0] is nonzero, so every twiddle multiplies
            // a zero.
            ASSERT_EQ(data[2 * k], 1.0f) << n << " bin " << k;
            ASSERT_EQ(data[2 * k + 1], 0.0f) << n << " bin " << k;
        }
    }
}

TEST(FftInPlace, ForwardThenInverseReturnsTheInputTimesN) {
    for (std::int32_t n : {4, 32, 8192}) {
        const auto input = noise(2 * n, 20 + n);
        std::vector<float> data = input;
        ReferencePitchShifter::fftInPlace(data.data(), n, -1);
        ReferencePitchShifter::fftInPlace(data.data(), n, 1);
        for (std::int32_t i = 0; i < 2 * n; ++i) {
            // The inverse leaves its result unscaled, hence the division: for n = 4 each value
            // comes back four times larger.
            ASSERT_NEAR(data[i] / n, input[i], 1e-4) << n << " at " << i;
        }
    }
}

TEST(FftInPlace, PureToneLandsInItsBin) {
    const std::int32_t n = 256;
    std::vector<float> data(2 * n, 0.0f);
    for (std::int32_t m = 0; m < n; ++m) data[2 * m] = static_cast<float>(std::cos(6.283185307179586 * 5 * m / n));
    ReferencePitchShifter::fftInPlace(data.data(), n, -1);
    for (std::int32_t k = 0; k < n; ++k) {
        const double magnitude = std::hypot(data[2 * k], data[2 * k + 1]);
        // The cosine of 5 cycles splits into two equal halves, 128 each for n = 256, at bins 5 and
        // 251.
        EXPECT_NEAR(magnitude, (k == 5 || k == n - 5) ? n / 2.0 : 0.0, 1e-3) << k;
    }
}
