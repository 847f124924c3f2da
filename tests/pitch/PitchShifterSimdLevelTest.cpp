// SPDX-License-Identifier: ISC
// Every instruction-set level this processor can run gives the reference's
// bits; levels it cannot run are skipped (and named in the output).
#include "CpuFeatures.h"
#include "EnvironmentVariable.h"
#include "PitchShifter.h"
#include "PitchSignals.h"
#include "ReferencePitchShifter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace pitchtest;


// Levels the processor cannot run are skipped in SetUp, before the test body. All three
// instantiations can therefore be listed on every machine without a run stopping on an illegal
// instruction.
class PitchShifterSimdLevel : public ::testing::TestWithParam<SimdLevel> {
protected:
    void SetUp() override {
        if (!simdLevelSupported(GetParam())) GTEST_SKIP() << simdLevelName(GetParam()) << " is not available here";
    }
};

// The reference has no level to choose, so this one check covers every level the processor runs.
TEST_P(PitchShifterSimdLevel, MatchesTheReference) {
    const auto count = static_cast<std::size_t>(kStreamSeconds * kRate);
    auto input = noise(count, 40, 0.3f);
    const auto tone = sine(count, 987.6, 0.4f);
    // The tone is on for samples 20000..39999, 60000..79999 and so on ((i / 20000) % 2 is 1),
    // leaving noise alone in between.
    for (std::size_t i = 0; i < count; ++i) input[i] += (i / 20000) % 2 ? tone[i] : 0.0f;
    for (float factor : {0.924995f, 2.0f}) {
        auto production = std::make_unique<PitchShifter>(GetParam());
        // Confirms the stage runs the requested kernel. Without this, a silent fallback to another
        // level would still pass the comparison.
        ASSERT_EQ(production->simdLevel(), GetParam());
        auto reference = std::make_unique<ReferencePitchShifter>();
        std::vector<float> expected(count), actual(count);
        // One set of call sizes (seed 41, up to 1100) serves both factors. Unlike the in-place
        // identity test, input and output stay separate here.
        const auto sizes = callSizes(count, 41, 1100);
        std::size_t at = 0;
        for (std::int32_t size : sizes) {
            reference->shift(factor, size, kFrame, kRate, input.data() + at, expected.data() + at);
            production->shift(factor, size, kFrame, kRate, input.data() + at, actual.data() + at);
            at += static_cast<std::size_t>(size);
        }
        EXPECT_EQ(firstDifference(expected, actual), -1) << factor;
    }
}

// Production levels are compared with each other, not with the reference. At the Sse2 parameter
// the stage is compared with a second Sse2 instance of itself.
TEST_P(PitchShifterSimdLevel, MatchesTheBaselineOnALongStream) {
    // Levels against each other: cheap enough for a long stream.
    const auto count = static_cast<std::size_t>((kShortStreams ? 1 : 20) * kRate);
    const auto input = noise(count, 42);
    auto production = std::make_unique<PitchShifter>(GetParam());
    auto baseline = std::make_unique<PitchShifter>(SimdLevel::Sse2);
    std::vector<float> expected(count), actual(count);
    baseline->shift(1.4f, static_cast<std::int32_t>(count), kFrame, kRate, input.data(), expected.data());
    production->shift(1.4f, static_cast<std::int32_t>(count), kFrame, kRate, input.data(), actual.data());
    EXPECT_EQ(firstDifference(expected, actual), -1);
}

TEST_P(PitchShifterSimdLevel, MatchesTheReferenceAtSmallFrameSizes) {
    const auto input = noise(kShortStreams ? 1000 : 8000, 43);
    // Frames from 32 to 512 at factor 0.5, with fresh stages for every size.
    for (std::int32_t frame : {32, 64, 128, 256, 512}) {
        auto production = std::make_unique<PitchShifter>(GetParam());
        auto reference = std::make_unique<ReferencePitchShifter>();
        std::vector<float> expected(input.size()), actual(input.size());
        reference->shift(0.5f, static_cast<std::int32_t>(input.size()), frame, kRate, input.data(), expected.data());
        production->shift(0.5f, static_cast<std::int32_t>(input.size()), frame, kRate, input.data(), actual.data());
        EXPECT_EQ(firstDifference(expected, actual), -1) << "frame size " << frame;
    }
}

// levelTestName turns the parameters into the suffixes Sse2, Avx2 and Avx512.
INSTANTIATE_TEST_SUITE_P(Levels, PitchShifterSimdLevel,
                         ::testing::Values(SimdLevel::Sse2, SimdLevel::Avx2, SimdLevel::Avx512),
                         levelTestName);

// Going by the cases, the result is the lower of the best level and the requested one. Only the
// exact lowercase names "sse2", "avx2" and "avx512" count as requests. Null, empty, upper case,
// "sse" and a trailing space all leave the best level unchanged.
TEST(SimdLevelChoice, TheEnvironmentCanOnlyLowerTheLevel) {
    struct Case {
        SimdLevel best;
        const char* request;
        SimdLevel chosen;
    };
    const Case cases[] = {
        {SimdLevel::Avx512, nullptr, SimdLevel::Avx512},  {SimdLevel::Avx512, "sse2", SimdLevel::Sse2},
        {SimdLevel::Avx512, "avx2", SimdLevel::Avx2},     {SimdLevel::Avx512, "avx512", SimdLevel::Avx512},
        {SimdLevel::Avx2, "avx512", SimdLevel::Avx2},     {SimdLevel::Sse2, "avx2", SimdLevel::Sse2},
        {SimdLevel::Sse2, "avx512", SimdLevel::Sse2},     {SimdLevel::Avx2, "sse2", SimdLevel::Sse2},
        // anything else is not a request
        {SimdLevel::Avx2, "", SimdLevel::Avx2},           {SimdLevel::Avx2, "SSE2", SimdLevel::Avx2},
        {SimdLevel::Avx512, "sse", SimdLevel::Avx512},    {SimdLevel::Avx512, "avx2 ", SimdLevel::Avx512},
    };
    // The message prints "(nothing)" for the null request, because streaming a null char pointer
    // is not allowed.
    for (const Case& c : cases) {
        EXPECT_EQ(lowerSimdLevel(c.best, c.request), c.chosen)
            << simdLevelName(c.best) << " asked for " << (c.request ? c.request : "(nothing)");
    }
}

// Each stage is built right after the variable is set, because the level is fixed at construction.
// Changing the variable afterwards must not affect stages already built.
TEST(SimdLevelChoice, ADefaultStageReadsTheEnvironmentAtConstruction) {
    const SimdLevel best = bestSimdLevel();
    EXPECT_TRUE(simdLevelSupported(best));
    // the whole run may have been asked for a level: give that back at the end
    const char* outer = std::getenv("KELVORN_SIMD");
    // The value is copied because the string getenv returns may be overwritten once the variable
    // is changed below.
    const std::string saved = outer ? outer : "";
    setEnvironmentVariable("KELVORN_SIMD", "sse2");
    auto lowered = std::make_unique<PitchShifter>();
    setEnvironmentVariable("KELVORN_SIMD", "avx512");
    auto unchanged = std::make_unique<PitchShifter>();
    // A null value clears the variable. If the run started without KELVORN_SIMD, it stays cleared
    // after this test.
    setEnvironmentVariable("KELVORN_SIMD", nullptr);
    auto plain = std::make_unique<PitchShifter>();
    if (outer) setEnvironmentVariable("KELVORN_SIMD", saved.c_str());
    EXPECT_EQ(lowered->simdLevel(), SimdLevel::Sse2);
    // Asking for avx512 on a processor whose best level is lower gives that best level, not
    // Avx512.
    EXPECT_EQ(unchanged->simdLevel(), best);  // never above what the processor runs
    EXPECT_EQ(plain->simdLevel(), best);
    // Both run here and give the reference's bits. Short enough to run under
    // an emulator of a processor with AVX2 but without FMA, where a level
    // chosen wrongly would stop the program on an illegal instruction.
    const auto input = noise(6000, 44);
    // 6000 samples with a 256-sample frame keep this short enough for the emulator run described
    // above.
    auto reference = std::make_unique<ReferencePitchShifter>();
    std::vector<float> expected(input.size()), actual(input.size());
    reference->shift(1.4f, static_cast<std::int32_t>(input.size()), 256, kRate, input.data(), expected.data());
    // Only lowered and plain are run. unchanged has the same level as plain, since both equal
    // best.
    for (PitchShifter* stage : {lowered.get(), plain.get()}) {
        stage->shift(1.4f, static_cast<std::int32_t>(input.size()), 256, kRate, input.data(), actual.data());
        EXPECT_EQ(firstDifference(expected, actual), -1) << simdLevelName(stage->simdLevel());
    }
}
