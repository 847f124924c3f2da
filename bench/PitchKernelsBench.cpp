// SPDX-License-Identifier: ISC
// The steps of one pitch-stage frame, timed one by one: per kernel level,
// frames of 8192 samples of noise at 44.1 kHz shifted by 1.4, as the stage
// runs them, with the microseconds per frame (wall clock around each call)
// of the forward transform, the analysis, the bin remap, the synthesis, the
// inverse transform and the overlap-add as counters, and their sum. The
// benchmark's own time per frame also holds the work between the frames
// (the next window of noise copied into the FIFO, the accumulator moved on)
// and the clock reads.
//
//   build/bench/pitch_kernels_bench --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
//
// With repetitions, the median and min aggregates show each step's median
// and smallest time.
#include "BinRemap.h"
#include "CpuFeatures.h"
#include "LevelBenchmarks.h"
#include "PitchFrameBuffers.h"
#include "PitchKernels.h"
#include "SpectralWork.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr std::int32_t kFrame = 8192;
constexpr std::int32_t kStep = kFrame / 32;
constexpr float kRate = 44100.0f;
constexpr float kFactor = 1.4f;

std::vector<float> noise() {
    std::vector<float> samples(kRate * 4);
    std::mt19937 random(7);
    for (float& sample : samples) sample = static_cast<float>(random() >> 8) / 8388608.0f - 1.0f;
    return samples;
}

constexpr const char* kSteps[] = {"forward_us", "analyse_us", "remap_us", "synthesise_us", "inverse_us",
                                  "overlap_add_us"};
constexpr int kStepCount = std::size(kSteps);

void BM_Kernels(benchmark::State& state, SimdLevel level) {
    using Clock = std::chrono::steady_clock;
    const PitchKernels kernels = pitchKernelsFor(level);
    // the stage's own buffers, so that its arrays lie at the same distances
    // from each other as in the stage (the steps' times depend on them)
    auto s = std::make_unique<PitchFrameBuffers>();
    s->clear();
    s->tables.prepare(kFrame, kernels.rows);
    const SpectralWork work = s->work(kernels.rows, kFactor, kRate);
    const std::vector<float> input = noise();
    std::size_t at = 0;
    std::array<double, kStepCount> spent{};  // seconds per step over the timed frames

    // One frame: the FIFO holds the last kFrame samples, moved on by a step.
    auto frame = [&](bool timed) {
        std::memcpy(s->inputFifo, input.data() + at, sizeof s->inputFifo);
        at = (at + kStep) % (input.size() - kFrame);
        std::array<Clock::time_point, kStepCount + 1> t;
        t[0] = Clock::now();
        kernels.forwardTransform(work);
        t[1] = Clock::now();
        bool finite = kernels.analyse(work);
        t[2] = Clock::now();
        remapBins(kFactor, work.half, s->analysisMagnitude, s->analysisFrequency, s->synthesisMagnitude,
                  s->synthesisFrequency);
        t[3] = Clock::now();
        kernels.synthesise(work);
        t[4] = Clock::now();
        kernels.inverseTransform(work);
        t[5] = Clock::now();
        finite = kernels.overlapAdd(work) && finite;
        t[6] = Clock::now();
        std::memcpy(s->outputFifo, s->overlapAccumulator, sizeof s->outputFifo);
        std::memmove(s->overlapAccumulator, s->overlapAccumulator + kStep, sizeof(float) * kFrame);
        if (timed) {
            for (int i = 0; i < kStepCount; ++i) spent[i] += std::chrono::duration<double>(t[i + 1] - t[i]).count();
        }
        return finite;
    };

    // past the first frames, as the stage is after a few blocks
    for (int i = 0; i < 64; ++i) frame(false);
    for (auto _ : state) {
        if (!frame(true)) {
            state.SkipWithError("a frame was not finite");
            return;
        }
    }
    const double frames = static_cast<double>(state.iterations());
    double sum = 0.0;
    for (int i = 0; i < kStepCount; ++i) {
        state.counters[kSteps[i]] = spent[i] * 1e6 / frames;
        sum += spent[i];
    }
    state.counters["sum_us"] = sum * 1e6 / frames;
}

}  // namespace

int main(int argc, char** argv) {
    registerPerLevel("PitchKernels/", "", benchmark::kMicrosecond, BM_Kernels);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
