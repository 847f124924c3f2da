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

#include "RenderCases.h"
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

using namespace render_cases;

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
    for (std::size_t start = 0, block = 0; start < frames; ++block) {
        const std::size_t length = blockLength(block, frames - start);
        float* inputs[2] = {inLeft.data() + start, inRight.data() + start};
        float* outputs[2] = {outLeft.data() + start, outRight.data() + start};
        effect->processReplacing(effect, inputs, outputs, static_cast<VstInt32>(length));
        start += length;
    }
    dispatch(effMainsChanged, 0, 0, 0.0f);
    dispatch(effClose, 0, 0, 0.0f);
    printChecksum(rate, c, outLeft, outRight);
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
    for (std::int32_t rate : kRates) {
        for (const Case& c : cases(rate)) {
            if (!render(entry, rate, c)) {
                std::fprintf(stderr, "render_checksums: %s gave no plug-in record\n", argv[1]);
                return 1;
            }
        }
    }
    return 0;
}
