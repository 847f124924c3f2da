// SPDX-License-Identifier: ISC
// Replays the fuzzer's seed sessions and every session that once broke the
// plug-in, with the same checks the fuzzer makes, in the normal test run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <algorithm>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "HostSession.h"
#include "PluginHost.h"

namespace {

using corpus::bytesOf;
using corpus::sessionsIn;

void replayAll(const char* folder) {
    PluginModule module(kelvornModulePath());
    const auto files = sessionsIn(folder);
    for (const auto& file : files) {
        const std::vector<std::uint8_t> bytes = bytesOf(file);
        EXPECT_EQ(kelvorn::fuzz::runHostSession(module.entry(), bytes.data(), bytes.size()), "")
            << "session " << file.filename();
    }
}

TEST(FuzzCorpusReplay, SeedSessionsKeepEveryInvariant) {
    ASSERT_GE(sessionsIn(KELVORN_FUZZ_CORPUS).size(), 5u);
    replayAll(KELVORN_FUZZ_CORPUS);
}

TEST(FuzzCorpusReplay, SessionsThatOnceBrokeThePluginNowKeepEveryInvariant) {
    if (sessionsIn(KELVORN_FUZZ_REGRESSIONS).empty()) GTEST_SKIP() << "no session in fuzz/regressions/ yet";
    replayAll(KELVORN_FUZZ_REGRESSIONS);
}

// The checks themselves must catch what they are there for: hand-made
// records whose processing breaks one rule each.
namespace faulty {
enum class Fault {
    WritesPastTheBlock,
    WritesNaN,
    ChangesItsInput,
    DependsOnTheBlockSize,
    DependsOnTheLayout,
    BringsSoundBack
};
Fault fault;
bool parameterMoved = false;
float parameters[9] = {1.0f, 0.5f, 0.5f, 0.5f, 0.33333334f, 0.0f, 0.5f, 0.5f, 0.33333334f};
AEffect record{};

VstIntPtr dispatcher(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) { return 0; }
float getParameter(AEffect*, VstInt32 index) { return index >= 0 && index < 9 ? parameters[index] : 0.0f; }
void setParameter(AEffect*, VstInt32, float) { parameterMoved = true; }
void process(AEffect*, float** inputs, float** outputs, VstInt32 frames) {
    for (VstInt32 i = 0; i < frames; ++i) {
        outputs[0][i] = fault == Fault::WritesNaN               ? std::numeric_limits<float>::quiet_NaN()
                        : fault == Fault::DependsOnTheBlockSize ? static_cast<float>(frames)
                        : fault == Fault::BringsSoundBack && parameterMoved ? 0.25f
                                                                : 0.0f;
        // the left input, read after the left output is written: wrong in place
        outputs[1][i] = fault == Fault::DependsOnTheLayout ? inputs[0][i] : 0.0f;
    }
    if (fault == Fault::WritesPastTheBlock) outputs[1][frames] = 0.0f;
    if (fault == Fault::ChangesItsInput) inputs[1][0] = 2.0f;
}
AEffect* entry(audioMasterCallback) {
    parameterMoved = false;
    record.dispatcher = dispatcher;
    record.getParameter = getParameter;
    record.setParameter = setParameter;
    record.processReplacing = process;
    return &record;
}
}  // namespace faulty

TEST(FuzzCorpusReplay, ChecksCatchEachKindOfFault) {
    // the best kernel level, one block of 512 noise frames, separate buffers;
    // its seed cuts it twice for the twin, which gets it in place
    const std::vector<std::uint8_t> block = {0, 8, 11, 0, 1, 1, 1, 0, 0, 0};
    // twenty-four silent blocks of 4096 frames (longer than the default
    // settings need to die away, a glide included), a parameter set, one
    // more silent block
    std::vector<std::uint8_t> silenceThenKnob = {0};
    const std::uint8_t silentBlock[] = {8, 128, 0, 0, 0, 0, 1, 0, 0, 0};
    for (int b = 0; b < 24; ++b) silenceThenKnob.insert(silenceThenKnob.end(), std::begin(silentBlock), std::end(silentBlock));
    silenceThenKnob.insert(silenceThenKnob.end(), {2, 1, 0, 2});
    silenceThenKnob.insert(silenceThenKnob.end(), std::begin(silentBlock), std::end(silentBlock));
    const struct {
        faulty::Fault fault;
        const std::vector<std::uint8_t>& session;
        const char* report;
    } cases[] = {{faulty::Fault::WritesPastTheBlock, block, "outside the frame count"},
                 {faulty::Fault::WritesNaN, block, "not finite"},
                 {faulty::Fault::ChangesItsInput, block, "changed the separate right input"},
                 {faulty::Fault::DependsOnTheBlockSize, block, "gave other output bits"},
                 {faulty::Fault::DependsOnTheLayout, block, "gave other output bits"},
                 {faulty::Fault::BringsSoundBack, silenceThenKnob, "sound that had died away came back"}};
    for (const auto& c : cases) {
        faulty::fault = c.fault;
        EXPECT_NE(kelvorn::fuzz::runHostSession(faulty::entry, c.session.data(), c.session.size()).find(c.report),
                  std::string::npos)
            << c.report;
    }
}

TEST(FuzzCorpusReplay, EmptySessionOnlyOpensAndCloses) {
    PluginModule module(kelvornModulePath());
    EXPECT_EQ(kelvorn::fuzz::runHostSession(module.entry(), nullptr, 0), "");
}

}  // namespace
