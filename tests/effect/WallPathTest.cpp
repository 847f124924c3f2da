// SPDX-License-Identifier: ISC
// One wall on its own, with a small delay line and values and a pitch stage
// of the test's choosing: where a block lands, what the gain and the pitch
// stage do to it, and what peekAdd, read and clear leave behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

#include "KelvornConstants.h"
#include "ParameterMapping.h"
#include "ParameterTable.h"
#include "PitchShifter.h"
#include "WallPath.h"

using namespace kelvorn;

namespace {

constexpr std::int32_t kSmall = 100;  // a delay line of 100 frames: offsets 0..50

struct Wall {
    explicit Wall(std::int32_t capacity, float delayValue = 0.0f, float gainValue = 0.5f,
                  float pitchValue = kUnityPitchValue)
        : path(capacity), delay(delayValue), gain(gainValue), pitch(pitchValue) {}

    void write(const std::vector<float>& block) {
        path.write(block.data(), static_cast<std::int32_t>(block.size()), {delay, gain, pitch}, *shifter);
    }
    std::vector<float> read(std::int32_t count) {
        std::vector<float> out(static_cast<std::size_t>(count));
        path.read(out.data(), count);
        return out;
    }

    WallPath path;
    std::atomic<float> delay, gain, pitch;
    std::unique_ptr<PitchShifter> shifter = std::make_unique<PitchShifter>();
};

// 0.25, 0.5, 0.75, ...: exact in float, and doubled still below the level
// where the line's ceiling begins.
constexpr float kStep = 0.25f;
std::vector<float> ramp(std::size_t n) {
    std::vector<float> v(n);
    std::iota(v.begin(), v.end(), 1.0f);
    for (float& x : v) x *= kStep;
    return v;
}

// Every delay change an instant jump, without fades: the line's own rules
// about what a jump leaves behind.
constexpr MotionLengths kInstant{1, 0, 0, 1.0};

TEST(WallPath, ABlockComesBackAfterItsOffsetScaledByTheGain) {
    struct Case { float delay, gain; std::int32_t offset; float factor; };
    for (const Case c : {Case{0.0f, 0.5f, 0, 1.0f}, Case{0.4f, 1.0f, 20, 2.0f}, Case{1.0f, 0.0f, 50, 0.0f},
                         Case{0.4f, 0.25f, 20, 0.5f}}) {
        Wall wall(kSmall, c.delay, c.gain);
        wall.write(ramp(10));
        const std::vector<float> out = wall.read(c.offset + 10);
        for (std::int32_t i = 0; i < c.offset + 10; ++i) {
            const float want = i < c.offset ? 0.0f : c.factor * kStep * static_cast<float>(i - c.offset + 1);
            EXPECT_EQ(out[i], want) << "delay " << c.delay << ", gain " << c.gain << ", frame " << i;
        }
        EXPECT_EQ(wall.path.getReadPosition(), c.offset + 10);
    }
}

TEST(WallPath, WritesAndReadsWrapAroundTheLine) {
    Wall wall(kSmall, 0.4f);  // offset 20
    wall.read(90);
    wall.write(ramp(15));  // positions 10..24
    const std::vector<float> out = wall.read(30);  // positions 90..99, then 0..19
    for (std::int32_t i = 0; i < 30; ++i) EXPECT_EQ(out[i], i < 20 ? 0.0f : kStep * static_cast<float>(i - 19)) << i;
    EXPECT_EQ(wall.path.getReadPosition(), 20);
}

TEST(WallPath, PeekAddShowsWhatTheReadWillReturnWithoutMovingOn) {
    Wall wall(kSmall, 0.1f);  // offset 5
    wall.read(97);
    wall.write(ramp(8));
    const std::vector<float> input(12, 0.5f);
    std::vector<float> peeked(12);
    wall.path.peekAdd(input.data(), peeked.data(), 12);
    EXPECT_EQ(wall.path.getReadPosition(), 97);
    const std::vector<float> read = wall.read(12);
    for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(peeked[i], read[i] + 0.5f) << i;
    EXPECT_EQ(read[5], kStep);
    EXPECT_EQ(wall.path.getReadPosition(), 9);
}

TEST(WallPath, ClearSilencesTheLineAndKeepsTheReadPosition) {
    Wall wall(kSmall, 0.2f);
    wall.write(ramp(30));
    wall.read(13);
    wall.path.clear();
    EXPECT_EQ(wall.path.getReadPosition(), 13);
    EXPECT_EQ(wall.read(kSmall), std::vector<float>(kSmall, 0.0f));
}

TEST(WallPath, NonFiniteSamplesAreStoredAsSilence) {
    Wall wall(kSmall);
    const float inf = std::numeric_limits<float>::infinity();
    wall.write({1.0f, std::numeric_limits<float>::quiet_NaN(), inf, -inf, 2.0f});
    EXPECT_EQ(wall.read(5), (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f, 2.0f}));
}

// Outside the unity band the block goes through the stage handed to write;
// inside it the stage is skipped. A wall that starts shifting right away
// uses the stage from the first sample; one whose pitch moves into the band
// fades from the stage's output to the unshifted block, and one whose pitch
// leaves the band again keeps the unshifted block while a fresh stage warms
// up (none of the frames it held before come back), then fades over to it.
TEST(WallPath, OnlyAPitchOutsideTheUnityBandUsesTheGivenStage) {
    constexpr std::int32_t frame = kelvorn::kPitchFrameSize;
    std::vector<float> tone(2 * frame);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<float>(0.5 * std::sin(0.05 * i));
    const auto count = static_cast<std::int32_t>(tone.size());
    const std::int32_t fade = MotionLengths::at(kDefaultSampleRate).fade;

    Wall wall(kelvorn::kCapacity, 0.0f, 0.5f, 0.6f);
    wall.write(tone);
    const std::vector<float> first = wall.read(count);
    EXPECT_NE(first, tone);

    wall.pitch = kUnityPitchValue;
    wall.write(tone);
    const std::vector<float> second = wall.read(count);
    EXPECT_NE(second[0], tone[0]);
    EXPECT_TRUE(std::equal(second.begin() + fade, second.end(), tone.begin() + fade));

    wall.pitch = 0.6f;
    wall.write(tone);
    const std::vector<float> third = wall.read(count);

    PitchShifter fresh;
    std::vector<float> expected(tone.size());
    fresh.shift(pitchFactor(0.6f), count, frame, kelvorn::kPitchStageRate, tone.data(), expected.data());
    EXPECT_EQ(first, expected);
    const std::int32_t warm = PitchCrossfade::kWarmUp;
    EXPECT_TRUE(std::equal(third.begin(), third.begin() + warm, tone.begin()));
    EXPECT_TRUE(std::equal(third.begin() + warm + fade, third.end(), expected.begin() + warm + fade));

    // a stage in use keeps running from write to write
    wall.write(tone);
    std::vector<float> next(tone.size());
    fresh.shift(pitchFactor(0.6f), count, frame, kelvorn::kPitchStageRate, tone.data(), next.data());
    EXPECT_EQ(wall.read(count), next);
}

// A longer delay lands its block beyond where the last write ended: the
// positions it jumps over held sound already played one trip around the
// line ago, and are silent now. A shorter delay writes over what is there,
// and what it does not reach still plays.
TEST(WallPath, ALongerDelayExposesSilenceNotSoundAlreadyPlayed) {
    struct Case { float from, to; std::vector<float> want; };
    const auto stretches = [](std::initializer_list<std::pair<int, float>> parts) {
        std::vector<float> v;
        for (const auto& [count, value] : parts) v.insert(v.end(), static_cast<std::size_t>(count), value);
        return v;
    };
    // offsets 10 (0.2), 30 (0.6) and 20 (0.4) on a line of 100
    for (const Case& c : {Case{0.2f, 0.6f, stretches({{10, 0.5f}, {20, 0.0f}, {10, 0.5f}})},
                          Case{0.6f, 0.4f, stretches({{20, 7.0f}, {10, 0.5f}})}}) {
        Wall wall(kSmall, c.from);
        wall.path.setMotion(kInstant);
        for (int trip = 0; trip < 2; ++trip) {  // 7.0 everywhere, most of it played
            wall.write(std::vector<float>(kSmall / 2, 7.0f));
            wall.read(kSmall / 2);
        }
        wall.write(std::vector<float>(10, 0.5f));
        wall.read(10);
        wall.delay = c.to;
        wall.write(std::vector<float>(10, 0.5f));
        EXPECT_EQ(wall.read(static_cast<std::int32_t>(c.want.size())), c.want) << c.from << " to " << c.to;
    }
}

// Shortened and lengthened again: what the longer delay had written beyond
// the shorter one's reach never plays; it was dropped when the delay shrank.
TEST(WallPath, WhatAShorterDelayLeftBehindStaysSilent) {
    Wall wall(kSmall, 0.6f);  // offset 30
    wall.path.setMotion(kInstant);
    for (int trip = 0; trip < 2; ++trip) {
        wall.write(std::vector<float>(kSmall / 2, 7.0f));
        wall.read(kSmall / 2);
    }
    wall.write(std::vector<float>(10, 0.5f));  // positions 30..39
    wall.read(10);
    wall.delay = 0.2f;  // offset 10
    wall.write(std::vector<float>(10, 0.25f));  // positions 20..29
    wall.read(10);
    wall.delay = 0.6f;
    wall.write(std::vector<float>(10, 1.0f));  // positions 50..59
    std::vector<float> want(40, 0.0f);
    std::fill_n(want.begin(), 10, 0.25f);
    std::fill_n(want.begin() + 30, 10, 1.0f);
    EXPECT_EQ(wall.read(40), want);
}

// What a peek may reach when wall 2's delay has grown is silenced before
// the peek, wrapping around the end of the line.
TEST(WallPath, ForgettingPlayedSoundWrapsAndKeepsWhatIsOnItsWay) {
    Wall wall(kSmall, 0.2f);  // offset 10
    wall.read(95);
    wall.write(std::vector<float>(kSmall / 2, 3.0f));  // positions 5..54
    wall.read(40);  // at 35: 35..54 on its way (20), the rest played
    EXPECT_EQ(wall.path.getWrittenAhead(), 20);
    wall.path.forgetPlayedUpTo(50);
    EXPECT_EQ(wall.path.getWrittenAhead(), 50);
    const std::vector<float> in(kSmall, 0.0f);
    std::vector<float> peeked(kSmall);
    wall.path.peekAdd(in.data(), peeked.data(), kSmall);
    for (std::int32_t i = 0; i < kSmall; ++i)
        EXPECT_EQ(peeked[i], i < 20 || i >= 70 ? 3.0f : 0.0f) << i;  // 70.. wraps to the played 5..34
    wall.path.forgetPlayedUpTo(10);  // nothing beyond what is fresh
    EXPECT_EQ(wall.path.getWrittenAhead(), 50);
}

}  // namespace
