// SPDX-License-Identifier: ISC
// The pitch stage against its step-by-step reference, side by side in one
// run: nanoseconds per frame (256 samples at the effect's frame size of
// 8192), the realtime factor (seconds of 44.1 kHz audio per CPU second),
// and at the end the ratios per stream and per kernel level: of the medians
// and of the minimums of the repetitions (the smallest is the least
// disturbed by a shared, noisy machine).
//
// Beside the stage alone, the whole VST module at each level (the level set
// through KELVORN_SIMD when the instance is made, as a user would):
// Module/<level>/walking-up is the program "Walking Up" (one pitch stage, at
// 1.4x), Module/<level>/two-stages the same with wall 1 shifting by 1.4x too;
// stereo noise in blocks of 512 frames, the same blocks of time as the
// stage's. The ratios at the end put each against the reference stage on
// noise, and two stages against one; a module's realtime factor is the
// number of its instances one core runs in real time. The "min" aggregate is the
// smallest value of each column: the fastest repetition's time and
// us_per_frame, but the slowest one's items_per_second and realtime.
//
//   build/bench/pitch_shifter_bench --benchmark_repetitions=5
//
// For a fair comparison run the repetitions of all benchmarks interleaved in
// random order, so that a slow spell of the machine falls on all of them:
//
//   build/bench/pitch_shifter_bench --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true --benchmark_filter=noise
//
// For instruction counts per frame under callgrind, run only a few frames
// (pitch_shifter_bench --frames=N --only=production|reference); see the
// command in the README of this folder.
#include "CpuFeatures.h"
#include "LevelBenchmarks.h"
#include "PitchShifter.h"
#include "QOVKelvorn.h"
#include "ReferencePitchShifter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kFrame = 8192;
constexpr std::int32_t kStep = kFrame / 32;
constexpr float kRate = 44100.0f;
constexpr std::int32_t kBlock = 512;  // a typical host block: two frames per call

// The streams: noise, two tones, and silence (every bin an exact zero, which
// the kernels hand to the exact per-bin routines: the stage's worst case).
enum class Stream { Noise, Tones, Silence };
constexpr Stream kStreams[] = {Stream::Noise, Stream::Tones, Stream::Silence};
constexpr const char* kStreamNames[] = {"noise", "tones", "silence"};

std::vector<float> signal(Stream stream) {
    const bool tones = stream == Stream::Tones;
    std::vector<float> samples(kRate * 4);
    if (stream == Stream::Silence) return samples;
    std::mt19937 random(7);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = tones ? static_cast<float>(0.3 * std::sin(6.283185307179586 * 440.0 * i / kRate) +
                                                0.2 * std::sin(6.283185307179586 * 3150.5 * i / kRate))
                           : static_cast<float>(random() >> 8) / 8388608.0f - 1.0f;
    }
    return samples;
}

template <typename Shifter>
void runStage(benchmark::State& state, Shifter& shifter, Stream stream) {
    const auto input = signal(stream);
    std::vector<float> block(kBlock);
    std::size_t at = 0;
    // warm the state up past the first frames
    for (int i = 0; i < 40; ++i) {
        std::memcpy(block.data(), input.data() + at, sizeof(float) * kBlock);
        shifter.shift(1.4f, kBlock, kFrame, kRate, block.data(), block.data());
        at = (at + kBlock) % (input.size() - kBlock);
    }
    for (auto _ : state) {
        std::memcpy(block.data(), input.data() + at, sizeof(float) * kBlock);
        shifter.shift(1.4f, kBlock, kFrame, kRate, block.data(), block.data());
        benchmark::DoNotOptimize(block.data());
        at = (at + kBlock) % (input.size() - kBlock);
    }
    const double frames = static_cast<double>(state.iterations()) * kBlock / kStep;
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
    state.counters["us_per_frame"] = benchmark::Counter(frames * 1e-6, benchmark::Counter::kIsRate |
                                                                           benchmark::Counter::kInvert);
    state.counters["realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / kRate,
                                                    benchmark::Counter::kIsRate);
}

void BM_Reference(benchmark::State& state, Stream stream) {
    auto shifter = std::make_unique<ReferencePitchShifter>();
    runStage(state, *shifter, stream);
}

void BM_Production(benchmark::State& state, SimdLevel level, Stream stream) {
    auto shifter = std::make_unique<PitchShifter>(level);
    runStage(state, *shifter, stream);
}

// The VST module as a host runs it, its pitch stages at the level that
// KELVORN_SIMD names when the instance is made.
VstIntPtr host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

constexpr VstInt32 kWalkingUp = 2;
constexpr VstInt32 kWall1Pitch = 4;
constexpr float kPitch14 = 0.6f;  // the pitch value of a factor of 1.4

void BM_Module(benchmark::State& state, SimdLevel level, bool twoStages) {
    setenv("KELVORN_SIMD", simdVariableValue(level), 1);
    AEffect* effect = createEffectInstance(host)->getAeffect();
    unsetenv("KELVORN_SIMD");
    effect->dispatcher(effect, effSetProgram, 0, kWalkingUp, nullptr, 0.0f);
    if (twoStages) effect->setParameter(effect, kWall1Pitch, kPitch14);
    const auto left = signal(Stream::Noise);
    std::vector<float> right(left.rbegin(), left.rend());
    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    std::size_t at = 0;
    const auto block = [&] {
        std::memcpy(inL.data(), left.data() + at, sizeof(float) * kBlock);
        std::memcpy(inR.data(), right.data() + at, sizeof(float) * kBlock);
        effect->processReplacing(effect, in, out, kBlock);
        at = (at + kBlock) % (left.size() - kBlock);
    };
    // two seconds: the delay lines full, the stages past their first frames
    for (int i = 0; i < 88200 / kBlock + 1; ++i) block();
    for (auto _ : state) {
        block();
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
    }
    state.counters["realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / kRate,
                                                    benchmark::Counter::kIsRate);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

// Keeps the median and the minimum CPU time of every benchmark and prints
// the ratios of the reference to each production run of the same stream at
// the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            Times& times = timesOf[run.run_name.function_name];
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (single || (aggregate && run.aggregate_name == "median")) times.median = run.GetAdjustedCPUTime();
            if (single || (aggregate && run.aggregate_name == "min")) times.minimum = run.GetAdjustedCPUTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nRatio reference / production (CPU time per frame; Module: per block of time, against the\n"
                    "reference on noise):\n");
        std::printf("  %-28s %7s %7s\n", "", "median", "min");
        for (const char* stream : kStreamNames) {
            const auto reference = timesOf.find(std::string("Reference/") + stream);
            if (reference == timesOf.end()) continue;
            for (const auto& [name, times] : timesOf) {
                if (name.rfind("Production/", 0) == 0 && name.find(stream) != std::string::npos &&
                    times.median > 0 && times.minimum > 0) {
                    std::printf("  %-28s %6.2fx %6.2fx\n", name.c_str(), reference->second.median / times.median,
                                reference->second.minimum / times.minimum);
                }
            }
        }
        const auto reference = timesOf.find("Reference/noise");
        if (reference != timesOf.end()) {
            for (const auto& [name, times] : timesOf) {
                if (name.rfind("Module/", 0) == 0 && times.median > 0 && times.minimum > 0) {
                    std::printf("  %-28s %6.2fx %6.2fx\n", name.c_str(), reference->second.median / times.median,
                                reference->second.minimum / times.minimum);
                }
            }
        }
        std::printf("\nRatio two stages / one stage (CPU time of the module):\n");
        for (const auto& [name, times] : timesOf) {
            const std::string::size_type at = name.rfind("/two-stages");
            if (name.rfind("Module/", 0) != 0 || at == std::string::npos) continue;
            const auto one = timesOf.find(name.substr(0, at) + "/walking-up");
            if (one == timesOf.end() || one->second.median <= 0 || one->second.minimum <= 0) continue;
            std::printf("  %-28s %6.2fx %6.2fx\n", name.substr(0, at).c_str(), times.median / one->second.median,
                        times.minimum / one->second.minimum);
        }
    }

private:
    struct Times {
        double median = 0.0;
        double minimum = 0.0;
    };
    std::map<std::string, Times> timesOf;
};

}  // namespace

int main(int argc, char** argv) {
    for (Stream s : kStreams) {
        const std::string stream = kStreamNames[static_cast<int>(s)];
        withMinimum(benchmark::RegisterBenchmark(("Reference/" + stream).c_str(), BM_Reference, s))
            ->Unit(benchmark::kMicrosecond);
        registerPerLevel("Production/", "/" + stream, benchmark::kMicrosecond,
                         [s](benchmark::State& state, SimdLevel level) { BM_Production(state, level, s); });
    }
    for (bool twoStages : {false, true}) {
        registerPerLevel("Module/", twoStages ? "/two-stages" : "/walking-up", benchmark::kMicrosecond,
                         [twoStages](benchmark::State& state, SimdLevel level) { BM_Module(state, level, twoStages); });
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
