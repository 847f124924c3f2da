// SPDX-License-Identifier: ISC
// Controls that move while the effect plays give the same bits however the
// host cuts the stream into blocks, as long as each change reaches the
// effect at the same frame: ramps, glides, jumps and fades run per sample.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "BlockPartitionHarness.h"

namespace {

using namespace kelvorn;
using partition::firstDifference;
using partition::testStream;

// A session: at the start of each stretch some controls move, anywhere in
// their range, including small steps that glide and big ones that jump,
// pitches through the unity band and wall 2 switched.
struct Stretch {
    std::size_t frames;
    std::vector<std::pair<std::int32_t, float>> changes;
    float sampleRate = 0.0f;  // 0: as it was
};

std::vector<Stretch> randomSession(std::uint32_t seed, std::size_t total) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Stretch> session;
    float delays[2] = {0.05f, 0.02f};
    for (std::size_t covered = 0; covered < total;) {
        Stretch s{1 + rng() % 6000, {}};
        const int moves = static_cast<int>(rng() % 4);
        for (int m = 0; m < moves; ++m) {
            const auto index = static_cast<std::int32_t>(rng() % kNumParams);
            float value = unit(rng);
            if (index == kW1Delay || index == kW2Delay) {
                float& d = delays[index == kW2Delay];
                // mostly a host's small steps, sometimes a leap
                d = unit(rng) < 0.8f ? std::clamp(d + (unit(rng) - 0.5f) * 0.004f, 0.0f, 1.0f) : 0.1f * value;
                value = d;
            }
            if (index == kW1Pitch || index == kW2Pitch) value = unit(rng) < 0.4f ? 0.33333334f : value;
            s.changes.emplace_back(index, value);
        }
        // the host's rate, now and then, any it may send
        const float rates[] = {44100.0f, 1.86f, 8000.0f, 96000.0f, 768000.0f, 2e6f};
        if (rng() % 8 == 0) s.sampleRate = rates[rng() % std::size(rates)];
        covered += s.frames;
        session.push_back(std::move(s));
    }
    return session;
}

// Each stretch in one call, or cut at random points into several; with
// separate buffers, or each output on its own input (inPlace).
StereoSignal play(const std::vector<Stretch>& session, const StereoSignal& in, std::uint32_t cutSeed,
                  bool inPlace = false) {
    CoreInstance core;
    core.setProgram(3);
    StereoSignal out(in.size());
    if (inPlace) out = in;
    const StereoSignal& source = inPlace ? out : in;
    std::mt19937 rng(cutSeed);
    std::size_t at = 0;
    for (const Stretch& s : session) {
        for (const auto& [index, value] : s.changes) core.setParameter(index, value);
        if (s.sampleRate != 0.0f) core.effect().setSampleRate(s.sampleRate);
        const std::size_t end = std::min(at + s.frames, in.size());
        while (at < end) {
            const std::size_t n = cutSeed == 0 ? end - at : std::min<std::size_t>(1 + rng() % 700, end - at);
            core.process(source.left.data() + at, source.right.data() + at, out.left.data() + at, out.right.data() + at,
                         static_cast<std::int32_t>(n));
            at += n;
        }
    }
    return out;
}

TEST(MotionPartition, MovingControlsGiveTheSameBitsAtEveryBlockSize) {
#ifdef KELVORN_SHORT_STREAMS
    constexpr std::size_t kFrames = 60000;
    constexpr std::uint32_t kSessions = 2;
#else
    constexpr std::size_t kFrames = 200000;
    constexpr std::uint32_t kSessions = 6;
#endif
    const StereoSignal in = testStream(kFrames, 11);
    for (std::uint32_t seed = 1; seed <= kSessions; ++seed) {
        const auto session = randomSession(seed, kFrames);
        const StereoSignal whole = play(session, in, 0);
        EXPECT_EQ(firstDifference(whole, play(session, in, seed)), -1) << "session " << seed;
        EXPECT_EQ(firstDifference(whole, play(session, in, seed + 100, true)), -1) << "session " << seed << " in place";
    }
}

}  // namespace
