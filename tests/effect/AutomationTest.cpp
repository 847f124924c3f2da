// SPDX-License-Identifier: ISC
// Ordinary automation: a host sweeps each parameter in small steps while
// music plays. The output stays finite and within what the settings allow,
// and is the same bits for every block partition whose blocks break at the
// frames where the values change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "KelvornConstants.h"
#include "KelvornCore.h"
#include "ParameterMapping.h"
#include "ParameterTable.h"

using namespace kelvorn;

namespace {

#ifdef KELVORN_SHORT_STREAMS
constexpr std::int32_t kSteps = 4;
#else
constexpr std::int32_t kSteps = 64;
#endif
constexpr std::int32_t kStepFrames = 4096;  // values change at multiples of this
constexpr std::int32_t kFrames = kSteps * kStepFrames;

struct Music {
    std::vector<float> left, right;
    float peak = 0.0f;
};

// Three tones, some noise and a small DC offset, as a recording has.
Music music() {
    Music m;
    m.left.resize(kFrames);
    m.right.resize(kFrames);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
    for (std::int32_t i = 0; i < kFrames; ++i) {
        const double t = i / 44100.0;
        const double tones = 0.2 * (std::sin(2 * std::numbers::pi * 110 * t) + std::sin(2 * std::numbers::pi * 443 * t) +
                                    std::sin(2 * std::numbers::pi * 1234 * t));
        m.left[i] = static_cast<float>(tones + 0.02) + noise(rng);
        m.right[i] = static_cast<float>(0.5 * tones) + noise(rng);
        m.peak = std::max({m.peak, std::fabs(m.left[i]), std::fabs(m.right[i])});
    }
    return m;
}

struct Sweep {
    std::int32_t parameter;
    std::vector<std::pair<std::int32_t, float>> base;  // after program 0
};

std::vector<Sweep> sweeps() {
    // wall 2's own knobs only matter with wall 2 on; wall 1 then returns at
    // half level so that the loop between the walls stays bounded
    const std::vector<std::pair<std::int32_t, float>> wall2On = {{kW2Enable, 1.0f}, {kW1Gain, 0.25f}};
    std::vector<Sweep> all;
    for (std::int32_t p = 0; p < kNumParams; ++p)
        all.push_back({p, p >= kW2Delay ? wall2On : std::vector<std::pair<std::int32_t, float>>{{kW1Delay, 0.1f}}});
    return all;
}

float stepValue(std::int32_t step) { return static_cast<float>(step) / (kSteps - 1); }

// Renders the music with the sweep, in blocks of the given sizes (the last
// repeating); every block ends where a value changes or before.
struct Output {
    std::vector<float> left, right;
};
Output render(const Sweep& sweep, const Music& in, const std::vector<std::int32_t>& blocks) {
    const auto core = std::make_unique<KelvornCore>();
    for (const auto& [index, value] : sweep.base) core->setParameter(index, value);
    Output out{std::vector<float>(kFrames), std::vector<float>(kFrames)};
    std::size_t b = 0;
    for (std::int32_t at = 0; at < kFrames;) {
        if (at % kStepFrames == 0) core->setParameter(sweep.parameter, stepValue(at / kStepFrames));
        const std::int32_t untilChange = kStepFrames - at % kStepFrames;
        const std::int32_t n = std::min(blocks[std::min(b++, blocks.size() - 1)], untilChange);
        core->process(in.left.data() + at, in.right.data() + at, out.left.data() + at, out.right.data() + at, n);
        at += n;
    }
    return out;
}

std::vector<std::int32_t> randomBlocks(std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::int32_t> sizes;
    for (std::int32_t covered = 0; covered < kFrames;) {
        sizes.push_back(1 + static_cast<std::int32_t>(rng() % 3000));
        covered += sizes.back();
    }
    return sizes;
}

// The largest output the sweep's settings allow: the dry path, then each
// wall's largest gain (a pitch stage gives a steady tone back at 1.5 times
// its level; 4 leaves room for what it does to noise), around the loop
// between the walls as often as the stream allows.
double allowedPeak(const Sweep& sweep, float inputPeak) {
    float values[kNumParams];
    for (std::int32_t i = 0; i < kNumParams; ++i) values[i] = kParameters[i].defaultValue;
    for (const auto& [index, value] : sweep.base) values[index] = value;
    const auto largest = [&](std::int32_t index, auto map) {
        if (index != sweep.parameter) return static_cast<double>(map(values[index]));
        double m = 0.0;
        for (std::int32_t s = 0; s < kSteps; ++s) m = std::max(m, static_cast<double>(map(stepValue(s))));
        return m;
    };
    const auto pitchGain = [&](std::int32_t index) {
        return largest(index, [](float v) { return pitchFactor(v) != 1.0f ? 4.0f : 1.0f; });
    };
    const auto gain = [](float v) { return std::fabs(gainFactor(v)); };
    const double wall1 = largest(kW1Gain, gain) * pitchGain(kW1Pitch);
    const bool wall2 = largest(kW2Enable, [](float v) { return wall2IsOn(v) ? 1.0f : 0.0f; }) > 0.0;
    const double wall2Gain = wall2 ? largest(kW2Gain, gain) * pitchGain(kW2Pitch) : 0.0;
    double loops = 0.0, round = 1.0;
    for (std::int32_t k = 0; k <= kFrames / 4096 + 1; ++k, round *= wall1 * wall2Gain) loops += round;
    const double dry = largest(kInMix, [](float v) { return std::fabs(dryGain(v)); });
    return inputPeak * (dry + wall1 * (1.0 + wall2Gain) * loops);
}

std::string nameOf(const Sweep& s) { return std::string("sweep of ") + kParameters[s.parameter].name; }

TEST(Automation, SweepsStayFiniteBoundedAndTheSameForEveryPartition) {
    const Music in = music();
    for (const Sweep& sweep : sweeps()) {
        const Output small = render(sweep, in, {64});
        double peak = 0.0;
        for (std::int32_t i = 0; i < kFrames; ++i) {
            ASSERT_TRUE(std::isfinite(small.left[i]) && std::isfinite(small.right[i])) << nameOf(sweep) << " at " << i;
            peak = std::max({peak, std::fabs(static_cast<double>(small.left[i])),
                             std::fabs(static_cast<double>(small.right[i]))});
        }
        EXPECT_LE(peak, allowedPeak(sweep, in.peak)) << nameOf(sweep);
        EXPECT_GT(peak, 0.5 * in.peak) << nameOf(sweep);
        for (const auto& blocks : {std::vector<std::int32_t>{4096}, randomBlocks(3)}) {
            const Output other = render(sweep, in, blocks);
            EXPECT_EQ(std::memcmp(other.left.data(), small.left.data(), sizeof(float) * kFrames), 0)
                << nameOf(sweep) << ", blocks of " << blocks.front();
            EXPECT_EQ(std::memcmp(other.right.data(), small.right.data(), sizeof(float) * kFrames), 0)
                << nameOf(sweep) << ", blocks of " << blocks.front();
        }
    }
}

}  // namespace
