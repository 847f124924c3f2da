// SPDX-License-Identifier: ISC
#include "PluginBuffers.h"

#include <algorithm>
#include <cmath>

#include "CrashGuard.h"
#include "HostError.h"
#include "HostedPlugin.h"

// The gain is 10^(dB/20), so -6 dB gives about 0.501. The pointer arrays are filled in the body
// once every buffer has its size; the buffers are never resized afterwards, so those pointers stay
// valid.
PluginBuffers::PluginBuffers(int numInputs, int numOutputs, int inChannels_, int outChannels_, std::size_t block,
                             double gainDb_)
    : inChannels(inChannels_),
      outChannels(outChannels_),
      gainDb(gainDb_),
      gain(static_cast<float>(std::pow(10.0, gainDb_ / 20.0))),
      inBuffers(numInputs, std::vector<float>(block, 0.0f)),
      outBuffers(numOutputs, std::vector<float>(block, 0.0f)),
      inInterleaved(block * inChannels_),
      outInterleaved(block * outChannels_) {
    for (auto& b : inBuffers) inPointers.push_back(b.data());
    for (auto& b : outBuffers) outPointers.push_back(b.data());
}

void PluginBuffers::routeInput(std::size_t n) {
    const int numInputs = static_cast<int>(inBuffers.size());
    // A mono plug-in gets stereo as the average of both channels: 0.8 and 0.2 become 0.5.
    if (numInputs == 1) {
        float* dst = inBuffers[0].data();
        for (std::size_t i = 0; i < n; ++i)
            dst[i] = inChannels == 2 ? 0.5f * (inInterleaved[2 * i] + inInterleaved[2 * i + 1]) : inInterleaved[i];
        return;
    }
    // A mono input feeds both of the plug-in's first two inputs.
    for (int c = 0; c < numInputs; ++c) {
        float* dst = inBuffers[c].data();
        if (c < 2) {
            // Stereo maps input channel c to plug-in input c; mono reads channel 0 for both.
            const int from = inChannels == 2 ? c : 0;
            for (std::size_t i = 0; i < n; ++i) dst[i] = inInterleaved[i * inChannels + from];
        } else {
            std::fill(dst, dst + n, 0.0f);
        }
    }
}

void PluginBuffers::silenceInputs() {
    for (auto& b : inBuffers) std::fill(b.begin(), b.end(), 0.0f);
}

void PluginBuffers::process(HostedPlugin& plugin, std::size_t frames) {
    if (CrashGuard::interrupted()) throw HostError("interrupted; " + CrashGuard::afterStop());
    // The plug-in writes into outBuffers through outPointers; only the first outChannels of them
    // are interleaved afterwards.
    plugin.process(inPointers.data(), outPointers.data(), static_cast<VstInt32>(frames));
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < outChannels; ++c) outInterleaved[i * outChannels + c] = outBuffers[c][i];
    // Skipped at 0 dB, where the gain is exactly 1.
    if (gainDb != 0.0)
        for (std::size_t i = 0; i < frames * outChannels; ++i) outInterleaved[i] *= gain;
}
