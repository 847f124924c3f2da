// SPDX-License-Identifier: ISC
// Runs a fixed number of frames through one pitch stage, for instruction
// counts under callgrind (noise-free, unlike timings):
//
//   valgrind --tool=callgrind --callgrind-out-file=/dev/null
//     build/bench/pitch_shifter_callgrind production 100
//
// and the same with "reference", and with 0 frames to subtract the set-up;
// instructions per frame = (count(100) - count(0)) / 100. The production
// stage runs its baseline (SSE2) kernels under valgrind unless "avx2" is
// given instead of "production" (valgrind does not run AVX-512).
//
// "module" runs the whole VST module instead, program "Walking Up" (one
// stage at 1.4x), "module-two" the same with wall 1 shifting too, one frame
// of the stage per block of 256 stereo frames, after 200 blocks that bring
// sound through wall 1's delay into wall 2's stage (a stage fed silence
// sends every bin to the exact per-bin routines); their stages take the
// level KELVORN_SIMD names (sse2 or avx2 under valgrind):
//
//   KELVORN_SIMD=sse2 valgrind --tool=callgrind build/bench/pitch_shifter_callgrind module 40
#include "CpuFeatures.h"
#include "PitchShifter.h"
#include "QOVKelvorn.h"
#include "ReferencePitchShifter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {
std::vector<float> toneSignal(int frames) {
    std::vector<float> tones(256 * static_cast<std::size_t>(frames + 32));
    for (std::size_t i = 0; i < tones.size(); ++i) {
        const double t = i / 44100.0;
        tones[i] = static_cast<float>(0.3 * std::sin(6.283185307179586 * 440.0 * t) +
                                      0.2 * std::sin(6.283185307179586 * 3150.5 * t));
    }
    return tones;
}

template <typename Shifter>
void run(Shifter& shifter, int frames) {
    std::vector<float> block(256);
    const std::vector<float> tones = toneSignal(frames);
    double sum = 0.0;
    for (int f = 0; f < frames + 32; ++f) {
        std::memcpy(block.data(), tones.data() + 256 * f, sizeof(float) * 256);
        shifter.shift(1.4f, 256, 8192, 44100.0f, block.data(), block.data());
        sum += block[0];
    }
    std::printf("%d frames, checksum %.9g\n", frames + 32, sum);
}

VstIntPtr host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

constexpr int kModuleWarmUp = 200;

void runModule(bool twoStages, int frames) {
    AEffect* effect = createEffectInstance(host)->getAeffect();
    effect->dispatcher(effect, effSetProgram, 0, 2, nullptr, 0.0f);  // "Walking Up"
    if (twoStages) effect->setParameter(effect, 4, 0.6f);              // wall 1 at 1.4x too
    const std::vector<float> tones = toneSignal(frames + kModuleWarmUp - 32);
    std::vector<float> left(256), right(256), outL(256), outR(256);
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outL.data(), outR.data()};
    double sum = 0.0;
    for (int f = 0; f < frames + kModuleWarmUp; ++f) {
        std::memcpy(left.data(), tones.data() + 256 * f, sizeof(float) * 256);
        for (int i = 0; i < 256; ++i) right[i] = -left[i];
        effect->processReplacing(effect, in, out, 256);
        sum += outL[0] + outR[255];
    }
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    std::printf("%d blocks, checksum %.9g\n", frames + kModuleWarmUp, sum);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s production|avx2|reference|module|module-two FRAMES\n", argv[0]);
        return 2;
    }
    const int frames = std::atoi(argv[2]);
    if (std::strcmp(argv[1], "reference") == 0) {
        auto shifter = std::make_unique<ReferencePitchShifter>();
        run(*shifter, frames);
    } else if (std::strncmp(argv[1], "module", 6) == 0) {
        runModule(std::strcmp(argv[1], "module-two") == 0, frames);
    } else {
        const SimdLevel level = std::strcmp(argv[1], "avx2") == 0 ? SimdLevel::Avx2 : SimdLevel::Sse2;
        auto shifter = std::make_unique<PitchShifter>(level);
        run(*shifter, frames);
    }
    return 0;
}
