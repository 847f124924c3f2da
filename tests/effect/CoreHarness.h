// SPDX-License-Identifier: ISC
// Drives the format-free core directly, as every adapter does: parameters,
// programs, reset, and whole signals fed through it block by block.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "KelvornCore.h"
#include "ParameterTable.h"
#include "StereoSignal.h"

// One core of its own (the core is large: it lives on the heap).
class CoreInstance {
public:
    void setParameter(std::int32_t index, float value) { core->setParameter(index, value); }
    float getParameter(std::int32_t index) const { return core->getParameter(index); }
    void setProgram(std::int32_t program) { core->setProgram(program); }
    std::int32_t getProgram() const { return core->getProgram(); }
    void reset() { core->reset(); }
    void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, std::int32_t frames) {
        core->process(inLeft, inRight, outLeft, outRight, frames);
    }
    KelvornCore& effect() { return *core; }

private:
    std::unique_ptr<KelvornCore> core = std::make_unique<KelvornCore>();
};

class CoreHarness : public ::testing::Test {
protected:
    // Feeds the whole signal through a core in blocks of the given lengths,
    // the last length repeating (separate input and output buffers).
    static StereoSignal runOn(CoreInstance& effect, const StereoSignal& in, std::vector<std::size_t> blockSizes) {
        StereoSignal out(in.size());
        std::size_t block = 0;
        for (std::size_t start = 0; start < in.size();) {
            const std::size_t frames = std::min(blockSizes[std::min(block++, blockSizes.size() - 1)],
                                                in.size() - start);
            effect.process(in.left.data() + start, in.right.data() + start, out.left.data() + start,
                           out.right.data() + start, static_cast<std::int32_t>(frames));
            start += frames;
        }
        return out;
    }

    StereoSignal run(const StereoSignal& in, std::size_t blockSize) { return runOn(instance, in, {blockSize}); }

    // Silence of n frames.
    StereoSignal silence(std::size_t frames) { return run(StereoSignal(frames), 4096); }

    void setProgram(std::int32_t program) { instance.setProgram(program); }
    void resume() { instance.reset(); }

    CoreInstance instance;
};
