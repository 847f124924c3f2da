// SPDX-License-Identifier: ISC
// The production stage must give the reference's output bit for bit, on
// long streams, however the stream is cut into calls and whoever calls.
#include "PitchShifter.h"
#include "PitchSignals.h"
#include "ReferencePitchShifter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

using namespace pitchtest;

namespace {

// Pairs an input signal with a name; the name goes into SCOPED_TRACE and the failure messages, so
// a mismatch says which signal caused it.
struct Stream {
    std::string name;
    std::vector<float> samples;
};

// Each stream is count samples long. Short-stream builds keep only "noise" and "tones". The sparse
// stream is still built there but never added.
std::vector<Stream> streams(std::size_t count) {
    std::vector<Stream> result;
    result.push_back({"noise", noise(count, 11)});
    // Three tones at once, one of them fading in and out.
    std::vector<float> tones = sine(count, 440.0, 0.3f);
    // The phase offsets of 1.0 and 2.0 radians keep the three tones from all starting together at
    // zero.
    const auto high = sine(count, 3150.5, 0.2f, 1.0);
    const auto low = sine(count, 61.0, 0.4f, 2.0);
    for (std::size_t i = 0; i < count; ++i) {
        // The fade swings between 0 and 1 with a period of 2π·10⁴ ≈ 62832 samples, about 1.4 s at
        // 44100 Hz. The high tone therefore fades in and out several times over a 4 s stream.
        const float fade = static_cast<float>(0.5 + 0.5 * std::sin(i * 1e-4));
        tones[i] = tones[i] + fade * high[i] + low[i];
    }
    result.push_back({"tones", tones});
    // Silence, then a quiet tone, then silence again: zero spectra and tiny values.
    std::vector<float> sparse(count, 0.0f);
    const auto quiet = sine(count, 1234.5, 1e-6f);
    // Only samples count/4 to count/2 − 1 carry the quiet tone. For example, at count 176400 that
    // is 44100..88199, and every other sample stays exactly zero.
    for (std::size_t i = count / 4; i < count / 2; ++i) sparse[i] = quiet[i];
    if (!kShortStreams) result.push_back({"sparse", sparse});
    return result;
}

// Two factors lie below 1 and two above. Short-stream builds run only 0.5 and 1.4 (see the skip in
// the loop below).
const float kFactors[] = {0.5f, 0.924995f, 1.4f, 2.0f};

}  // namespace

TEST(PitchShifterIdentity, MatchesTheReferenceCallByCallAndInPlace) {
    // That is 4.0 × 44100 = 176400 samples in a normal build and 4410 in a short-stream build.
    const auto count = static_cast<std::size_t>(kStreamSeconds * kRate);
    // The seed is pre-incremented before each use, so the first stream/factor pair is cut with
    // seed 101 and every pair gets a different set of call boundaries.
    std::uint32_t seed = 100;
    for (const Stream& stream : streams(count)) {
        for (float factor : kFactors) {
            if (kShortStreams && factor != 0.5f && factor != 1.4f) continue;
            SCOPED_TRACE(stream.name + " at factor " + std::to_string(factor));
            // Fresh instances for each pair, so no state from an earlier pair carries into this
            // one.
            auto production = std::make_unique<PitchShifter>();
            auto reference = std::make_unique<ReferencePitchShifter>();
            // The sizes run from 0 to 1500, include zero-length calls, and add up to exactly
            // count. Both stages therefore see the same boundaries.
            const auto sizes = callSizes(count, ++seed, 1500);
            // actual starts as a copy of the input so that the production stage can overwrite it
            // in place. The reference reads stream.samples, which never changes.
            std::vector<float> expected(count), actual(stream.samples);
            std::size_t at = 0;
            for (std::int32_t size : sizes) {
                reference->shift(factor, size, kFrame, kRate, stream.samples.data() + at, expected.data() + at);
                // production works in place, the reference out of place
                production->shift(factor, size, kFrame, kRate, actual.data() + at, actual.data() + at);
                at += static_cast<std::size_t>(size);
            }
            // ASSERT rather than EXPECT: the first mismatch ends the test instead of piling up
            // failures for the remaining pairs.
            ASSERT_EQ(firstDifference(expected, actual), -1);
        }
    }
}

// A single instance of each stage takes alternate chunks of two different inputs. Whatever state
// it keeps between calls therefore comes from the interleaved stream, and both stages must handle
// that interleaving identically.
TEST(PitchShifterIdentity, MatchesTheReferenceWithTwoCallersTakingTurns) {
    // Two callers taking turns make one stream for the stage.
    const auto count = static_cast<std::size_t>(kStreamSeconds * kRate / 2);
    // Index 1 of streams() is the three-tone signal, here at half the usual length.
    const auto wall1 = streams(count)[1].samples;
    const auto wall2 = noise(count, 12, 0.25f);
    auto production = std::make_unique<PitchShifter>();
    auto reference = std::make_unique<ReferencePitchShifter>();
    // Each size is applied to both inputs in turn, so each stage processes twice as many calls as
    // there are sizes.
    const auto sizes = callSizes(count, 13, 700);
    std::vector<float> expected1(count), expected2(count), actual1(wall1), actual2(wall2);
    std::size_t at = 0;
    for (std::int32_t size : sizes) {
        // All four calls use the same factor and frame size, so only the input alternates between
        // calls.
        reference->shift(1.4f, size, kFrame, kRate, wall1.data() + at, expected1.data() + at);
        reference->shift(1.4f, size, kFrame, kRate, wall2.data() + at, expected2.data() + at);
        production->shift(1.4f, size, kFrame, kRate, actual1.data() + at, actual1.data() + at);
        production->shift(1.4f, size, kFrame, kRate, actual2.data() + at, actual2.data() + at);
        at += static_cast<std::size_t>(size);
    }
    EXPECT_EQ(firstDifference(expected1, actual1), -1);
    EXPECT_EQ(firstDifference(expected2, actual2), -1);
}

TEST(PitchShifterIdentity, MatchesTheReferenceThroughAnOverflowingBurst) {
    // The burst always sits at count/2 and the non-finite run at 3·count/4. With 80000 samples
    // that is 40000..40511 and 60000..60063.
    const std::size_t count = kShortStreams ? 12000 : 80000;
    auto input = noise(count, 14);
    // 6e37 is close to the float maximum of about 3.4e38: six such values already sum past it.
    for (std::size_t i = count / 2; i < count / 2 + 512; ++i) input[i] = 6e37f;
    // and, beyond what a caller may pass, infinities and NaN: the transform's
    // shortcuts must keep the reference's bits for them too
    for (std::size_t i = count * 3 / 4; i < count * 3 / 4 + 64; ++i) {
        // Cycles by i % 3: multiples of 3 get +∞, remainder 1 gets −∞, and remainder 2 gets NaN.
        input[i] = i % 3 == 0 ? INFINITY : i % 3 == 1 ? -INFINITY : NAN;
    }
    for (float factor : {0.5f, 1.4f}) {
        if (kShortStreams && factor != 1.4f) continue;
        auto production = std::make_unique<PitchShifter>();
        auto reference = std::make_unique<ReferencePitchShifter>();
        std::vector<float> expected(count), actual(count);
        // The whole stream goes in a single call, so here the result depends only on the signal,
        // not on call boundaries.
        reference->shift(factor, static_cast<std::int32_t>(count), kFrame, kRate, input.data(), expected.data());
        production->shift(factor, static_cast<std::int32_t>(count), kFrame, kRate, input.data(), actual.data());
        // This shows the burst really drove the reference into its non-finite reset. Otherwise a
        // match would not exercise that path at all.
        EXPECT_GT(reference->nonFiniteResets(), 0) << factor;
        EXPECT_EQ(firstDifference(expected, actual), -1) << factor;
        // Despite infinite and NaN input, every output sample must be finite.
        EXPECT_TRUE(std::all_of(actual.begin(), actual.end(), [](float s) { return std::isfinite(s); }));
    }
}

// One fresh pair of stages per frame size, all at factor 1.4 and 48 kHz, each fed the whole input
// in one call.
TEST(PitchShifterIdentity, MatchesTheReferenceAtSmallerFrameSizes) {
    const auto input = noise(kShortStreams ? 1000 : 20000, 15);
    for (std::int32_t frame : {32, 64, 512, 2048}) {
        auto production = std::make_unique<PitchShifter>();
        auto reference = std::make_unique<ReferencePitchShifter>();
        std::vector<float> expected(input.size()), actual(input.size());
        reference->shift(1.4f, static_cast<std::int32_t>(input.size()), frame, 48000.0f, input.data(), expected.data());
        production->shift(1.4f, static_cast<std::int32_t>(input.size()), frame, 48000.0f, input.data(), actual.data());
        EXPECT_EQ(firstDifference(expected, actual), -1) << "frame size " << frame;
    }
}

// The analysis decides each bin within margins that scale with the bin
// width; a rate of zero (no bin width) leaves every bin to the exact path.
TEST(PitchShifterIdentity, MatchesTheReferenceAtOtherSampleRates) {
    const auto input = noise(kShortStreams ? 20000 : 60000, 16);
    // The rates span zero, one and up to 768 kHz, so the bin widths range from none at all to very
    // wide.
    for (float rate : {0.0f, 1.0f, 8000.0f, 96000.0f, 192000.0f, 768000.0f}) {
        for (float factor : {0.7f, 1.9f}) {
            auto production = std::make_unique<PitchShifter>();
            auto reference = std::make_unique<ReferencePitchShifter>();
            std::vector<float> expected(input.size()), actual(input.size());
            const auto count = static_cast<std::int32_t>(input.size());
            reference->shift(factor, count, kFrame, rate, input.data(), expected.data());
            production->shift(factor, count, kFrame, rate, input.data(), actual.data());
            EXPECT_EQ(firstDifference(expected, actual), -1) << "rate " << rate << ", factor " << factor;
        }
    }
}
