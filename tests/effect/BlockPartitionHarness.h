// SPDX-License-Identifier: ISC
// Rendering one stream through fresh cores with the blocks a host might
// choose, and comparing the outputs bit for bit.
#pragma once

#include <cstring>
#include <random>
#include <string>

#include "KelvornConstants.h"
#include "CoreHarness.h"

namespace partition {

using namespace kelvorn;

struct Settings {
    std::string label;
    std::int32_t program;
    std::vector<std::pair<std::int32_t, float>> changes;  // applied after the program
};

// Noise on both channels, a left impulse and a small DC offset on the left,
// as in a real recording.
inline StereoSignal testStream(std::size_t frames, std::uint32_t seed) {
    StereoSignal s(frames);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
    for (std::size_t i = 0; i < frames; ++i) {
        s.left[i] = noise(rng) + 0.02f;
        s.right[i] = noise(rng);
    }
    s.left[100] = 1.0f;
    return s;
}

// Parameter sets a user might reach with the host's controls: both walls
// shifting or not, wall 2 at short delays (down to one sample) and at 0,
// gains up to twice the input.
inline Settings randomSettings(std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto pitch = [&] { return unit(rng) < 0.3f ? 0.33333334f : unit(rng); };
    const auto shortDelay = [&] {
        const float pick = unit(rng);
        if (pick < 0.15f) return 0.0f;
        if (pick < 0.3f) return 1.5f / kelvorn::kMaxPieceLength;  // one sample
        return 0.1f * unit(rng);
    };
    Settings s{"random set " + std::to_string(seed), 0, {}};
    s.changes = {{kInMix, unit(rng)},       {kAngle, unit(rng)},        {kW1Delay, shortDelay()},
                 {kW1Gain, unit(rng)},      {kW1Pitch, pitch()},        {kW2Enable, unit(rng) < 0.85f ? 1.0f : 0.0f},
                 {kW2Delay, shortDelay()},  {kW2Gain, unit(rng)},       {kW2Pitch, pitch()}};
    return s;
}

// Block lengths drawn from every scale a host uses, up to beyond the
// effect's longest internal piece.
inline std::vector<std::size_t> randomPartition(std::size_t total, std::uint32_t seed) {
    std::mt19937 rng(seed);
    const std::size_t scales[] = {1, 16, 300, 5000, 20000, 132300, 150000};
    std::vector<std::size_t> sizes;
    for (std::size_t covered = 0; covered < total;) {
        const std::size_t scale = scales[rng() % std::size(scales)];
        const std::size_t size = scale >= 132300 ? scale : 1 + rng() % scale;
        sizes.push_back(size);
        covered += size;
    }
    return sizes;
}

// First frame whose bits differ on either channel (NaN compares too), or -1.
inline long firstDifference(const StereoSignal& a, const StereoSignal& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::memcmp(&a.left[i], &b.left[i], sizeof(float)) != 0 ||
            std::memcmp(&a.right[i], &b.right[i], sizeof(float)) != 0)
            return static_cast<long>(i);
    }
    return -1;
}

class BlockPartition : public CoreHarness {
protected:
    StereoSignal render(const Settings& settings, const StereoSignal& in, std::vector<std::size_t> blocks) {
        CoreInstance fresh;
        fresh.setProgram(settings.program);
        for (const auto& [index, value] : settings.changes) fresh.setParameter(index, value);
        fresh.reset();
        return runOn(fresh, in, std::move(blocks));
    }

    void expectSameForEveryPartition(const Settings& settings, const StereoSignal& in,
                                     const std::vector<std::vector<std::size_t>>& partitions) {
        const StereoSignal expected = render(settings, in, {512});
        for (const auto& blocks : partitions) {
            const long at = firstDifference(expected, render(settings, in, blocks));
            EXPECT_EQ(at, -1) << settings.label << ", blocks of " << blocks.front()
                              << (blocks.size() > 1 ? " and others" : "");
        }
    }
};

}  // namespace partition
