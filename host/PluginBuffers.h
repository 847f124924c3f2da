// SPDX-License-Identifier: ISC
// One block's audio on its way through the plug-in: the interleaved input
// frames routed into the plug-in's inputs (a stereo input mixed into a mono
// plug-in, a mono input fed to both of a stereo one, further inputs silent),
// and the plug-in's first two outputs interleaved again with the gain asked
// for. Any thread; one object is used by one thread at a time (a render
// job's).
#pragma once

#include <cstddef>
#include <vector>

class HostedPlugin;

class PluginBuffers {
public:
    PluginBuffers(int numInputs, int numOutputs, int inChannels, int outChannels, std::size_t block, double gainDb);

    // Where the source writes up to `block` interleaved frames.
    float* interleavedInput() { return inInterleaved.data(); }
    // The first `frames` frames of the interleaved input into the plug-in's inputs.
    void routeInput(std::size_t frames);
    // Silence on every input, for the tail.
    void silenceInputs();
    // Runs the plug-in over `frames` frames; throws HostError when kelvorn was
    // interrupted.
    void process(HostedPlugin& plugin, std::size_t frames);
    // The output of the last process(), which the tail may fade in place.
    float* interleavedOutput() { return outInterleaved.data(); }

private:
    int inChannels;
    int outChannels;
    double gainDb;
    float gain;
    std::vector<std::vector<float>> inBuffers, outBuffers;
    std::vector<float*> inPointers, outPointers;
    std::vector<float> inInterleaved, outInterleaved;
};
