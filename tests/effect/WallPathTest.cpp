// One wall on its own, with a small delay line and values and a pitch stage
// of the test's choosing: where a block lands, what the gain and the pitch
// stage do to it, and what peekAdd, read and clear leave behind.
#include <gtest/gtest.h>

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

std::vector<float> ramp(std::size_t n, float first = 1.0f) {
    std::vector<float> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}

TEST(WallPath, ABlockComesBackAfterItsOffsetScaledByTheGain) {
    struct Case { float delay, gain; std::int32_t offset; float factor; };
    for (const Case c : {Case{0.0f, 0.5f, 0, 1.0f}, Case{0.4f, 1.0f, 20, 2.0f}, Case{1.0f, 0.0f, 50, 0.0f},
                         Case{0.4f, 0.25f, 20, 0.5f}}) {
        Wall wall(kSmall, c.delay, c.gain);
        wall.write(ramp(10));
        const std::vector<float> out = wall.read(c.offset + 10);
        for (std::int32_t i = 0; i < c.offset + 10; ++i) {
            const float want = i < c.offset ? 0.0f : c.factor * static_cast<float>(i - c.offset + 1);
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
    for (std::int32_t i = 0; i < 30; ++i) EXPECT_EQ(out[i], i < 20 ? 0.0f : static_cast<float>(i - 19)) << i;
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
    EXPECT_EQ(read[5], 1.0f);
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
// inside it the stage is skipped and keeps its state for the next shifted
// write.
TEST(WallPath, OnlyAPitchOutsideTheUnityBandUsesTheGivenStage) {
    constexpr std::int32_t frame = kelvorn::kPitchFrameSize;
    std::vector<float> tone(2 * frame);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<float>(0.5 * std::sin(0.05 * i));
    const auto count = static_cast<std::int32_t>(tone.size());

    Wall wall(kelvorn::kCapacity, 0.0f, 0.5f, 0.6f);
    wall.write(tone);
    const std::vector<float> first = wall.read(count);
    EXPECT_NE(first, tone);

    wall.pitch = kUnityPitchValue;
    wall.write(tone);
    EXPECT_EQ(wall.read(count), tone);

    wall.pitch = 0.6f;
    wall.write(tone);
    const std::vector<float> third = wall.read(count);

    PitchShifter reference;
    std::vector<float> expected(tone.size());
    for (int call = 0; call < 2; ++call)
        reference.shift(pitchFactor(0.6f), count, frame, kelvorn::kPitchStageRate, tone.data(), expected.data());
    EXPECT_EQ(first, [&] {
        PitchShifter fresh;
        std::vector<float> out(tone.size());
        fresh.shift(pitchFactor(0.6f), count, frame, kelvorn::kPitchStageRate, tone.data(), out.data());
        return out;
    }());
    EXPECT_EQ(third, expected);
}

}  // namespace
