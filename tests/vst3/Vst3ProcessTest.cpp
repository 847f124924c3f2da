// SPDX-License-Identifier: ISC
// Processing through the VST3 interfaces: the output is the VST 2.4
// module's, bit for bit, at every block size and with parameter changes at
// block boundaries; every way a host may hand its buffers; the lifecycle in
// real hosts' orders; the bypass and the tail.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "KelvornCore.h"
#include "PluginHost.h"
#include "ProgramTable.h"
#include "Vst3Host.h"
#include "Vst3Identity.h"

namespace {

using kelvorn::vst3::kBypassId;
using kelvorn::vst3::kProgramId;

// Two channels of one length; the helpers below size and index the right channel by the left's
// length.
struct Stereo {
    std::vector<float> left, right;
};

// Deterministic noise. The seed advances twice per frame, once per channel. Its top 24 bits
// divided by 2^24 give [0, 1), so left lies in [-0.5, 0.5) and right, halved, in [-0.25, 0.25).
// The same seed always gives the same signal, which is what lets two renders be compared bit for
// bit.
Stereo noise(std::size_t frames, std::uint32_t seed) {
    Stereo s{std::vector<float>(frames), std::vector<float>(frames)};
    for (std::size_t i = 0; i < frames; ++i) {
        seed = seed * 1664525u + 1013904223u;
        s.left[i] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        seed = seed * 1664525u + 1013904223u;
        s.right[i] = (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 0.5f;
    }
    return s;
}

// Changes a host makes before block number `block`: (parameter, value);
// the program is parameter kProgramId with the program number as value.
using Schedule = std::multimap<std::size_t, std::pair<v3_param_id, float>>;

constexpr double kRate = 44100.0;

// Reference render: a fresh VST 2.4 instance at kRate, resumed, then fed block by block. Before
// block b, every schedule entry with key b is applied in insertion order, the program through
// effSetProgram and the rest through setParameter.
Stereo renderVst2(const Stereo& in, std::int32_t block, const Schedule& schedule) {
    PluginModule module(kelvornModulePath());
    PluginInstance effect(module);
    effect.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
    effect.dispatch(effSetBlockSize, 0, block);
    effect.dispatch(effMainsChanged, 0, 1);
    Stereo out{std::vector<float>(in.left.size()), std::vector<float>(in.left.size())};
    // The input is copied because processReplacing takes non-const pointers, so the caller's
    // signal stays as it was for the VST3 render.
    Stereo copy = in;
    for (std::size_t start = 0, b = 0; start < in.left.size(); start += static_cast<std::size_t>(block), ++b) {
        const auto [first, last] = schedule.equal_range(b);
        for (auto it = first; it != last; ++it) {
            if (it->second.first == kProgramId)
                effect.dispatch(effSetProgram, 0, static_cast<VstIntPtr>(it->second.second));
            else
                effect.setParameter(static_cast<VstInt32>(it->second.first), it->second.second);
        }
        // The last block may be short: 30000 frames at block 4096 give seven full blocks and one
        // of 1328.
        const auto n = static_cast<VstInt32>(std::min<std::size_t>(block, in.left.size() - start));
        float* inputs[2] = {copy.left.data() + start, copy.right.data() + start};
        float* outputs[2] = {out.left.data() + start, out.right.data() + start};
        effect.processReplacing(inputs, outputs, n);
    }
    return out;
}

// The same render through the VST3 processor, each scheduled change sent as a single point at
// offset 0 of its block. It uses EXPECT rather than ASSERT because gtest's ASSERT macros only
// compile in functions returning void.
Stereo renderVst3(const Stereo& in, std::int32_t block, const Schedule& schedule) {
    Vst3Module module(vst3ModulePath());
    Vst3Instance instance(module.factory());
    EXPECT_TRUE(instance.start(kRate, block));
    Stereo out{std::vector<float>(in.left.size()), std::vector<float>(in.left.size())};
    Stereo copy = in;
    for (std::size_t start = 0, b = 0; start < in.left.size(); start += static_cast<std::size_t>(block), ++b) {
        ParameterChanges changes;
        const auto [first, last] = schedule.equal_range(b);
        for (auto it = first; it != last; ++it) {
            // The program travels as a normalized value, its number over 4: program 3 becomes 0.75
            // and program 4 becomes 1.0. Other values pass as they are, widened from float.
            const double v = it->second.first == kProgramId ? it->second.second / 4.0 : it->second.second;
            changes.add(it->second.first, 0, v);
        }
        const auto n = static_cast<std::int32_t>(std::min<std::size_t>(block, in.left.size() - start));
        EXPECT_EQ(instance.process(copy.left.data() + start, copy.right.data() + start, out.left.data() + start,
                                   out.right.data() + start, n, &changes),
                  V3_OK);
    }
    instance.stop();
    return out;
}

// Bit for bit, with the first differing frame named.
void expectSameBits(const Stereo& expected, const Stereo& actual, const std::string& what) {
    // Only the left sizes are compared; every Stereo built here has channels of equal length.
    ASSERT_EQ(expected.left.size(), actual.left.size());
    for (std::size_t i = 0; i < expected.left.size(); ++i) {
        // Comparing with memcmp rather than == makes -0.0 against 0.0 count as a difference and
        // identical NaNs count as equal.
        if (std::memcmp(&expected.left[i], &actual.left[i], sizeof(float)) != 0 ||
            std::memcmp(&expected.right[i], &actual.right[i], sizeof(float)) != 0) {
            // FAIL returns from this function, so only the first differing frame is reported.
            FAIL() << what << ": first difference at frame " << i << " (" << expected.left[i] << ", "
                   << expected.right[i] << ") against (" << actual.left[i] << ", " << actual.right[i] << ")";
        }
    }
}

// Sizes 1 and 7 give single-frame and odd blocks; 1000 and 4096 leave a short last block for the
// lengths used below.
constexpr std::int32_t kBlockSizes[] = {1, 7, 64, 1000, 4096};

// Block numbers scaled so the changes fall at about the same times at every block size.
Schedule movingSchedule(std::int32_t block) {
    // The number of the block after the one holding the frame. At block 1000, frame 9000 gives 10,
    // a change at frame 10000; at block 4096 it gives 3, frame 12288. The +1 keeps every scaled
    // change off block 0.
    const auto at = [block](std::size_t frame) { return frame / static_cast<std::size_t>(block) + 1; };
    // Equal keys keep insertion order in a multimap, so the program is set before the angle and
    // the angle overrides the program's own. Likewise program 4 comes before the input mix at
    // 33000.
    return {
        {0, {kProgramId, 2.0f}},
        {0, {kelvorn::kAngle, 0.2f}},
        {at(9000), {kelvorn::kW1Delay, 0.05f}},
        {at(9000), {kelvorn::kW1Pitch, 0.7f}},
        {at(20000), {kelvorn::kW2Enable, 0.0f}},
        {at(26000), {kelvorn::kW2Enable, 1.0f}},
        {at(26000), {kelvorn::kW2Delay, 0.02f}},
        {at(33000), {kProgramId, 4.0f}},
        {at(33000), {kelvorn::kInMix, 0.4f}},
        {at(40000), {kelvorn::kW1Gain, 0.9f}},
    };
}

TEST(Vst3Render, ConstantSettingsAreTheVst2ModulesBitsAtEveryBlockSize) {
    const Stereo in = noise(30000, 7);
    // Everything happens at block 0: program 3, then two parameters set on top of it.
    const Schedule settings = {{0, {kProgramId, 3.0f}}, {0, {kelvorn::kW2Pitch, 0.2f}}, {0, {kelvorn::kAngle, 0.8f}}};
    for (std::int32_t block : kBlockSizes)
        expectSameBits(renderVst2(in, block, settings), renderVst3(in, block, settings),
                       "block " + std::to_string(block));
}

TEST(Vst3Render, ChangesAtBlockBoundariesAreTheVst2ModulesBits) {
    // The last change, at frame 40000, falls inside these 48000 frames at every block size.
    const Stereo in = noise(48000, 11);
    for (std::int32_t block : kBlockSizes) {
        const Schedule schedule = movingSchedule(block);
        expectSameBits(renderVst2(in, block, schedule), renderVst3(in, block, schedule),
                       "block " + std::to_string(block));
    }
}

// Only each queue's last point counts, at the start of the block.
TEST(Vst3Render, TheLastPointOfAQueueAppliesAtTheBlockStart) {
    const Stereo in = noise(4096, 3);
    // Reference with blocks of 512: the delay takes 0.1f from frame 1024 on.
    const Stereo expected = renderVst3(in, 512, {{2, {kelvorn::kW1Delay, 0.1f}}});
    Vst3Module module(vst3ModulePath());
    Vst3Instance instance(module.factory());
    ASSERT_TRUE(instance.start(kRate, 512));
    Stereo copy = in, out{std::vector<float>(4096), std::vector<float>(4096)};
    for (std::size_t b = 0; b < 8; ++b) {
        ParameterChanges changes;
        if (b == 2) {
            // Matching the reference means neither the 0.9 nor the 300-frame offset of the later
            // point has any audible effect.
            changes.add(kelvorn::kW1Delay, 0, 0.9);
            // Widened from the float 0.1f so the value equals what renderVst3 sends for the
            // reference.
            changes.add(kelvorn::kW1Delay, 300, static_cast<double>(0.1f));
        }
        ASSERT_EQ(instance.process(copy.left.data() + 512 * b, copy.right.data() + 512 * b,
                                   out.left.data() + 512 * b, out.right.data() + 512 * b, 512, &changes),
                  V3_OK);
    }
    expectSameBits(expected, out, "last point");
}

// ---- Buffers ----

// Four buffers a host may hand out; -1 is a null pointer.
struct BufferCase {
    // Each index picks one of four buffers, 0 to 3, or is -1 for a null pointer. checkLeft and
    // checkRight say whether that output channel's result is compared.
    const char* name;
    int inLeft, inRight, outLeft, outRight;
    bool checkLeft, checkRight;
};

class Vst3Buffers : public ::testing::TestWithParam<BufferCase> {};

// The right input is a copy of the left where both share a buffer, and
// silence where it is missing or the host's zeroed scratch (buffer 3).
Stereo inputFor(const BufferCase& c, const Stereo& source) {
    // Derives the input the processor actually receives in this case, so that a render of it
    // through separate buffers gives the expected output.
    Stereo in = source;
    if (c.inLeft < 0) std::fill(in.left.begin(), in.left.end(), 0.0f);
    // With one shared input buffer the right channel becomes the left, so the later copy of the
    // right input into that buffer writes the same samples again.
    if (c.inRight == c.inLeft && c.inLeft >= 0) in.right = in.left;
    // Buffer 3 never receives input and is zeroed before every block, so a right input on it is
    // silence.
    if (c.inRight < 0 || c.inRight == 3) std::fill(in.right.begin(), in.right.end(), 0.0f);
    return in;
}

TEST_P(Vst3Buffers, OutputIsThatOfSeparateBuffers) {
    const BufferCase& c = GetParam();
    constexpr std::int32_t kBlock = 5000;  // longer than the adapter's chunks
    constexpr std::size_t kFrames = 4 * kBlock;
    const Stereo in = inputFor(c, noise(kFrames, 5));
    const Schedule program = {{0, {kProgramId, 2.0f}}};
    // Expected output: the derived input rendered through separate buffers with program 2.
    const Stereo expected = renderVst3(in, kBlock, program);

    Vst3Module module(vst3ModulePath());
    Vst3Instance instance(module.factory());
    ASSERT_TRUE(instance.start(kRate, kBlock));
    std::vector<float> buffers[4];
    Stereo out{std::vector<float>(kFrames), std::vector<float>(kFrames)};
    for (std::size_t start = 0; start < kFrames; start += kBlock) {
        // Zeroing all four buffers every block keeps the last block's output out of this block's
        // input and keeps buffer 3 silent.
        for (auto& b : buffers) b.assign(kBlock, 0.0f);
        if (c.inLeft >= 0) std::copy_n(in.left.begin() + start, kBlock, buffers[c.inLeft].begin());
        if (c.inRight >= 0 && c.inRight != 3) std::copy_n(in.right.begin() + start, kBlock, buffers[c.inRight].begin());
        auto at = [&](int index) { return index < 0 ? nullptr : buffers[index].data(); };
        ParameterChanges changes;
        // 0.5 is program 2, the same program as the expected render's schedule.
        if (start == 0) changes.add(kProgramId, 0, 0.5);
        ASSERT_EQ(instance.process(at(c.inLeft), at(c.inRight), at(c.outLeft), at(c.outRight), kBlock, &changes), V3_OK);
        // Every case with a missing output (-1) has that channel's check off, so the index is
        // valid here.
        if (c.checkLeft) std::copy_n(buffers[c.outLeft].begin(), kBlock, out.left.begin() + start);
        if (c.checkRight) std::copy_n(buffers[c.outRight].begin(), kBlock, out.right.begin() + start);
    }
    instance.stop();
    // An unchecked channel takes the expected data, so only the checked channels can fail the
    // comparison.
    if (!c.checkLeft) out.left = expected.left;
    if (!c.checkRight) out.right = expected.right;
    expectSameBits(expected, out, c.name);
}

// Where both outputs share a buffer, only one of them is compared. With everything in buffer 0,
// that buffer must end with the right output. With buffer 3 as both right input and left output,
// the left is not compared.
INSTANTIATE_TEST_SUITE_P(
    EveryWayAHostHandsBuffers, Vst3Buffers,
    ::testing::Values(BufferCase{"separate", 0, 1, 2, 3, true, true},
                      BufferCase{"in place", 0, 1, 0, 1, true, true},
                      BufferCase{"crossed", 0, 1, 1, 0, true, true},
                      BufferCase{"left output on the right input", 0, 1, 1, 2, true, true},
                      BufferCase{"right output on the left input", 0, 1, 2, 0, true, true},
                      BufferCase{"inputs shared", 0, 0, 1, 2, true, true},
                      BufferCase{"one buffer for everything", 0, 0, 0, 0, false, true},
                      BufferCase{"right input missing", 0, -1, 1, 2, true, true},
                      BufferCase{"both inputs missing", -1, -1, 1, 2, true, true},
                      BufferCase{"right output missing", 0, 1, 2, -1, true, false},
                      BufferCase{"both outputs missing", 0, 1, -1, -1, false, false},
                      BufferCase{"one scratch for a missing input and a missing output", 0, 3, 3, 2, false, true},
                      BufferCase{"one scratch for a missing right input and the right output", 0, 3, 2, 3, true,
                                 true}),
    [](const auto& info) {
        // gtest accepts only letters, digits and underscores in parameter names, so every other
        // character becomes '_'. The cast keeps isalnum defined for negative chars.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(Vst3Process, NoFramesNoBusesAndNullPointersAreHarmless) {
    Vst3Module module(vst3ModulePath());
    Vst3Instance instance(module.factory());
    ASSERT_TRUE(instance.start(kRate, 64));
    std::vector<float> l(64, 0.25f), r(64, 0.25f);
    // Zero frames with real buffers, then 64 frames with every pointer null.
    EXPECT_EQ(instance.process(l.data(), r.data(), l.data(), r.data(), 0), V3_OK);
    EXPECT_EQ(instance.process(nullptr, nullptr, nullptr, nullptr, 64), V3_OK);
    // Zero-initialized process data: only the sample size and frame count are set, with no buses
    // and no changes.
    v3_process_data data{};
    data.symbolic_sample_size = V3_SAMPLE_32;
    data.nframes = 64;
    EXPECT_EQ(instance.process(data), V3_OK);  // no buses at all
    v3_audio_bus_buffers noChannels{};
    data.num_input_buses = data.num_output_buses = 1;
    data.inputs = data.outputs = &noChannels;  // buses without channel arrays
    EXPECT_EQ(instance.process(data), V3_OK);
    // parameter changes in a call of no frames still arrive
    ParameterChanges changes;
    changes.add(kelvorn::kW2Enable, 0, 1.0);
    // The tail check below is how the test sees that this zero-frame change arrived: wall 2 on
    // gives the endless tail.
    EXPECT_EQ(instance.process(nullptr, nullptr, nullptr, nullptr, 0, &changes), V3_OK);
    EXPECT_EQ(v3_cpp_obj(instance.processor)->get_tail_samples(instance.processor), kelvorn::vst3::kInfiniteTail);
    // Without process data the call must not return OK.
    EXPECT_NE(v3_cpp_obj(instance.processor)->process(instance.processor, nullptr), V3_OK);
    instance.stop();
}

// ---- Lifecycle ----

TEST(Vst3Lifecycle, ReactivationStartsAfreshAsANewInstanceDoes) {
    const Stereo in = noise(8192, 9);
    const Schedule echo = {{0, {kProgramId, 3.0f}}};
    const Stereo fresh = renderVst3(in, 512, echo);

    Vst3Module module(vst3ModulePath());
    Vst3Instance instance(module.factory());
    ASSERT_TRUE(instance.start(kRate, 512));
    // Program 3 is sent only here, before reactivation, and the blocks after it send no changes.
    // Matching fresh therefore shows that the program survives reactivation while the audio from
    // the first block does not.
    ParameterChanges changes;
    changes.add(kProgramId, 0, 0.75);
    // The scratch block is processed in place, so the effect holds audio from it when it is
    // reactivated.
    Stereo scratch = noise(512, 1), out{std::vector<float>(8192), std::vector<float>(8192)};
    ASSERT_EQ(instance.process(scratch.left.data(), scratch.right.data(), scratch.left.data(), scratch.right.data(),
                               512, &changes),
              V3_OK);
    // a host's stop and start: processing off, deactivate, new setup, activate
    ASSERT_EQ(instance.setProcessing(false), V3_OK);
    ASSERT_EQ(instance.setActive(false), V3_OK);
    ASSERT_EQ(instance.setup(kRate, 512), V3_OK);
    ASSERT_EQ(instance.setActive(true), V3_OK);
    ASSERT_EQ(instance.setProcessing(true), V3_OK);
    Stereo copy = in;
    for (std::size_t s = 0; s < 8192; s += 512)
        ASSERT_EQ(instance.process(copy.left.data() + s, copy.right.data() + s, out.left.data() + s,
                                   out.right.data() + s, 512),
                  V3_OK);
    instance.stop();
    expectSameBits(fresh, out, "after reactivation");
}

// Orders real hosts use: state before setup, terminate and initialize again,
// texts following the rate of the latest setup.
TEST(Vst3Lifecycle, HostOrdersWork) {
    Vst3Module module(vst3ModulePath());
    Vst3Instance instance(module.factory());
    ASSERT_TRUE(instance.complete());
    // The test initializes both faces itself, with no host context.
    ASSERT_EQ(v3_cpp_obj_initialize(instance.component, nullptr), V3_OK);
    ASSERT_EQ(v3_cpp_obj_initialize(instance.controller, nullptr), V3_OK);  // a host initializing both faces
    RecordingHandler handler;
    ASSERT_EQ(v3_cpp_obj(instance.controller)->set_component_handler(instance.controller, handler.handler()), V3_OK);
    // State is read and set back before any setup.
    const auto state = instance.state();
    ASSERT_EQ(instance.setState(state), V3_OK);
    ASSERT_EQ(instance.setup(48000.0, 1024), V3_OK);
    // The delay text at 1.0 follows the rate of the latest setup: 48000, then 96000, with no
    // activation in between.
    EXPECT_EQ(instance.text(kelvorn::kW1Delay, 1.0), KelvornCore::valueTextOf(kelvorn::kW1Delay, 1.0f, 48000.0f).view());
    ASSERT_EQ(instance.setup(96000.0, 1024), V3_OK);
    EXPECT_EQ(instance.text(kelvorn::kW1Delay, 1.0), KelvornCore::valueTextOf(kelvorn::kW1Delay, 1.0f, 96000.0f).view());
    ASSERT_EQ(instance.setActive(true), V3_OK);
    ASSERT_EQ(instance.setProcessing(true), V3_OK);
    std::vector<float> l(1024, 0.1f), r(1024, -0.1f);
    ASSERT_EQ(instance.process(l.data(), r.data(), l.data(), r.data(), 1024), V3_OK);
    instance.stop();
    // After the controller's terminate, the same instance starts again at another rate and block
    // size and still processes.
    ASSERT_EQ(v3_cpp_obj_terminate(instance.controller), V3_OK);
    ASSERT_TRUE(instance.start(44100.0, 64));
    ASSERT_EQ(instance.process(l.data(), r.data(), l.data(), r.data(), 64), V3_OK);
    instance.stop();
    // Clearing the handler with null is accepted.
    ASSERT_EQ(v3_cpp_obj(instance.controller)->set_component_handler(instance.controller, nullptr), V3_OK);
}

// ---- Bypass and tail ----

TEST(Vst3Process, BypassFadesToTheInputUnchanged) {
    const Stereo in = noise(12288, 13);
    const Schedule reverb = {{0, {kProgramId, 1.0f}}};  // reflections after about 4000 frames
    Schedule bypassed = reverb;
    // Block 6 of 1024 frames starts at frame 6144.
    bypassed.insert({6, {kBypassId, 1.0f}});  // at frame 6144
    const Stereo effect = renderVst3(in, 1024, reverb);
    const Stereo out = renderVst3(in, 1024, bypassed);
    // Two spans of 0.005 s at kRate, truncated: 2 * 220 = 440. Comparison starts at frame 6584 and
    // covers 5704 frames.
    const std::size_t settled = 6144 + 2 * static_cast<std::size_t>(0.005 * kRate);
    const std::size_t bytes = (12288 - settled) * sizeof(float);
    // The effect alone differs from the input there, so the equalities below are not trivially
    // true.
    EXPECT_NE(std::memcmp(effect.left.data() + settled, in.left.data() + settled, bytes), 0);
    EXPECT_EQ(std::memcmp(out.left.data() + settled, in.left.data() + settled, bytes), 0);
    EXPECT_EQ(std::memcmp(out.right.data() + settled, in.right.data() + settled, bytes), 0);
    // Before the bypass, the left output is the effect's, bit for bit.
    EXPECT_EQ(std::memcmp(out.left.data(), effect.left.data(), 6144 * sizeof(float)), 0);
}

TEST(Vst3Process, TailIsTheCoresAndEndlessWithWall2On) {
    Vst3Module module(vst3ModulePath());
    Vst3Instance instance(module.factory());
    ASSERT_TRUE(instance.start(kRate, 64));
    auto* processor = instance.processor;
    // A fresh instance reports the core's one-wall tail.
    EXPECT_EQ(v3_cpp_obj(processor)->get_tail_samples(processor),
              static_cast<std::uint32_t>(KelvornCore::kOneWallTail));
    ParameterChanges changes;
    changes.add(kProgramId, 0, 0.25);  // a program with wall 2 on
    // A zero-frame call carries the program change, which alone must update the tail.
    ASSERT_EQ(instance.process(nullptr, nullptr, nullptr, nullptr, 0, &changes), V3_OK);
    EXPECT_EQ(v3_cpp_obj(processor)->get_tail_samples(processor), 0xFFFFFFFFu);
    instance.stop();
}

}  // namespace
