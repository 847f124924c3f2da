// SPDX-License-Identifier: ISC
// Minutes of signal through the pitch stage at every instruction-set level,
// compared with checksums of the Linux build's output bits. On Linux the
// identity tests prove these outputs equal the step-by-step reference's; a
// Windows build, whose C library rounds some sines and cosines differently,
// cannot use a reference built with that library and must show these sums.
//
// The input uses no library maths: integer noise, impulses and a tone from
// a float recurrence.
#include "CpuFeatures.h"
#include "PitchShifter.h"
#include "PitchSignals.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <memory>

using namespace pitchtest;

namespace {

// Noise, a click every 0.3 s and a tone switched on and off every 2 s.
std::vector<float> testInput(std::size_t count, float rate, std::uint32_t seed) {
    auto input = noise(count, seed, 0.2f);
    const auto spacing = static_cast<std::size_t>(rate * 0.3f);
    for (std::size_t i = 0; i < count; i += spacing) input[i] += 0.7f;
    // y[n] = c * y[n-1] - y[n-2] with c = 2 cos(w), written as a literal so
    // that no library computes it (about 0.0326 rad per sample)
    const double c = 0x1.ffba5b6cca8ebp+0;
    double y1 = 0.0326, y2 = 0.0;
    const auto period = static_cast<std::size_t>(2.0f * rate);
    for (std::size_t i = 0; i < count; ++i) {
        const double y = c * y1 - y2;
        y2 = y1;
        y1 = y;
        if ((i / period) % 2) input[i] += static_cast<float>(y * 0.3);
    }
    return input;
}

std::uint64_t checksum(const std::vector<float>& values) {
    std::uint64_t h = 14695981039346656037ull;
    const auto* bytes = reinterpret_cast<const unsigned char*>(values.data());
    for (std::size_t i = 0; i < values.size() * sizeof(float); ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return h;
}

struct Render {
    const char* name;
    float factor;
    std::int32_t frame;
    float rate;
    double seconds;
    std::uint64_t expected;  // the Linux build's output
};

const Render kRenders[] = {
    {"down a semitone, 48 kHz", 0.943874f, 8192, 48000.0f, 60.0, 0xcb7b800a8a528a58},
    {"up an octave, 44.1 kHz", 2.0f, 8192, 44100.0f, 20.0, 0x0be0de109038b774},
    {"down an octave, 96 kHz", 0.5f, 8192, 96000.0f, 20.0, 0x7bacf2c1d5ef21a1},
    {"small frames", 1.5f, 256, 44100.0f, 10.0, 0x4d976afd4915bc70},
};

}  // namespace

class PitchShifterChecksum : public ::testing::TestWithParam<SimdLevel> {
protected:
    void SetUp() override {
        if (!simdLevelSupported(GetParam())) GTEST_SKIP() << simdLevelName(GetParam()) << " is not available here";
    }
};

TEST_P(PitchShifterChecksum, OutputsHaveTheLinuxBuildsChecksums) {
    for (const Render& r : kRenders) {
        const auto count = static_cast<std::size_t>(r.seconds * r.rate);
        const auto input = testInput(count, r.rate, 7);
        auto shifter = std::make_unique<PitchShifter>(GetParam());
        std::vector<float> output(count);
        std::size_t at = 0;
        for (std::int32_t size : callSizes(count, 11, 2000)) {
            shifter->shift(r.factor, size, r.frame, r.rate, input.data() + at, output.data() + at);
            at += static_cast<std::size_t>(size);
        }
        const std::uint64_t sum = checksum(output);
        std::printf("pitch checksum %-8s %-26s %016" PRIx64 "\n", simdLevelName(GetParam()), r.name, sum);
        EXPECT_EQ(sum, r.expected) << r.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, PitchShifterChecksum,
                         ::testing::Values(SimdLevel::Sse2, SimdLevel::Avx2, SimdLevel::Avx512),
                         levelTestName);
