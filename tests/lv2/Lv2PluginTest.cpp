// SPDX-License-Identifier: ISC
// The LV2 binary as a host loads it: one descriptor, instances that need no
// host feature, output equal bit for bit to the VST module's with the same
// program and values, and the same output for every way a host may share
// buffers between the audio ports.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/core/lv2.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "KelvornConstants.h"
#include "Lv2Identity.h"
#include "Lv2Library.h"
#include "Lv2Plugin.h"
#include "Lv2Ports.h"
#include "ParameterTable.h"
#include "PluginHost.h"
#include "ProgramTable.h"

using namespace kelvorn;

namespace {

using Signal = std::vector<float>;

Signal noise(std::size_t frames, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    Signal s(frames);
    for (float& x : s) x = dist(rng);
    s[3] = 1.0f;
    return s;
}

class Lv2Binary : public ::testing::Test {
protected:

    // One instance with its own control values, created with no feature.
    struct Instance {
        Instance(const LV2_Descriptor* d, const float (&values)[kNumParams]) : descriptor(d) {
            const LV2_Feature* none[] = {nullptr};
            handle = d->instantiate(d, 48000.0, KELVORN_LV2_BUNDLE, none);
            std::copy(std::begin(values), std::end(values), controls.begin());
            for (std::uint32_t i = 0; i < kNumParams; ++i)
                d->connect_port(handle, lv2port::kFirstControl + i, &controls[i]);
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
        const LV2_Descriptor* descriptor;
        LV2_Handle handle = nullptr;
        std::array<float, kNumParams> controls{};
    };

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
        Signal lv2Left(frames), lv2Right(frames);
        for (std::size_t at = 0; at < frames; at += 4096) {
            const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(4096, frames - at));
            lv2.run({const_cast<float*>(left.data() + at), const_cast<float*>(right.data() + at),
                     lv2Left.data() + at, lv2Right.data() + at},
                    n);
        }

        RecordingHost host;
        PluginModule module(kelvornModulePath());
        PluginInstance vst(module);
        vst.dispatch(effSetProgram, 0, program);
        for (std::int32_t i = 0; i < kNumParams; ++i) vst.setParameter(i, values[i]);
        vst.dispatch(effMainsChanged, 0, 1);
        Signal vstLeft(frames), vstRight(frames);
        for (std::size_t at = 0; at < frames; at += 4096) {
            const auto n = static_cast<VstInt32>(std::min<std::size_t>(4096, frames - at));
            float* in[2] = {const_cast<float*>(left.data() + at), const_cast<float*>(right.data() + at)};
            float* out[2] = {vstLeft.data() + at, vstRight.data() + at};
            vst.processReplacing(in, out, n);
        }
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
    constexpr std::uint32_t frames = Lv2Plugin::kAsideLength * 2 + 500;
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

}  // namespace
