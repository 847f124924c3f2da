// SPDX-License-Identifier: ISC
// The Kelvorn VST module proves its adapter (the record's fields are the
// module entry's tests): program names keep the VST byte rules, the host's rate and buffers are
// handled in the VST way, and through the record the module renders exactly
// what the core renders, block by block and knob by knob.
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "KelvornCore.h"
#include "ModuleHarness.h"
#include "ProgramTable.h"
#include "MotionProperty.h"
#include "SilenceProperty.h"

using namespace kelvorn;

namespace {

using KelvornModule = ModuleHarness;

// Program names through the record: at most 24 characters, the buffer
// zero-filled up to the terminator at index 24 and untouched beyond it.
TEST_F(KelvornModule, RenamingKeeps24CharactersAndFillsTheRestOfTheBuffer) {
    setProgram(3);
    char longName[] = "abcdefghijklmnopqrstuvwxyz0123";  // 30 characters
    instance.dispatch(effSetProgramName, 0, 0, longName);
    char text[40];
    std::memset(text, 'x', sizeof text);
    instance.dispatch(effGetProgramName, 0, 0, text);
    EXPECT_EQ(std::string(text), "abcdefghijklmnopqrstuvwx");
    EXPECT_EQ(text[25], 'x');  // nothing written past the terminator at 24

    char shortName[] = "Hall";
    instance.dispatch(effSetProgramName, 0, 0, shortName);
    EXPECT_EQ(instance.text(effGetProgramName), "Hall");
    setProgram(0);
    EXPECT_EQ(instance.text(effGetProgramNameIndexed, 3), "Hall");
    EXPECT_EQ(instance.text(effGetProgramName), "Default");
}

TEST_F(KelvornModule, ProgramNamesOfInvalidNumbersLeaveTheBufferAlone) {
    for (VstInt32 index : {-1, 16, -2147483647 - 1}) {
        char text[32];
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(instance.dispatch(effGetProgramNameIndexed, index, 0, text), 0) << index;
        EXPECT_EQ(text[0], 'x') << index;
    }
}

TEST_F(KelvornModule, DelaysStayFixedInSamplesWhenTheHostChangesRate) {
    instance.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    instance.dispatch(effSetBlockSize, 0, 4096);
    instance.setParameter(kW1Delay, 1.0f);
    const StereoSignal out = run(impulse(66150 + 10), 4096);
    EXPECT_EQ(nonZeroFrames(out), (std::vector<std::size_t>{0, 66150}));
}

// A host may hand over no buffer at all: that is a call of no frames.
TEST_F(KelvornModule, NullBuffersAreACallOfNoFrames) {
    float left[64] = {1.0f}, right[64] = {}, outLeft[64], outRight[64];
    float* inputs[2] = {left, right};
    float* outputs[2] = {outLeft, outRight};
    float* nullLeft[2] = {nullptr, right};
    float* nullRight[2] = {left, nullptr};
    std::memset(outLeft, 0x7f, sizeof outLeft);
    std::memset(outRight, 0x7f, sizeof outRight);
    instance.setParameter(kW1Delay, 0.0f);  // a reflection in the same call, if anything ran
    instance.processReplacing(nullptr, outputs, 64);
    instance.processReplacing(inputs, nullptr, 64);
    instance.processReplacing(nullLeft, outputs, 64);
    instance.processReplacing(nullRight, outputs, 64);
    instance.processReplacing(inputs, nullLeft, 64);
    instance.processReplacing(inputs, nullRight, 64);
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(std::memcmp(&outLeft[i], "\x7f\x7f\x7f\x7f", 4), 0) << "frame " << i;
        ASSERT_EQ(std::memcmp(&outRight[i], "\x7f\x7f\x7f\x7f", 4), 0) << "frame " << i;
    }
    // nothing entered the walls: the first real call starts from silence
    float silent[64] = {};
    float* silence[2] = {silent, silent};
    instance.processReplacing(silence, outputs, 64);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(outLeft[i], 0.0f) << "frame " << i;
}

// The module is the core behind a record: the same settings, parameter
// changes (pitch stages at work among them) and blocks give the same output
// bits through both.
TEST_F(KelvornModule, RendersWhatTheCoreRenders) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    StereoSignal in(40000);
    for (std::size_t i = 0; i < in.size(); ++i) in.left[i] = unit(rng) - 0.5f, in.right[i] = unit(rng) - 0.5f;
    for (std::int32_t program = 0; program < kNumNamedPrograms; ++program) {
        PluginInstance vst(module);
        vst.dispatch(effSetProgram, 0, program);
        vst.dispatch(effMainsChanged, 0, 1);
        const auto core = std::make_unique<KelvornCore>();
        core->setProgram(program);
        StereoSignal fromVst(in.size()), fromCore(in.size());
        for (std::size_t at = 0; at < in.size();) {
            const std::size_t n = std::min<std::size_t>(1 + rng() % 3000, in.size() - at);
            const auto index = static_cast<std::int32_t>(rng() % kNumParams);
            // a pitch now and then in the unity band, otherwise shifting
            const bool pitch = index == kW1Pitch || index == kW2Pitch;
            const float value = pitch && unit(rng) < 0.3f ? 0.33333334f : unit(rng);
            vst.setParameter(index, value);
            core->setParameter(index, value);
            float* inputs[2] = {in.left.data() + at, in.right.data() + at};
            float* outputs[2] = {fromVst.left.data() + at, fromVst.right.data() + at};
            vst.processReplacing(inputs, outputs, static_cast<VstInt32>(n));
            core->process(inputs[0], inputs[1], fromCore.left.data() + at, fromCore.right.data() + at,
                          static_cast<std::int32_t>(n));
            at += n;
        }
        EXPECT_EQ(fromVst.left, fromCore.left) << "program " << program;
        EXPECT_EQ(fromVst.right, fromCore.right) << "program " << program;
    }
}

// Sound that has died away stays away through the record too (suspend and
// resume as a host switches the plug-in off and on).
class VstDriver : public silence::Driver {
public:
    explicit VstDriver(const PluginModule& module) : instance(module) { instance.dispatch(effMainsChanged, 0, 1); }
    void setParameter(std::int32_t index, float value) override { instance.setParameter(index, value); }
    float getParameter(std::int32_t index) override { return instance.getParameter(index); }
    void setProgram(std::int32_t program) override { instance.dispatch(effSetProgram, 0, program); }
    void restart() override {
        instance.dispatch(effMainsChanged, 0, 0);
        instance.dispatch(effMainsChanged, 0, 1);
    }
    void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                 std::int32_t frames) override {
        float* in[2] = {const_cast<float*>(inLeft), const_cast<float*>(inRight)};
        float* out[2] = {outLeft, outRight};
        instance.processReplacing(in, out, frames);
    }

private:
    PluginInstance instance;
};

class SilenceThroughTheModule : public ModuleHarness {
protected:
    std::function<std::unique_ptr<silence::Driver>()> make() {
        return [this] { return std::make_unique<VstDriver>(module); };
    }
};

TEST_F(SilenceThroughTheModule, ScenariosOfAMusician) { silence::expectNoScenarioBringsSoundBack(make()); }

TEST_F(SilenceThroughTheModule, RandomSessions) {
    silence::expectNoRandomSessionBringsSoundBack(make(), 6);
}

// Smooth and safe in motion through the record, as a host automates.
using MotionThroughTheModule = SilenceThroughTheModule;
TEST_F(MotionThroughTheModule, LevelRampsAreSmooth) { motion::expectSmoothLevelRamps(make()); }
TEST_F(MotionThroughTheModule, DelayRampsGlide) { motion::expectGlidingDelayRamps(make()); }
TEST_F(MotionThroughTheModule, PitchCrossesTheUnityBand) { motion::expectPitchCrossesTheUnityBand(make()); }
TEST_F(MotionThroughTheModule, LoopCannotRunAway) { motion::expectTheLoopCannotRunAway(make(), 10.0); }

}  // namespace
