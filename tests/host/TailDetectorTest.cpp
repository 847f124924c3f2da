// SPDX-License-Identifier: ISC
#include "TailDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Collects what the detector passes on.
struct Collected {
    std::vector<float> samples;
    TailDetector::Sink sink() {
        return [this](const float* x, std::size_t n) { samples.insert(samples.end(), x, x + n); };
    }
};

// Feeds one mono block of `frames` samples of `level`; returns how many frames were passed on.
std::size_t feed(TailDetector& tail, Collected& out, float level, std::size_t frames) {
    std::vector<float> block(frames, level);
    const std::size_t before = out.samples.size();
    tail.accept(block.data(), 1, frames, out.sink());
    return out.samples.size() - before;
}

}  // namespace

TEST(TailDetector, StopsAfterAWholeQuietWindowAndCountsOnlyUnbrokenQuiet) {
    auto tail = TailDetector::untilQuiet(100, 100000);
    Collected out;
    EXPECT_EQ(feed(tail, out, 0.0f, 60), 0u);   // held back: it may be the end
    EXPECT_EQ(feed(tail, out, 0.5f, 10), 70u);  // a loud stretch shows it was not, and starts the count again
    EXPECT_FALSE(tail.done());
    EXPECT_EQ(feed(tail, out, TailDetector::kQuietLevel * 0.99f, 64), 0u);
    EXPECT_EQ(feed(tail, out, 0.0f, 64), 0u);  // the window ends inside this block
    EXPECT_TRUE(tail.done());
    EXPECT_EQ(tail.rendered(), 60 + 10 + 100);
    EXPECT_EQ(tail.kept(), 70);  // the output ends at the last loud frame
    EXPECT_EQ(feed(tail, out, 0.0f, 64), 0u);
    EXPECT_FALSE(tail.capHit());
}

// Once, the quiet window decided where the tail ends, and was kept too.
TEST(TailDetector, TheQuietWindowIsNotKept) {
    auto tail = TailDetector::untilQuiet(50, 100000);
    Collected out;
    std::vector<float> block(64, 0.0f);
    block[3] = 0.25f;
    tail.accept(block.data(), 1, block.size(), out.sink());
    while (!tail.done()) feed(tail, out, 0.0f, 64);
    ASSERT_EQ(out.samples.size(), 4u);
    EXPECT_EQ(out.samples.back(), 0.25f);
}

TEST(TailDetector, LevelsAtMinus90dBFSOrNotANumberCountAsSound) {
    auto tail = TailDetector::untilQuiet(10, 1000);
    Collected out;
    feed(tail, out, TailDetector::kQuietLevel, 20);
    feed(tail, out, std::numeric_limits<float>::quiet_NaN(), 20);
    EXPECT_FALSE(tail.done());
    EXPECT_EQ(out.samples.size(), 40u);
}

// Once, the cap cut silently and with a click.
TEST(TailDetector, NeverDecayingOutputStopsAtTheCapFadedOutAndSaysSo) {
    auto tail = TailDetector::untilQuiet(10, 250, 20);
    Collected out;
    while (!tail.done()) feed(tail, out, 0.5f, 64);
    ASSERT_EQ(out.samples.size(), 250u);
    EXPECT_TRUE(tail.capHit());
    EXPECT_FLOAT_EQ(tail.levelAtCut(), 0.5f);
    EXPECT_EQ(out.samples[229], 0.5f);  // before the fade
    EXPECT_LT(out.samples[230], 0.5f);
    EXPECT_EQ(out.samples[249], 0.0f);  // the last frame is silent: no click
    for (int i = 231; i < 250; ++i) EXPECT_LT(out.samples[i], out.samples[i - 1]) << i;
}

TEST(TailDetector, FixedLengthIgnoresTheLevelAndKeepsEverything) {
    auto none = TailDetector::fixedLength(0);
    EXPECT_TRUE(none.done());
    auto tail = TailDetector::fixedLength(100);
    Collected out;
    EXPECT_EQ(feed(tail, out, 0.0f, 64), 64u);
    EXPECT_EQ(tail.remaining(), 36);
    EXPECT_EQ(feed(tail, out, 1.0f, 36), 36u);
    EXPECT_TRUE(tail.done());
    EXPECT_FALSE(tail.capHit());
}

TEST(TailDetector, AFixedLengthEndsWithTheSameFadeAsTheCap) {
    auto tail = TailDetector::fixedLength(100, 20);
    Collected out;
    while (!tail.done()) feed(tail, out, 0.5f, 64);
    ASSERT_EQ(out.samples.size(), 100u);
    EXPECT_FALSE(tail.capHit());
    EXPECT_EQ(out.samples[79], 0.5f);  // before the fade
    EXPECT_EQ(out.samples[99], 0.0f);  // no click at the end
    for (int i = 81; i < 100; ++i) EXPECT_LT(out.samples[i], out.samples[i - 1]) << i;
    // A tail shorter than the fade fades over its whole length.
    auto shortTail = TailDetector::fixedLength(5, 20);
    Collected little;
    feed(shortTail, little, 0.5f, 5);
    EXPECT_EQ(little.samples, (std::vector<float>{0.4f, 0.3f, 0.2f, 0.1f, 0.0f}));
}

// Every sink call is a write of the output file: blocks whose frames
// alternate between loud and quiet must reach it in at most two pieces each
// (the quiet frames held back from the block before, then this block's), in
// order and whole.
TEST(TailDetector, PassesEachBlockOnInAtMostTwoPieces) {
    constexpr std::size_t kFrames = 257;  // its last frame is quiet, and held back
    auto tail = TailDetector::untilQuiet(1000, 100000);
    std::vector<float> passed, fed;
    int calls = 0;
    const TailDetector::Sink sink = [&](const float* x, std::size_t n) {
        ++calls;
        passed.insert(passed.end(), x, x + 2 * n);
    };
    for (int b = 0; b < 4; ++b) {
        std::vector<float> block(2 * kFrames);
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = (i / 2) % 3 == 0 ? 0.5f + b : 0.0f;
        fed.insert(fed.end(), block.begin(), block.end());
        const int before = calls;
        tail.accept(block.data(), 2, kFrames, sink);
        EXPECT_EQ(calls - before, b == 0 ? 1 : 2) << "block " << b;
    }
    fed.resize(fed.size() - 2);  // the last quiet frame: held back
    EXPECT_EQ(passed, fed);
    EXPECT_EQ(tail.kept(), 4 * static_cast<std::int64_t>(kFrames) - 1);
}
