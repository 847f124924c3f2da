// SPDX-License-Identifier: ISC
// The LV2 binary as a host loads it: one descriptor, instances that need no
// host feature, output equal bit for bit to the VST module's with the same
// program and values (the controls in their display units), the same output
// for every way a host may share buffers between the audio ports, a fresh
// start at every activate, the delay readouts, and any float on a control.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/core/lv2.h>

#include <array>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "DisplayUnits.h"
#include "KelvornConstants.h"
#include "Lv2Identity.h"
#include "Lv2Library.h"
#include "Lv2Plugin.h"
#include "Lv2Ports.h"
#include "ParameterTable.h"
#include "PluginHost.h"
#include "StereoSignal.h"
#include "ProgramTable.h"

using namespace kelvorn;

namespace {

using Signal = std::vector<float>;

Signal noise(std::size_t frames, std::uint32_t seed) { return noiseChannel(frames, seed); }

class Lv2Binary : public ::testing::Test {
protected:

    // One instance with its own control values, created with no feature;
    // `values` are normalized, the control ports get them in display units.
    struct Instance {
        Instance(const LV2_Descriptor* d, const float (&values)[kNumParams], double rate = 48000.0)
            : descriptor(d) {
            const LV2_Feature* none[] = {nullptr};
            handle = d->instantiate(d, rate, KELVORN_LV2_BUNDLE, none);
            for (std::int32_t i = 0; i < kNumParams; ++i) controls[i] = displayValue(i, values[i]);
            for (std::uint32_t i = 0; i < kNumParams; ++i)
                d->connect_port(handle, lv2port::kFirstControl + i, &controls[i]);
            for (std::uint32_t r = 0; r < lv2port::kNumReadouts; ++r)
                d->connect_port(handle, lv2port::kFirstReadout + r, &readouts[r]);
            d->activate(handle);
        }
        ~Instance() {
            if (handle) descriptor->cleanup(handle);
        }
        // Runs frames with the audio ports on the given buffers.
        void run(const std::array<float*, 4>& audio, std::uint32_t frames) {
            for (std::uint32_t port = 0; port < lv2port::kFirstControl; ++port)
                descriptor->connect_port(handle, port, audio[port]);
            descriptor->run(handle, frames);
        }
        // Runs a whole stream in blocks of `block` frames, separate buffers.
        std::array<Signal, 2> play(const Signal& left, const Signal& right, std::size_t block) {
            std::array<Signal, 2> out{Signal(left.size()), Signal(left.size())};
            for (std::size_t at = 0; at < left.size(); at += block) {
                const auto n = static_cast<std::uint32_t>(std::min(block, left.size() - at));
                run({const_cast<float*>(left.data() + at), const_cast<float*>(right.data() + at),
                     out[0].data() + at, out[1].data() + at},
                    n);
            }
            return out;
        }
        const LV2_Descriptor* descriptor;
        LV2_Handle handle = nullptr;
        std::array<float, kNumParams> controls{};
        std::array<float, lv2port::kNumReadouts> readouts{-1.0f, -1.0f};
    };

    // The VST module's render of the same stream with the same program and
    // normalized values.
    static std::array<Signal, 2> vstRender(std::int32_t program, const float (&values)[kNumParams],
                                           const Signal& left, const Signal& right, std::size_t block) {
        RecordingHost host;
        PluginModule module(kelvornModulePath());
        PluginInstance vst(module);
        vst.dispatch(effSetProgram, 0, program);
        for (std::int32_t i = 0; i < kNumParams; ++i) vst.setParameter(i, values[i]);
        vst.dispatch(effMainsChanged, 0, 1);
        std::array<Signal, 2> out{Signal(left.size()), Signal(left.size())};
        for (std::size_t at = 0; at < left.size(); at += block) {
            const auto n = static_cast<VstInt32>(std::min(block, left.size() - at));
            float* in[2] = {const_cast<float*>(left.data() + at), const_cast<float*>(right.data() + at)};
            float* o[2] = {out[0].data() + at, out[1].data() + at};
            vst.processReplacing(in, o, n);
        }
        return out;
    }

    Lv2Library library;
    void* const handle = library.handle;
    const LV2_Descriptor* const descriptor = library.descriptor;
};

TEST_F(Lv2Binary, OneDescriptorWithTheUri) {
    ASSERT_NE(handle, nullptr) << dlerror();
    ASSERT_NE(descriptor, nullptr);
    EXPECT_STREQ(descriptor->URI, kelvorn::kLv2Uri);
    EXPECT_EQ(library.entry(1), nullptr);
    EXPECT_EQ(descriptor->extension_data("http://lv2plug.in/ns/ext/options#interface"), nullptr);
}

// Each control port's value goes to the parameter of the same name: the LV2
// output equals the VST module's with the same values set through its record.
TEST_F(Lv2Binary, RendersWhatTheVstModuleRenders) {
    ASSERT_NE(descriptor, nullptr);
    constexpr std::size_t frames = 3 * 4096 + 100;
    const Signal left = noise(frames, 1), right = noise(frames, 2);
    for (std::int32_t program = 0; program < kNumNamedPrograms; ++program) {
        float values[kNumParams];
        std::copy(std::begin(kNamedPrograms[program].values), std::end(kNamedPrograms[program].values), values);
        values[kAngle] = 0.3f;      // off centre
        values[kW1Delay] = 0.05f;   // reflections within the stream
        values[kW2Delay] = 0.03f;

        Instance lv2(descriptor, values);
        const auto lv2Out = lv2.play(left, right, 4096);
        const auto vstOut = vstRender(program, values, left, right, 4096);
        const Signal &lv2Left = lv2Out[0], &lv2Right = lv2Out[1], &vstLeft = vstOut[0], &vstRight = vstOut[1];
        EXPECT_EQ(std::memcmp(lv2Left.data(), vstLeft.data(), frames * sizeof(float)), 0) << "program " << program;
        EXPECT_EQ(std::memcmp(lv2Right.data(), vstRight.data(), frames * sizeof(float)), 0) << "program " << program;
    }
}

// Every assignment of the four audio ports to four buffers (outputs on
// different buffers): the output equals that of separate buffers holding
// the same input. Blocks longer than the adapter's aside length, and
// reflections that return within the block, so every ordering matters.
TEST_F(Lv2Binary, EverySharingOfBuffersGivesTheSameOutput) {
    ASSERT_NE(descriptor, nullptr);
    constexpr std::uint32_t frames = HostBuffers::kChunk * 2 + 500;
    float values[kNumParams];
    std::copy(std::begin(kNamedPrograms[4].values), std::end(kNamedPrograms[4].values), values);
    values[kInMix] = 0.7f;
    values[kAngle] = 0.2f;
    values[kW1Delay] = 0.0f;  // wall 1 returns the block in the same call
    values[kW2Delay] = 0.001f;
    const std::array<Signal, 4> contents = {noise(frames, 11), noise(frames, 12), noise(frames, 13), noise(frames, 14)};

    int cases = 0;
    for (int code = 0; code < 256; ++code) {
        const std::array<int, 4> buffer = {code & 3, (code >> 2) & 3, (code >> 4) & 3, (code >> 6) & 3};
        if (buffer[lv2port::kOutLeft] == buffer[lv2port::kOutRight]) continue;
        ++cases;

        Instance separate(descriptor, values);
        Signal inL = contents[buffer[0]], inR = contents[buffer[1]], outL(frames), outR(frames);
        for (int pass = 0; pass < 2; ++pass) separate.run({inL.data(), inR.data(), outL.data(), outR.data()}, frames);

        Instance shared(descriptor, values);
        std::array<Signal, 4> pool;
        std::array<float*, 4> ports{};
        for (int pass = 0; pass < 2; ++pass) {
            pool = contents;
            for (int port = 0; port < 4; ++port) ports[port] = pool[buffer[port]].data();
            shared.run(ports, frames);
        }
        const std::string label = "in " + std::to_string(buffer[0]) + "," + std::to_string(buffer[1]) + " out " +
                                  std::to_string(buffer[2]) + "," + std::to_string(buffer[3]);
        EXPECT_EQ(std::memcmp(ports[2], outL.data(), frames * sizeof(float)), 0) << label;
        EXPECT_EQ(std::memcmp(ports[3], outR.data(), frames * sizeof(float)), 0) << label;
    }
    EXPECT_EQ(cases, 192);
}

TEST_F(Lv2Binary, ZeroFramesAndUnconnectedAudioChangeNothing) {
    ASSERT_NE(descriptor, nullptr);
    Instance lv2(descriptor, kNamedPrograms[0].values);
    Signal in(64, 0.5f), out(64, 7.0f);
    lv2.run({in.data(), in.data(), out.data(), nullptr}, 64);
    lv2.run({in.data(), in.data(), out.data(), out.data() + 32}, 0);
    EXPECT_EQ(out, Signal(64, 7.0f));
}

// activate after running, or after deactivate, starts as a new instance
// does: the same stream then gives the same bits. Before it the walls
// shifted, wall 2 looped, and the host moved controls and buffers.
TEST_F(Lv2Binary, ActivateStartsLikeANewInstance) {
    ASSERT_NE(descriptor, nullptr);
    float values[kNumParams];
    std::copy(std::begin(kNamedPrograms[2].values), std::end(kNamedPrograms[2].values), values);
    values[kW1Delay] = 0.02f;
    values[kW1Pitch] = 0.8f;
    values[kW2Delay] = 0.013f;
    constexpr std::size_t frames = 30000;
    const Signal left = noise(frames, 5), right = noise(frames, 6);
    for (const bool deactivateFirst : {true, false}) {
        Instance used(descriptor, values);
        used.controls[kW2Enable] = 1.0f;
        used.play(noise(12345, 7), noise(12345, 8), 509);
        used.controls[kW2Enable] = 0.0f;  // wall 2 off, then on again at the restart
        used.play(noise(1000, 9), noise(1000, 10), 1000);
        if (deactivateFirst && descriptor->deactivate) descriptor->deactivate(used.handle);
        used.controls[kW2Enable] = 1.0f;
        descriptor->activate(used.handle);
        Instance fresh(descriptor, values);
        fresh.controls[kW2Enable] = 1.0f;
        const auto after = used.play(left, right, 700);
        const auto expected = fresh.play(left, right, 700);
        EXPECT_EQ(std::memcmp(after[0].data(), expected[0].data(), frames * sizeof(float)), 0) << deactivateFirst;
        EXPECT_EQ(std::memcmp(after[1].data(), expected[1].data(), frames * sizeof(float)), 0) << deactivateFirst;
    }
}

// The read-only ports show each wall's delay in ms at the host's rate, as
// the VST module's texts do, from the first run on (even of no frames).
TEST_F(Lv2Binary, ReadoutsShowEachDelayInMs) {
    ASSERT_NE(descriptor, nullptr);
    struct Case {
        double rate;
        float wall1Samples, wall2Samples;
        float wall1Ms, wall2Ms;
    };
    for (const Case c : {Case{48000.0, 4800.0f, 0.0f, 100.0f, 0.0f}, Case{44100.0, 66150.0f, 441.0f, 1500.0f, 10.0f},
                         Case{96000.0, 33075.0f, 9600.4f, 344.53125f, 100.0f}}) {
        Instance lv2(descriptor, kNamedPrograms[0].values, c.rate);
        lv2.controls[kW1Delay] = c.wall1Samples;
        lv2.controls[kW2Delay] = c.wall2Samples;
        lv2.run({nullptr, nullptr, nullptr, nullptr}, 0);
        EXPECT_EQ(lv2.readouts[0], c.wall1Ms) << c.rate;
        EXPECT_EQ(lv2.readouts[1], c.wall2Ms) << c.rate;
    }
}

// NaN, infinities and values far outside a control's range do what the
// shared conversion's normalized value does through the VST module, and
// never fault. A control left unconnected keeps its last value.
TEST_F(Lv2Binary, AnyFloatOnAControlRendersAsTheVstModule) {
    ASSERT_NE(descriptor, nullptr);
    constexpr std::size_t frames = 2000;
    const Signal left = noise(frames, 21), right = noise(frames, 22);
    float values[kNumParams];
    std::copy(std::begin(kNamedPrograms[3].values), std::end(kNamedPrograms[3].values), values);
    values[kW1Delay] = 0.01f;
    values[kW2Delay] = 0.005f;
    values[kW1Pitch] = 0.6f;
    const float sent[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 1e30f, -1.0f};
    for (std::int32_t i = 0; i < kNumParams; ++i)
        for (const float v : sent) {
            Instance lv2(descriptor, values);
            lv2.controls[i] = v;
            const auto got = lv2.play(left, right, 512);
            float vstValues[kNumParams];
            std::copy(std::begin(values), std::end(values), vstValues);
            vstValues[i] = normalizedValue(i, v);
            const auto want = vstRender(3, vstValues, left, right, 512);
            EXPECT_EQ(std::memcmp(got[0].data(), want[0].data(), frames * sizeof(float)), 0) << i << " " << v;
            EXPECT_EQ(std::memcmp(got[1].data(), want[1].data(), frames * sizeof(float)), 0) << i << " " << v;
        }

    Instance held(descriptor, values);
    held.play(left, right, 512);
    descriptor->connect_port(held.handle, lv2port::kFirstControl + static_cast<std::uint32_t>(kW1Gain), nullptr);
    held.controls[kW1Gain] = 0.0f;  // no longer read
    const auto got = held.play(left, right, 512);
    Instance steady(descriptor, values);
    steady.play(left, right, 512);
    const auto want = steady.play(left, right, 512);
    EXPECT_EQ(std::memcmp(got[0].data(), want[0].data(), frames * sizeof(float)), 0);
}

}  // namespace
