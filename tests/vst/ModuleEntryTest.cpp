// SPDX-License-Identifier: ISC
// The entry point, driven as a host drives it: dlopen, look the entry up,
// call it with a host callback.
#include <gtest/gtest.h>

#include "PluginHost.h"
#include "RecordChecks.h"

namespace {

// Answers only the version query, so the entry sees the chosen version and 0 for anything else it
// asks.
VstIntPtr hostAnsweringVersion(VstIntPtr version, AEffect* effect, VstInt32 opcode) {
    (void)effect;
    return opcode == audioMasterVersion ? version : 0;
}

// Both exported entry names must resolve to the same address in either module.
TEST(ModuleEntry, BothNamesAreOneFunction) {
    for (const auto& path : {kelvornModulePath(), testModulePath()}) {
        PluginModule module(path);
        void* vstMain = module.symbol("VSTPluginMain");
        ASSERT_NE(vstMain, nullptr) << path;
        EXPECT_EQ(module.symbol("main"), vstMain) << path;
    }
}

// The first request is the version query, sent before the record exists, hence its null effect.
TEST(ModuleEntry, AsksForTheHostVersionWithANullRecord) {
    PluginModule module(kelvornModulePath());
    RecordingHost host;
    PluginInstance instance(module);
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.front(), (HostCall{nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f}));
}

// An answer of 0 to the version query makes the entry return null after that single request.
TEST(ModuleEntry, HostAnsweringZeroGetsNoRecord) {
    PluginModule module(testModulePath());
    RecordingHost host;
    host.answer = [](const HostCall&) -> VstIntPtr { return 0; };
    EXPECT_EQ(module.entry()(RecordingHost::callback), nullptr);
    ASSERT_EQ(host.calls.size(), 1u);  // the version query, and nothing created
}

// Any non-zero version, negative and large ones included, yields a record with the effect magic;
// each record is closed again within the loop, effClose answering 1.
TEST(ModuleEntry, AnyNonZeroVersionGivesARecord) {
    PluginModule module(kelvornModulePath());
    for (VstIntPtr version : {VstIntPtr{1}, VstIntPtr{2400}, VstIntPtr{-1}, VstIntPtr{0x7fffffff}}) {
        RecordingHost host;
        host.answer = [version](const HostCall& c) { return hostAnsweringVersion(version, c.effect, c.opcode); };
        AEffect* effect = module.entry()(RecordingHost::callback);
        ASSERT_NE(effect, nullptr) << version;
        EXPECT_EQ(effect->magic, kEffectMagic);
        EXPECT_EQ(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f), 1);
    }
}

// Without a callback the entry returns null.
TEST(ModuleEntry, NullCallbackGetsNullRecord) {
    PluginModule module(kelvornModulePath());
    EXPECT_EQ(module.entry()(nullptr), nullptr);
}

// Each entry call builds its own record and object, so a parameter set on one does not show on the
// other.
TEST(ModuleEntry, TwoCallsGiveTwoIndependentInstances) {
    PluginModule module(testModulePath());
    PluginInstance a(module), b(module);
    EXPECT_NE(a.effect, b.effect);
    EXPECT_NE(a.effect->object, b.effect->object);
    EXPECT_NE(a.effect->object, nullptr);
    a.setParameter(0, 0.25f);
    b.setParameter(0, 0.75f);
    EXPECT_EQ(a.getParameter(0), 0.25f);
    EXPECT_EQ(b.getParameter(0), 0.75f);
}

// Checks the record a host reads right after creation: counts, flags, identity, every function
// pointer set and the reserved future bytes all zero.
TEST(ModuleEntry, RecordOfTheEffectIsReadyForUse) {
    PluginModule module(kelvornModulePath());
    PluginInstance instance(module);
    const AEffect* e = instance.effect;
    expectPlainRecordFields(*e);
    EXPECT_EQ(e->numPrograms, 16);
    EXPECT_EQ(e->numParams, 9);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->flags, effFlagsCanReplacing);
    EXPECT_EQ(e->uniqueID, fourCharCode('Q', 'O', 'V', 'l'));
    EXPECT_EQ(e->version, 1);
    EXPECT_NE(e->dispatcher, nullptr);
    EXPECT_NE(e->process, nullptr);
    EXPECT_NE(e->setParameter, nullptr);
    EXPECT_NE(e->getParameter, nullptr);
    EXPECT_NE(e->processReplacing, nullptr);
    EXPECT_NE(e->processDoubleReplacing, nullptr);
    for (char byte : e->future) EXPECT_EQ(byte, 0);
}

TEST(ModuleEntry, CloseAnswersOne) {
    PluginModule module(testModulePath());
    PluginInstance instance(module);
    EXPECT_EQ(instance.close(), 1);
}

}  // namespace
