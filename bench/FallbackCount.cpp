// SPDX-License-Identifier: ISC
// fallback_count [SECONDS]: how often the pitch stage's kernels hand a bin to
// the exact per-bin routines (SpectralBins, which call the C library's
// atan2, sin, cos and remainder), over a long render of each named program
// and of both walls shifting. Those are the only C library maths left in the
// signal path, so this bounds where a Windows C library could still differ.
//
// The counts come from the linker (--wrap) around the two routines; the
// effect is driven through its record as a host drives it.
#include "AudioEffect.h"
#include "PitchShifter.h"
#include "VstInterface.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

struct SpectralWork;

namespace {
std::uint64_t analyseCalls = 0;
std::uint64_t synthesiseCalls = 0;
}  // namespace

// The linker sends the kernels' calls here (see bench/CMakeLists.txt).
extern "C" bool __real__Z10analyseBinRK12SpectralWorkif(const SpectralWork&, std::int32_t, float);
extern "C" void __real__Z13synthesiseBinRK12SpectralWorkif(const SpectralWork&, std::int32_t, float);
extern "C" bool __wrap__Z10analyseBinRK12SpectralWorkif(const SpectralWork& work, std::int32_t k, float phase) {
    ++analyseCalls;
    return __real__Z10analyseBinRK12SpectralWorkif(work, k, phase);
}
extern "C" void __wrap__Z13synthesiseBinRK12SpectralWorkif(const SpectralWork& work, std::int32_t k, float sum) {
    ++synthesiseCalls;
    __real__Z13synthesiseBinRK12SpectralWorkif(work, k, sum);
}

namespace {

VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

enum : VstInt32 { pInMix, pAngle, pW1Delay, pW1Gain, pW1Pitch, pW2Enable, pW2Delay, pW2Gain, pW2Pitch };

struct Case {
    const char* name;
    VstInt32 program;
    std::vector<std::pair<VstInt32, float>> parameters;
};

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 600.0;
    constexpr std::int32_t kRate = 44100;
    constexpr std::int32_t kBlock = 512;
    const Case cases[] = {
        {"Default", 0, {}},
        {"3D Reverb", 1, {}},
        {"Walking Up", 2, {}},
        {"Echo", 3, {}},
        {"Talking to Myself", 4, {}},
        {"both walls shifting", 0,
         {{pInMix, 0.8f}, {pAngle, 0.3f}, {pW1Delay, 0.21f}, {pW1Gain, 0.55f}, {pW1Pitch, 0.62f},
          {pW2Enable, 1.0f}, {pW2Delay, 0.13f}, {pW2Gain, 0.45f}, {pW2Pitch, 0.2f}}},
    };
    std::printf("%.0f s at %d Hz per case, kernels %s\n", seconds, kRate, simdLevelName(bestSimdLevel()));
    std::printf("%-22s %14s %14s %14s\n", "case", "analysis", "synthesis", "bins per wall");
    for (const Case& c : cases) {
        AudioEffect* plugin = createEffectInstance(hostCallback);
        AEffect* effect = plugin->getAeffect();
        effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
        effect->dispatcher(effect, effSetBlockSize, 0, kBlock, nullptr, 0.0f);
        effect->dispatcher(effect, effSetProgram, 0, c.program, nullptr, 0.0f);
        for (const auto& [index, value] : c.parameters) effect->setParameter(effect, index, value);
        effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);

        analyseCalls = synthesiseCalls = 0;
        std::mt19937 random(5);
        std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
        float* inputs[2] = {inL.data(), inR.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        const auto total = static_cast<std::int64_t>(seconds * kRate);
        double y1 = 0.0326, y2 = 0.0;
        for (std::int64_t done = 0; done < total; done += kBlock) {
            for (std::int32_t i = 0; i < kBlock; ++i) {
                // noise, a tone every other two seconds, a click every 0.3 s
                const double y = 0x1.ffba5b6cca8ebp+0 * y1 - y2;
                y2 = y1;
                y1 = y;
                const std::int64_t n = done + i;
                float s = 0.2f * (static_cast<float>(random() >> 8) / 8388608.0f - 1.0f);
                if ((n / (2 * kRate)) % 2) s += static_cast<float>(0.3 * y);
                if (n % (kRate * 3 / 10) == 0) s += 0.7f;
                inL[i] = s;
                inR[i] = 0.5f * s;
            }
            effect->processReplacing(effect, inputs, outputs, kBlock);
        }
        const double frames = seconds * kRate / (PitchShifter::kMaxFrameSize / 32);
        std::printf("%-22s %14llu %14llu %14.0f\n", c.name, static_cast<unsigned long long>(analyseCalls),
                    static_cast<unsigned long long>(synthesiseCalls), frames * (PitchShifter::kMaxFrameSize / 2 + 1));
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }
    return 0;
}
