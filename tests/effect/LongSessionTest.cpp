// SPDX-License-Identifier: ISC
// Long sessions, as a user runs them: streams of several capacities and
// minutes of real-world signal. Labelled "long": the optimised build runs
// them, the sanitizer and emulated builds leave them out.
#include <algorithm>
#include <cmath>

#include "BlockPartitionHarness.h"

namespace {

using namespace partition;

// The named programs' loops over more than two capacities, with blocks
// longer than wall 2's delay and longer than the effect's work blocks.
TEST_F(BlockPartition, NamedProgramsOverLongStreams) {
    const StereoSignal in = testStream(2 * 132300 + 20000, 2);
    for (std::int32_t program = 0; program <= 4; ++program) {
        expectSameForEveryPartition({"program " + std::to_string(program), program, {}}, in,
                                    {{1}, {8192}, {132300}, {150000}, randomPartition(in.size(), 12)});
    }
}

// "Walking Up" loops wall 2's pitch stage back into wall 1 at a loop gain
// of one half for every frequency, DC included: an offset in the input or
// low-frequency rumble must settle, not grow, over minutes.
class WalkingUp : public CoreHarness {
protected:
    // Peak of both outputs in each ten-second window of a session fed by
    // next() for the given number of seconds.
    template <typename Source>
    std::vector<float> windowPeaks(int seconds, Source next) {
        setProgram(2);
        constexpr std::size_t kBlock = 4410;
        StereoSignal in(kBlock), out(kBlock);
        std::vector<float> peaks;
        float peak = 0.0f;
        for (int block = 0; block < seconds * 10; ++block) {
            for (std::size_t i = 0; i < kBlock; ++i) in.left[i] = in.right[i] = next();
            instance.process(in.left.data(), in.right.data(), out.left.data(), out.right.data(),
                             static_cast<std::int32_t>(kBlock));
            for (std::size_t i = 0; i < kBlock; ++i)
                peak = std::max({peak, std::fabs(out.left[i]), std::fabs(out.right[i])});
            if (block % 100 == 99) peaks.push_back(peak), peak = 0.0f;
        }
        return peaks;
    }
};

TEST_F(WalkingUp, ADcOffsetSettles) {
    const auto peaks = windowPeaks(60, [] { return 0.01f; });
    // dry 0.01 plus the reflections of a loop whose gain is 0.5 for DC
    EXPECT_LT(peaks.back(), 0.04f);
    EXPECT_LE(peaks.back(), peaks[2] * 1.01f);
}

TEST_F(WalkingUp, LowFrequencyNoiseWithAnOffsetStaysAtItsLevel) {
    std::mt19937 rng(5);
    std::normal_distribution<float> white(0.0f, 1.0f);
    double rumble = 0.0;
    const auto peaks = windowPeaks(180, [&] {
        rumble = 0.995 * rumble + 0.005 * white(rng);  // below about 35 Hz
        return static_cast<float>(0.005 + 2.0 * rumble);
    });
    const float settled = *std::max_element(peaks.begin() + 1, peaks.begin() + 4);
    EXPECT_LT(peaks.back(), 1.0f);
    EXPECT_LT(*std::max_element(peaks.end() - 3, peaks.end()), 2.0f * settled);
}

}  // namespace
