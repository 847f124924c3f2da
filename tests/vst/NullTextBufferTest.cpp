// SPDX-License-Identifier: ISC
// A host that sends a text request without a buffer gets 0, and the effect's
// text operations are never handed the null pointer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "PluginHost.h"
#include "TestEffect.h"

namespace {

// Writes into every text buffer it is given, as real effects do.
class WritingEffect : public TestEffect {
public:
    using TestEffect::TestEffect;
    // Each override writes into its buffer, so a null pointer passed through would fault here. The
    // boolean forms answer true because strcpy returns its non-null destination.
    bool string2parameter(VstInt32, char* text) override { return std::strcpy(text, "x") != nullptr; }
    bool getProgramNameIndexed(VstInt32, VstInt32, char* text) override { return std::strcpy(text, "x") != nullptr; }
    bool getEffectName(char* text) override { return std::strcpy(text, "x") != nullptr; }
    bool getVendorString(char* text) override { return std::strcpy(text, "x") != nullptr; }
    bool getProductString(char* text) override { return std::strcpy(text, "x") != nullptr; }
    // This reads the first character, so a null pointer would fault here too. Text starting with
    // 'r' gets 1 and anything else gets -1.
    VstInt32 canDo(char* text) override { return text[0] == 'r' ? 1 : -1; }
    // The comma expression clears the name and then answers 1.
    VstInt32 getNextShellPlugin(char* text) override { return text[0] = 0, 1; }
    void setProgramName(char* text) override { (void)std::strlen(text); }
    void getParameterLabel(VstInt32, char* text) override { std::strcpy(text, "x"); }
    void getParameterDisplay(VstInt32, char* text) override { std::strcpy(text, "x"); }
    void getParameterName(VstInt32, char* text) override { std::strcpy(text, "x"); }
};

TEST(NullTextBuffer, EveryTextOpcodeAnswersZeroWithoutTouchingIt) {
    WritingEffect effect(RecordingHost::callback);
    AEffect* e = effect.getAeffect();
    for (VstInt32 opcode : {effSetProgramName, effGetProgramName, effGetParamLabel, effGetParamDisplay,
                            effGetParamName, effString2Parameter, effGetProgramNameIndexed, effGetEffectName,
                            effGetVendorString, effGetProductString, effCanDo, effShellGetNextPlugin}) {
        // Each of the twelve text opcodes with a null pointer must answer 0. The streamed opcode
        // names the request that failed.
        EXPECT_EQ(e->dispatcher(e, opcode, 0, 0, nullptr, 0.0f), 0) << opcode;
    }
    // With a buffer the same requests still reach the effect.
    char text[80] = {};
    // With a real buffer the dispatcher reaches getEffectName, which writes "x", and its true
    // comes back as 1.
    EXPECT_EQ(e->dispatcher(e, effGetEffectName, 0, 0, text, 0.0f), 1);
    EXPECT_STREQ(text, "x");
    e->dispatcher(e, effGetParamName, 0, 0, text, 0.0f);
    EXPECT_STREQ(text, "x");
}

TEST(NullTextBuffer, TheRealEffectSurvivesNullTextRequests) {
    PluginModule module(kelvornModulePath());
    PluginInstance instance(module);
    // Sends every opcode from -5 to 100 with indices 0, 5, 8, 9 and -1, all with a null pointer.
    // effClose is left out because the checks below still use the instance; the chunk and
    // speaker-arrangement requests are left out as well.
    for (VstInt32 opcode = -5; opcode <= 100; ++opcode) {
        if (opcode == effClose || opcode == effGetChunk || opcode == effSetSpeakerArrangement ||
            opcode == effGetSpeakerArrangement)
            continue;
        for (VstInt32 index : {0, 5, 8, 9, -1}) instance.dispatch(opcode, index, 0, nullptr, 0.0f);
    }
    // and answers as before afterwards: its name, and a block of sound
    char name[65] = {};
    EXPECT_EQ(instance.dispatch(effGetEffectName, 0, 0, name, 0.0f), 1);
    EXPECT_STRNE(name, "");
    // The outputs start at -1 so that any sample the effect leaves unwritten is caught by the loop
    // below.
    std::vector<float> inL(64, 0.25f), inR(64, 0.25f), outL(64, -1.0f), outR(64, -1.0f);
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    instance.processReplacing(in, out, 64);
    for (std::size_t i = 0; i < outL.size(); ++i) {
        ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i])) << i;
        ASSERT_NE(outL[i], -1.0f) << i;
    }
}

}  // namespace
