// SPDX-License-Identifier: ISC
// Drives one instance of the Kelvorn module as a host does, through its
// record only, and feeds whole signals through it block by block.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ParameterTable.h"  // parameter numbers as the host sees them
#include "PluginHost.h"
#include "StereoSignal.h"


class ModuleHarness : public ::testing::Test {
protected:
    ModuleHarness() : module(kelvornModulePath()), instance(module) {}

    // Feeds the whole signal through an instance in blocks of the given
    // lengths, the last length repeating (separate input and output buffers).
    static StereoSignal runOn(PluginInstance& plugin, const StereoSignal& in,
                              std::vector<std::size_t> blockSizes) {
        StereoSignal out(in.size());
        std::size_t block = 0;
        for (std::size_t start = 0; start < in.size();) {
            const std::size_t frames = std::min(blockSizes[std::min(block++, blockSizes.size() - 1)],
                                                in.size() - start);
            float* inputs[2] = {const_cast<float*>(in.left.data() + start),
                                const_cast<float*>(in.right.data() + start)};
            float* outputs[2] = {out.left.data() + start, out.right.data() + start};
            plugin.processReplacing(inputs, outputs, static_cast<VstInt32>(frames));
            start += frames;
        }
        return out;
    }

    StereoSignal run(const StereoSignal& in, std::size_t blockSize) { return runOn(instance, in, {blockSize}); }

    // Silence of n frames.
    StereoSignal silence(std::size_t frames) { return run(StereoSignal(frames), 4096); }

    void setProgram(VstInt32 program) { instance.dispatch(effSetProgram, 0, program); }
    void resume() { instance.dispatch(effMainsChanged, 0, 1); }

    RecordingHost host;
    PluginModule module;
    PluginInstance instance;
};
