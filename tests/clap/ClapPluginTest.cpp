// SPDX-License-Identifier: ISC
// The CLAP binary as a host loads it: its descriptor and parameters with the
// VST 2.4 module's names, ranges and texts; programs; the state saved and
// restored bit for bit; output equal bit for bit to the VST 2.4 module's at
// every block size, with changes at block boundaries and inside blocks; every
// way a host may lay out or leave out buffers; the lifecycle; the bypass and
// the tail.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ClapHost.h"
#include "ClapIdentity.h"
#include "FloatBits.h"
#include "KelvornCore.h"
#include "ParameterTable.h"
#include "PluginHost.h"
#include "StereoSignal.h"
#include "ProductIdentity.h"
#include "ProgramTable.h"

using namespace kelvorn;

namespace {

using Signal = std::vector<float>;

// The same seed always gives the same samples, so the two renders being compared get identical
// input.
Signal noise(std::size_t frames, std::uint32_t seed) { return noiseChannel(frames, seed); }

// Compares raw bytes, which is stricter than ==: a NaN matches a NaN with the same bits, and -0
// and +0 differ.
bool sameBits(const Signal& a, const Signal& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// A change of parameter `index` to `value` before frame `at`.
struct Change {
    // Frame offset from the start of the whole signal, not from a block.
    std::size_t at;
    std::int32_t index;
    float value;
};

// Both walls on and shifting, away from every program.
constexpr float kShifting[kNumParams] = {0.8f, 0.3f, 0.021f, 0.62f, 0.62f, 1.0f, 0.013f, 0.45f, 0.2f};

class ClapPlugin : public ::testing::Test {
protected:
    // The VST 2.4 module's render: blocks of `block` frames, each change
    // made between the blocks where it falls (changes fall on boundaries).
    static std::array<Signal, 2> vstRender(const float (&values)[kNumParams], const Signal& left, const Signal& right,
                                           std::size_t block, const std::vector<Change>& changes = {}) {
        RecordingHost host;
        PluginModule module(kelvornModulePath());
        PluginInstance vst(module);
        // The sample rate is set to 48000 to match ClapInstance's default, and all values are set
        // before the module is switched on.
        vst.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
        for (std::int32_t i = 0; i < kNumParams; ++i) vst.setParameter(i, values[i]);
        vst.dispatch(effMainsChanged, 0, 1);
        std::array<Signal, 2> out{Signal(left.size()), Signal(left.size())};
        std::size_t next = 0;
        // at advances by the size of each block, not by a fixed step, because blocks are cut at
        // changes.
        for (std::size_t at = 0; at < left.size();) {
            // Applies every change due at or before this frame before the block runs, so two
            // changes at one frame (both at 12000, say) take effect together.
            for (; next < changes.size() && changes[next].at <= at; ++next)
                vst.setParameter(changes[next].index, changes[next].value);
            std::size_t n = std::min(block, left.size() - at);
            // Cuts the block short so the next change lands exactly on a block boundary. With
            // blocks of 64 and a change at 700, the block from 640 is cut to 60 frames and the
            // grid then continues from 700.
            if (next < changes.size()) n = std::min(n, changes[next].at - at);
            float* in[2] = {const_cast<float*>(left.data() + at), const_cast<float*>(right.data() + at)};
            float* o[2] = {out[0].data() + at, out[1].data() + at};
            vst.processReplacing(in, o, static_cast<VstInt32>(n));
            at += n;
        }
        return out;
    }

    // The CLAP plug-in's render in blocks of `block`, each change sent as an
    // event at its own frame of the block it falls in.
    std::array<Signal, 2> clapRender(const float (&values)[kNumParams], const Signal& left, const Signal& right,
                                     std::size_t block, const std::vector<Change>& changes = {}) {
        ClapInstance clap(binary);
        // Starting values go in through flush before any audio, matching the VST render's
        // setParameter calls before switching on.
        for (std::int32_t i = 0; i < kNumParams; ++i) clap.set(static_cast<clap_id>(i), values[i]);
        std::array<Signal, 2> out{Signal(left.size()), Signal(left.size())};
        std::size_t next = 0;
        // A fixed grid: at steps by block whatever the changes, unlike vstRender, so changes
        // arrive inside blocks.
        for (std::size_t at = 0; at < left.size(); at += block) {
            const std::size_t n = std::min(block, left.size() - at);
            EventList events;
            // Each change before the end of this block becomes an event at its offset within the
            // block: with blocks of 64, a change at 700 goes into the block at 640 with time 60.
            for (; next < changes.size() && changes[next].at < at + n; ++next)
                events.add(static_cast<std::uint32_t>(changes[next].at - at), static_cast<clap_id>(changes[next].index),
                           changes[next].value);
            clap.process(left.data() + at, right.data() + at, out[0].data() + at, out[1].data() + at,
                         static_cast<std::uint32_t>(n), &events);
        }
        return out;
    }

    // Path to the CLAP binary, defined at build time; each test gets a freshly loaded binary.
    ClapBinary binary{KELVORN_CLAP_BINARY};
};

// One plug-in in the factory with the expected id, name and vendor, its first feature
// "audio-effect", nothing at index 1, and no instance for an unknown id.
TEST_F(ClapPlugin, OneDescriptorThatSaysWhatItIs) {
    ASSERT_NE(binary.factory, nullptr);
    EXPECT_EQ(binary.factory->get_plugin_count(binary.factory), 1u);
    const clap_plugin_descriptor_t* d = binary.factory->get_plugin_descriptor(binary.factory, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->id, "qov-technologies.kelvorn.QOVl");
    EXPECT_STREQ(d->name, kEffectName);
    EXPECT_STREQ(d->vendor, kVendorName);
    std::vector<std::string> features;
    // The feature list ends with a null pointer.
    for (const char* const* f = d->features; *f; ++f) features.emplace_back(*f);
    EXPECT_EQ(features.front(), "audio-effect");
    EXPECT_EQ(binary.factory->get_plugin_descriptor(binary.factory, 1), nullptr);
    ClapHost host;
    // host only supplies a valid host pointer; the unknown id must produce no plug-in.
    EXPECT_EQ(binary.factory->create_plugin(binary.factory, &host.host, "another.plugin"), nullptr);
}

// Parameter info follows the shared table for each table index, followed by bypass and program; an
// index past the end and a bad id both fail.
TEST_F(ClapPlugin, ParametersCarryTheTablesNamesRangesAndGroups) {
    ClapInstance clap(binary);
    ASSERT_EQ(clap.params->count(clap.plugin), 11u);
    for (std::uint32_t i = 0; i < 11; ++i) {
        clap_param_info_t info{};
        ASSERT_TRUE(clap.params->get_info(clap.plugin, i, &info));
        if (i < kNumParams) {
            const ParameterInfo& p = kParameters[i];
            EXPECT_EQ(info.id, i);
            EXPECT_STREQ(info.name, p.title);
            EXPECT_STREQ(info.module, groupInfo(p.group).name);
            EXPECT_EQ(info.min_value, 0.0);
            EXPECT_EQ(info.max_value, 1.0);
            EXPECT_EQ(info.default_value, p.defaultValue) << p.name;
            // Only wall 2's enable is stepped; every other table parameter must be continuous.
            EXPECT_EQ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, i == kW2Enable) << p.name;
            EXPECT_NE(info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u);
            EXPECT_EQ(clap.value(info.id), p.defaultValue) << p.name;
        }
    }
    clap_param_info_t bypass{}, program{};
    clap.params->get_info(clap.plugin, 9, &bypass);
    clap.params->get_info(clap.plugin, 10, &program);
    EXPECT_EQ(bypass.id, kClapBypassId);
    EXPECT_NE(bypass.flags & CLAP_PARAM_IS_BYPASS, 0u);
    EXPECT_EQ(program.id, kClapProgramId);
    EXPECT_EQ(program.max_value, kNumNamedPrograms - 1);
    clap_param_info_t none{};
    EXPECT_FALSE(clap.params->get_info(clap.plugin, 11, &none));
    double v = 0.0;
    // 9 is an index here, not an id: ids equal indices only for the table's parameters, and bypass
    // has its own id, so id 9 names nothing.
    EXPECT_FALSE(clap.params->get_value(clap.plugin, 9, &v));
}

// The VST 2.4 module's text and unit for a value, as one text.
std::string vstText(std::int32_t index, float value, float rate) {
    // Builds the VST text from the core's value text at the given rate, plus a space and the unit
    // label when the table has one.
    std::string text(KelvornCore::valueTextOf(index, value, rate).view());
    if (*kParameters[index].label) text += std::string(" ") + kParameters[index].label;
    return text;
}

TEST_F(ClapPlugin, TextsAreTheVstModulesWithTheirUnitsAndReadBack) {
    ClapInstance clap(binary, 48000.0);
    auto text = [&](clap_id id, double value) {
        char out[CLAP_NAME_SIZE] = {};
        EXPECT_TRUE(clap.params->value_to_text(clap.plugin, id, value, out, sizeof out));
        return std::string(out);
    };
    // Exact texts pin down the format: digits, sign and unit.
    EXPECT_EQ(text(kW1Gain, 0.25), "-6.02060 dB");
    EXPECT_EQ(text(kW1Delay, 0.5), "689.0625 ms");
    EXPECT_EQ(text(kW2Enable, 1.0), "On");
    EXPECT_EQ(text(kClapProgramId, 3.0), kNamedPrograms[3].name);
    EXPECT_EQ(text(kClapBypassId, 1.0), "On");
    for (std::int32_t i = 0; i < kNumParams; ++i) {
        for (float value : {0.0f, 0.1f, 0.25f, 0.5f, 0.62f, 0.9f, 1.0f}) {
            const std::string shown = text(static_cast<clap_id>(i), value);
            EXPECT_EQ(shown, vstText(i, value, 48000.0f)) << kParameters[i].name;
            // What a text reads back as shows the same text.
            double back = -1.0;
            // The round trip must give the same text again, not the same value, since a text is
            // rounded and several values can share it.
            if (clap.params->text_to_value(clap.plugin, static_cast<clap_id>(i), shown.c_str(), &back))
                EXPECT_EQ(text(static_cast<clap_id>(i), back), shown) << kParameters[i].name << " " << value;
            else
                ADD_FAILURE() << kParameters[i].name << " does not read back " << shown;
        }
    }
    double v = 0.0;
    EXPECT_TRUE(clap.params->text_to_value(clap.plugin, kW1Pitch, "+3 st", &v));
    EXPECT_TRUE(clap.params->text_to_value(clap.plugin, kClapProgramId, kNamedPrograms[2].name, &v));
    EXPECT_EQ(v, 2.0);
    // Each of these gain texts must be refused.
    for (const char* bad : {"", "loud", "5 parsecs", "-0.5 dB"})
        EXPECT_FALSE(clap.params->text_to_value(clap.plugin, kW1Gain, bad, &v)) << bad;
    // 4 bytes hold three characters and the terminator: the text is cut to "689", still
    // terminated, and the call still reports success.
    char tiny[4] = {'x', 'x', 'x', 'x'};
    EXPECT_TRUE(clap.params->value_to_text(clap.plugin, kW1Delay, 0.5, tiny, sizeof tiny));
    EXPECT_EQ(std::string(tiny), "689");
}

// Whatever a host sends, a value reads back within the range the plug-in
// declared: beyond it, the nearer end; no number at all, no change.
TEST_F(ClapPlugin, ValuesOutsideTheRangeLandOnItsEnds) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        clap_id id;
        double sent, expected;
    } cases[] = {
        {kW1Gain, 0.25, 0.25},         {kW1Gain, 1.5, 1.0},       {kW1Gain, -0.5, 0.0},
        {kW1Gain, 1e30, 1.0},          {kW1Gain, inf, 1.0},       {kW1Gain, -inf, 0.0},
        {kW1Gain, nan, 0.5},           {kW2Enable, nan, 0.0},     {kClapBypassId, nan, 0.0},
        {kClapProgramId, nan, 0.0},
    };
    // Each case is sent both ways: through flush outside audio, and as an event at frame 3 of a
    // 16-frame block.
    for (const auto& c : cases)
        for (const bool inBlock : {false, true}) {
            ClapInstance clap(binary);
            // Gain starts at 0.5, so a NaN that leaves it alone reads 0.5; for enable, bypass and
            // program a NaN leaves the value they start with, 0.
            clap.set(kW1Gain, 0.5);
            EventList events;
            events.add(3, c.id, c.sent);
            if (inBlock) {
                Signal in(16), outL(16), outR(16);
                clap.process(in.data(), in.data(), outL.data(), outR.data(), 16, &events);
            } else {
                OutputEvents sent;
                clap.params->flush(clap.plugin, events.input(), sent.output());
            }
            EXPECT_EQ(clap.value(c.id), c.expected) << c.id << " sent " << c.sent << (inBlock ? " in a block" : "");
        }
    // and a program chosen again shows the values it was left with
    ClapInstance clap(binary);
    // The out-of-range gain lands on 1.0 while program 0 is current. Choosing program 3 and then 0
    // again must report only in-range values for program 0.
    clap.set(kW1Gain, 4.0);
    clap.set(kClapProgramId, 3.0);
    OutputEvents sent;
    EventList back;
    back.add(0, kClapProgramId, 0.0);
    clap.params->flush(clap.plugin, back.input(), sent.output());
    // This checks range only; if no events came back, nothing is checked.
    for (const auto& v : sent.values) EXPECT_TRUE(v.value >= 0.0 && v.value <= 1.0) << v.param_id << " " << v.value;
}

TEST_F(ClapPlugin, AProgramLoadsItsValuesAndTellsTheHost) {
    ClapInstance clap(binary);
    EventList events;
    events.add(0, kClapProgramId, 3.0);
    OutputEvents sent;
    Signal in(64), outL(64), outR(64);
    clap.process(in.data(), in.data(), outL.data(), outR.data(), 64, &events, &sent);
    EXPECT_EQ(clap.value(kClapProgramId), 3.0);
    // One output event per table parameter, in index order, tells the host the program's values;
    // program and bypass themselves are not echoed.
    ASSERT_EQ(sent.values.size(), static_cast<std::size_t>(kNumParams));
    for (std::int32_t i = 0; i < kNumParams; ++i) {
        EXPECT_EQ(clap.value(static_cast<clap_id>(i)), kNamedPrograms[3].values[i]);
        EXPECT_EQ(sent.values[i].param_id, static_cast<clap_id>(i));
        EXPECT_EQ(sent.values[i].value, kNamedPrograms[3].values[i]);
    }
}

TEST_F(ClapPlugin, StateRestoresEveryBitAndRefusesWhatItDidNotWrite) {
    // Save writes and load reads in pieces of at most 7 bytes, so both must loop over partial
    // transfers.
    ClapStream saved(7);  // a stream that moves 7 bytes a call
    {
        ClapInstance clap(binary);
        clap.set(kClapProgramId, 2.0);
        // These include out-of-range values, a denormal-sized value and a NaN. The restored values
        // are compared with what the saved bytes hold, not with these inputs.
        const float odd[kNumParams] = {0.123456789f, -3.0f, 1e-30f, 0.45000002f, kUnityPitchValue,
                                       std::numeric_limits<float>::quiet_NaN(), 2.5f, 0.55f, 0.0f};
        for (std::int32_t i = 0; i < kNumParams; ++i) clap.set(static_cast<clap_id>(i), odd[i]);
        clap.set(kClapBypassId, 1.0);
        ASSERT_TRUE(clap.state->save(clap.plugin, &saved.out));
    }
    ClapInstance restored(binary);
    // Reads the same object that was just written, from at = 0.
    ASSERT_TRUE(restored.state->load(restored.plugin, &saved.in));
    // A successful load must ask the host to rescan exactly once.
    EXPECT_EQ(restored.host.rescans, 1);
    // The saved bytes are parsed independently; the values are compared as bit patterns, so a
    // stored NaN still has to match.
    const auto settings = readSettings(saved.bytes.data(), saved.bytes.size());
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->program, 2);
    for (std::int32_t i = 0; i < kNumParams; ++i)
        EXPECT_EQ(bitsOf(static_cast<float>(restored.value(static_cast<clap_id>(i)))), bitsOf(settings->values[i]))
            << kParameters[i].name;
    EXPECT_EQ(restored.value(kClapProgramId), 2.0);
    EXPECT_EQ(restored.value(kClapBypassId), 1.0);

    // Short, foreign or out-of-range bytes change nothing.
    std::vector<std::vector<unsigned char>> bad(7, saved.bytes);
    // Cut to 20 bytes.
    bad[0].resize(20);
    // First byte changed.
    bad[1][0] = 'X';
    bad[2][4] = 9;   // another version
    bad[3][8] = 99;  // no such program
    // a value outside the range the host was told: NaN, 2, -0.5
    const std::pair<std::int32_t, float> outOfRange[] = {
        {0, std::numeric_limits<float>::quiet_NaN()}, {3, 2.0f}, {8, -0.5f}};
    for (std::size_t k = 0; k < std::size(outOfRange); ++k) {
        // Writes the float's bits little-endian into parameter `index`'s slot at byte 12 + 4 ×
        // index: for index 3, bytes 24 to 27 get the bits of 2.0f.
        const std::uint32_t bits = bitsOf(outOfRange[k].second);
        for (int b = 0; b < 4; ++b)
            bad[4 + k][12 + 4 * outOfRange[k].first + b] = static_cast<unsigned char>(bits >> (8 * b));
    }
    // Each damaged copy goes to a fresh instance through a stream of the default step; load must
    // fail and leave program 0 and every default in place.
    for (const auto& bytes : bad) {
        ClapInstance fresh(binary);
        ClapStream stream;
        stream.bytes = bytes;
        EXPECT_FALSE(fresh.state->load(fresh.plugin, &stream.in));
        EXPECT_EQ(fresh.value(kClapProgramId), 0.0);
        for (std::int32_t i = 0; i < kNumParams; ++i)
            EXPECT_EQ(fresh.value(static_cast<clap_id>(i)), kParameters[i].defaultValue);
    }
}

TEST_F(ClapPlugin, RendersWhatTheVstModuleRendersAtEveryBlockSize) {
    const Signal left = noise(24000, 1), right = noise(24000, 2);
    // Sizes that do not divide 24000 leave a short last block: 4096 gives five full blocks and one
    // of 3520.
    for (std::size_t block : {1u, 7u, 64u, 1000u, 4096u}) {
        const auto want = vstRender(kShifting, left, right, block);
        const auto got = clapRender(kShifting, left, right, block);
        EXPECT_TRUE(sameBits(got[0], want[0]) && sameBits(got[1], want[1])) << "blocks of " << block;
    }
}

TEST_F(ClapPlugin, ChangesLandOnTheirFrameAsTheVstModulesBetweenBlocks) {
    const Signal left = noise(30000, 3), right = noise(30000, 4);
    // Changes on and between block boundaries: the VST module's blocks are
    // cut at each change, the CLAP plug-in gets it as an event.
    const std::vector<Change> changes = {{512, kW1Gain, 0.9f},  {700, kAngle, 0.1f},   {5000, kW2Enable, 0.0f},
                                         {9001, kW1Delay, 0.3f}, {12000, kW2Enable, 1.0f}, {12000, kW1Pitch, 0.8f},
                                         {20480, kInMix, 0.2f}};
    // 333 puts changes inside blocks on the CLAP side: the change at 512 lands in the block at 333
    // with time 179.
    for (std::size_t block : {64u, 333u, 4096u}) {
        const auto want = vstRender(kShifting, left, right, block, changes);
        const auto got = clapRender(kShifting, left, right, block, changes);
        EXPECT_TRUE(sameBits(got[0], want[0]) && sameBits(got[1], want[1])) << "blocks of " << block;
    }
}

TEST_F(ClapPlugin, EveryLayoutOfBuffersGivesTheSameOutput) {
    constexpr std::uint32_t frames = 9000;
    const std::array<Signal, 4> contents = {noise(frames, 11), noise(frames, 12), noise(frames, 13), noise(frames, 14)};
    // Each port on one of four buffers; the two outputs apart.
    for (int code = 0; code < 256; ++code) {
        // Four 2-bit fields choose a buffer for inL, inR, outL and outR: code 228 (binary 11 10 01
        // 00) gives buffers 0, 1, 2 and 3, all apart; code 0 puts every port on buffer 0.
        const std::array<int, 4> buffer = {code & 3, (code >> 2) & 3, (code >> 4) & 3, (code >> 6) & 3};
        // Both outputs on one buffer is skipped, since what that buffer ends up holding would
        // depend on which channel is written last.
        if (buffer[2] == buffer[3]) continue;
        ClapInstance separate(binary), shared(binary);
        for (std::int32_t i = 0; i < kNumParams; ++i) {
            separate.set(static_cast<clap_id>(i), kShifting[i]);
            shared.set(static_cast<clap_id>(i), kShifting[i]);
        }
        // Copies, so nothing aliases: this run gives the reference output.
        Signal inL = contents[buffer[0]], inR = contents[buffer[1]], outL(frames), outR(frames);
        separate.process(inL.data(), inR.data(), outL.data(), outR.data(), frames);
        // A fresh copy of the four buffers: shared's ports point into it, so an input may share a
        // buffer with the other input or with an output.
        std::array<Signal, 4> pool = contents;
        // A zero-frame call must leave outL and outR as they are, since they are compared below.
        separate.process(inL.data(), inR.data(), outL.data(), outR.data(), 0);
        shared.process(pool[buffer[0]].data(), pool[buffer[1]].data(), pool[buffer[2]].data(), pool[buffer[3]].data(),
                       frames);
        // When an output shares its buffer with an input, the result must still match the
        // reference bit for bit.
        EXPECT_TRUE(sameBits(pool[buffer[2]], outL) && sameBits(pool[buffer[3]], outR))
            << "in " << buffer[0] << "," << buffer[1] << " out " << buffer[2] << "," << buffer[3];
    }
}

TEST_F(ClapPlugin, MissingBuffersCountAsSilenceAndAreNeverTouched) {
    constexpr std::uint32_t frames = 5000;
    const Signal left = noise(frames, 5), zero(frames, 0.0f);
    ClapInstance reference(binary), missing(binary), scratch(binary);
    Signal wantL(frames), wantR(frames), gotL(frames), gotR(frames);
    reference.process(left.data(), zero.data(), wantL.data(), wantR.data(), frames);
    // A null right input must give exactly what a silent one gives.
    missing.process(left.data(), nullptr, gotL.data(), gotR.data(), frames);
    EXPECT_TRUE(sameBits(gotL, wantL) && sameBits(gotR, wantR));
    // One scratch buffer for the missing right input and the missing left
    // output at once: the left output is dropped, the right comes out right.
    Signal shared = zero, rightOut(frames);
    // shared starts silent and serves as both the right input and the left output; the right
    // output must still equal the reference.
    scratch.process(left.data(), shared.data(), shared.data(), rightOut.data(), frames);
    EXPECT_TRUE(sameBits(rightOut, wantR));
    // No output at all, no frames, no buffers: nothing breaks.
    EXPECT_EQ(scratch.process(left.data(), left.data(), nullptr, nullptr, frames), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(scratch.process(nullptr, nullptr, nullptr, nullptr, 0), CLAP_PROCESS_CONTINUE);
}

TEST_F(ClapPlugin, ActivationStartsAfreshAndResetToo) {
    const Signal left = noise(6000, 7), right = noise(6000, 8);
    ClapInstance fresh(binary), reused(binary);
    Signal aL(6000), aR(6000), bL(6000), bR(6000);
    for (std::int32_t i = 0; i < kNumParams; ++i) {
        fresh.set(static_cast<clap_id>(i), kShifting[i]);
        reused.set(static_cast<clap_id>(i), kShifting[i]);
    }
    fresh.process(left.data(), right.data(), aL.data(), aR.data(), 6000);
    // Swapped channels leave reused in a different internal state from fresh before the restart.
    reused.process(right.data(), left.data(), bL.data(), bR.data(), 6000);
    reused.deactivate();
    reused.activate(48000.0);
    // After deactivate and activate it must render exactly as a new instance does.
    reused.process(left.data(), right.data(), bL.data(), bR.data(), 6000);
    EXPECT_TRUE(sameBits(aL, bL) && sameBits(aR, bR)) << "after deactivate and activate";
    reused.process(right.data(), left.data(), bL.data(), bR.data(), 6000);
    // reset without deactivating must clear the state in the same way.
    reused.plugin->reset(reused.plugin);
    reused.process(left.data(), right.data(), bL.data(), bR.data(), 6000);
    EXPECT_TRUE(sameBits(aL, bL) && sameBits(aR, bR)) << "after reset";
}

TEST_F(ClapPlugin, BypassFadesToTheInputAndTheTailFollowsWall2) {
    ClapInstance clap(binary);
    for (std::int32_t i = 0; i < kNumParams; ++i) clap.set(static_cast<clap_id>(i), kShifting[i]);
    const Signal left = noise(4800, 9), right = noise(4800, 10);
    Signal outL(4800), outR(4800);
    // With the kShifting values both walls are on, and the tail is reported as endless.
    EXPECT_EQ(clap.tail->get(clap.plugin), 0x7FFFFFFFu);  // wall 2's loop may ring for ever
    EventList events;
    // Bypass on and wall 2 off together at frame 0 of one block.
    events.add(0, kClapBypassId, 1.0);
    events.add(0, kW2Enable, 0.0);
    clap.process(left.data(), right.data(), outL.data(), outR.data(), 4800, &events);
    EXPECT_EQ(clap.tail->get(clap.plugin), static_cast<std::uint32_t>(KelvornCore::kOneWallTail));
    EXPECT_EQ(clap.host.tailChanges, 2);  // on when wall 2 came on, and now
    // 5 ms at 48 kHz later the output is the input.
    Signal lateL(outL.begin() + 480, outL.end()), lateIn(left.begin() + 480, left.end());
    // From frame 480 on, the left output must equal the input bit for bit, while its first 100
    // frames must differ: a fade, not a jump.
    EXPECT_TRUE(sameBits(lateL, lateIn));
    EXPECT_FALSE(sameBits(Signal(outL.begin(), outL.begin() + 100), Signal(left.begin(), left.begin() + 100)));
}

}  // namespace
