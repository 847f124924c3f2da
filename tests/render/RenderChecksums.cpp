// SPDX-License-Identifier: ISC
// render_checksums MODULE: loads a VST 2.4 module as a host does (dlopen or
// LoadLibrary, then only the plug-in record), renders fixed signals through
// it and prints one checksum of the float output bits per case. The same
// source builds for Linux and Windows, so a Windows DLL run under Wine can be
// compared with the Linux module line by line.
//
// Output: "RATE CASE FRAMES CHECKSUM" per case.
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "VstInterface.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

VstPluginMainProc loadEntry(const char* path) {
#ifdef _WIN32
    HMODULE module = LoadLibraryA(path);
    if (!module) return nullptr;
    return reinterpret_cast<VstPluginMainProc>(reinterpret_cast<void*>(GetProcAddress(module, "VSTPluginMain")));
#else
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module) return nullptr;
    return reinterpret_cast<VstPluginMainProc>(dlsym(module, "VSTPluginMain"));
#endif
}

// A reproducible noise source (32-bit LCG), uniform in [-amplitude, amplitude).
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state(seed) {}
    float next(float amplitude) {
        state = state * 1664525u + 1013904223u;
        return amplitude * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
    }

private:
    std::uint32_t state;
};

enum class Signal { Impulses, Noise };

// Left and right of one case's input.
void makeInput(Signal signal, std::int32_t rate, std::size_t frames, std::vector<float>& left,
               std::vector<float>& right) {
    left.assign(frames, 0.0f);
    right.assign(frames, 0.0f);
    if (signal == Signal::Impulses) {
        // a click every 0.37 s, alternating sides and heights
        const auto spacing = static_cast<std::size_t>(rate) * 37 / 100;
        for (std::size_t i = 0, n = 0; i < frames; i += spacing, ++n) {
            (n % 2 ? right : left)[i] = n % 3 == 0 ? 1.0f : 0.5f;
        }
    } else {
        Noise noise(0x4b454c56u + static_cast<std::uint32_t>(rate));
        for (std::size_t i = 0; i < frames; ++i) {
            left[i] = noise.next(0.5f);
            right[i] = noise.next(0.25f);
        }
    }
}

std::uint64_t fnv1a(std::uint64_t h, const float* values, std::size_t count) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(values);
    for (std::size_t i = 0; i < count * sizeof(float); ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return h;
}

struct Case {
    std::string name;
    VstInt32 program;
    std::vector<std::pair<VstInt32, float>> parameters;  // set after the program
    Signal signal;
    double seconds;
};

// Parameter numbers as the host sees them.
enum : VstInt32 { pInMix, pAngle, pW1Delay, pW1Gain, pW1Pitch, pW2Enable, pW2Delay, pW2Gain, pW2Pitch };

// Both walls shifted, up and down, with delays and gains away from any program.
const std::vector<std::pair<VstInt32, float>> kBothWallsShifting = {
    {pInMix, 0.8f},  {pAngle, 0.3f},    {pW1Delay, 0.21f}, {pW1Gain, 0.55f}, {pW1Pitch, 0.62f},
    {pW2Enable, 1.0f}, {pW2Delay, 0.13f}, {pW2Gain, 0.45f}, {pW2Pitch, 0.2f}};

std::vector<Case> cases(std::int32_t rate) {
    std::vector<Case> all;
    const char* programNames[] = {"default", "3d-reverb", "walking-up", "echo", "talking-to-myself"};
    for (VstInt32 program = 0; program < 5; ++program) {
        all.push_back({std::string(programNames[program]) + "/impulses", program, {}, Signal::Impulses, 4.0});
        all.push_back({std::string(programNames[program]) + "/noise", program, {}, Signal::Noise, 4.0});
    }
    all.push_back({"both-walls-shifting/impulses", 0, kBothWallsShifting, Signal::Impulses, 6.0});
    // one long session per rate, on the program that shifts most
    all.push_back({"both-walls-shifting/noise", 0, kBothWallsShifting, Signal::Noise, rate == 48000 ? 60.0 : 20.0});
    return all;
}

// Block lengths a host might use, taken in turn.
constexpr VstInt32 kBlocks[] = {512, 64, 1024, 333, 4096, 1};

bool render(VstPluginMainProc entry, std::int32_t rate, const Case& c) {
    AEffect* effect = entry(hostCallback);
    if (!effect) return false;
    const auto dispatch = [effect](VstInt32 opcode, VstInt32 index, VstIntPtr value, float opt) {
        return effect->dispatcher(effect, opcode, index, value, nullptr, opt);
    };
    dispatch(effOpen, 0, 0, 0.0f);
    dispatch(effSetSampleRate, 0, 0, static_cast<float>(rate));
    dispatch(effSetBlockSize, 0, 4096, 0.0f);
    dispatch(effSetProgram, 0, c.program, 0.0f);
    for (const auto& [index, value] : c.parameters) effect->setParameter(effect, index, value);
    dispatch(effMainsChanged, 0, 1, 0.0f);

    const auto frames = static_cast<std::size_t>(c.seconds * rate);
    std::vector<float> inLeft, inRight;
    makeInput(c.signal, rate, frames, inLeft, inRight);
    std::vector<float> outLeft(frames), outRight(frames);
    std::size_t block = 0;
    for (std::size_t start = 0; start < frames; ++block) {
        const auto length = std::min<std::size_t>(static_cast<std::size_t>(kBlocks[block % std::size(kBlocks)]),
                                                  frames - start);
        float* inputs[2] = {inLeft.data() + start, inRight.data() + start};
        float* outputs[2] = {outLeft.data() + start, outRight.data() + start};
        effect->processReplacing(effect, inputs, outputs, static_cast<VstInt32>(length));
        start += length;
    }
    dispatch(effMainsChanged, 0, 0, 0.0f);
    dispatch(effClose, 0, 0, 0.0f);

    std::uint64_t h = 14695981039346656037ull;
    h = fnv1a(h, outLeft.data(), frames);
    h = fnv1a(h, outRight.data(), frames);
    std::printf("%d %s %zu %016" PRIx64 "\n", static_cast<int>(rate), c.name.c_str(), frames, h);
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_checksums MODULE\n");
        return 2;
    }
    const VstPluginMainProc entry = loadEntry(argv[1]);
    if (!entry) {
        std::fprintf(stderr, "render_checksums: cannot load the entry point of %s\n", argv[1]);
        return 1;
    }
    for (std::int32_t rate : {44100, 48000, 96000}) {
        for (const Case& c : cases(rate)) {
            if (!render(entry, rate, c)) {
                std::fprintf(stderr, "render_checksums: %s gave no plug-in record\n", argv[1]);
                return 1;
            }
        }
    }
    return 0;
}
