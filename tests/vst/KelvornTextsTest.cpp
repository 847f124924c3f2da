// SPDX-License-Identifier: ISC
// What a host shows for the effect: parameter names, labels, value texts at
// two sample rates, and the identity answers.
#include <cstring>
#include <memory>
#include <string>
#include <limits>

#include "KelvornCore.h"
#include "ModuleHarness.h"
#include "QOVKelvorn.h"

using namespace kelvorn;

namespace {

using Texts = ModuleHarness;

// Collects the text of one opcode for parameter indices 0 to 8, the nine parameters the record
// declares.
std::vector<std::string> texts(PluginInstance& plugin, VstInt32 opcode) {
    std::vector<std::string> all;
    for (VstInt32 i = 0; i < 9; ++i) all.push_back(plugin.text(opcode, i));
    return all;
}

TEST_F(Texts, NamesAndLabels) {
    EXPECT_EQ(texts(instance, effGetParamName),
              (std::vector<std::string>{"InMix", "Angle", "W1Delay", "W1Gain", "W1Pitch", "W2Enable", "W2Delay",
                                        "W2Gain", "W2Pitch"}));
    // Pitch and the enable switch have no unit, hence their empty labels.
    EXPECT_EQ(texts(instance, effGetParamLabel),
              (std::vector<std::string>{"dB", "degrees", "ms", "dB", "", "", "ms", "dB", ""}));
}

// Indices outside 0..8, below and above the range, must return without writing anything, not even
// a terminator.
TEST_F(Texts, OutOfRangeIndicesLeaveTheBufferUntouched) {
    for (VstInt32 opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay}) {
        for (VstInt32 index : {9, -1, 1000}) {
            char text[16];
            std::memset(text, 'x', sizeof text);
            instance.dispatch(opcode, index, 0, text);
            // Comparing all 16 bytes as a sized string needs no terminator and reveals any byte
            // written.
            EXPECT_EQ(std::string(text, sizeof text), std::string(sizeof text, 'x')) << opcode << " " << index;
        }
    }
}

// The delays stay fixed in samples; their milliseconds follow the host's rate.
TEST_F(Texts, PresetDisplaysAtTwoSampleRates) {
    struct Row { float rate; VstInt32 program; std::vector<std::string> display; };
    // 750 ms at 44100 Hz is 33075 samples; at 48000 Hz the same count reads 33075 / 48 = 689.0625
    // ms, which is what program 0 shows. Angle, gain, pitch and switch texts are the same at both
    // rates.
    const Row rows[] = {
        {44100.0f, 0, {"0.000000", "0.000000", "750.0000", "0.000000", "1.000000", "Off", "750.0000", "0.000000", "1.000000"}},
        {44100.0f, 1, {"0.000000", "-85.9075", "90.90702", "-10.3697", "1.000000", "On", "90.90702", "-10.3697", "1.000000"}},
        {44100.0f, 2, {"0.000000", "-62.7256", "750.0000", "-6.02060", "1.000000", "On", "750.0000", "0.000000", "1.400000"}},
        {44100.0f, 3, {"0.000000", "-27.2718", "840.8843", "-5.02656", "1.000000", "On", "840.8843", "-5.02656", "1.000000"}},
        {44100.0f, 4, {"0.000000", "68.18040", "840.8843", "-5.02656", "1.000000", "On", "119.9773", "0.000000", "1.000000"}},
        {48000.0f, 0, {"0.000000", "0.000000", "689.0625", "0.000000", "1.000000", "Off", "689.0625", "0.000000", "1.000000"}},
        {48000.0f, 1, {"0.000000", "-85.9075", "83.52083", "-10.3697", "1.000000", "On", "83.52083", "-10.3697", "1.000000"}},
        {48000.0f, 4, {"0.000000", "68.18040", "772.5625", "-5.02656", "1.000000", "On", "110.2291", "0.000000", "1.000000"}},
    };
    for (const Row& row : rows) {
        // The rate is set before the program, and the display is read at the rate then in force.
        instance.dispatch(effSetSampleRate, 0, 0, nullptr, row.rate);
        setProgram(row.program);
        EXPECT_EQ(texts(instance, effGetParamDisplay), row.display) << row.rate << " Hz, program " << row.program;
    }
}

// Angle has a dead band: 0.46 to 0.54 shows 0 while 0.45 and 0.55 show -9 and 9. Values above 1
// show the top of the range, and NaN shows as the bottom for angle, gains and pitch but as On for
// the switch.
TEST_F(Texts, DisplaysAtTheMappingsEdges) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { VstInt32 index; float value; const char* text; };
    // Gain 0.5 is unity, 0 dB; 1.0 doubles it, 20·log10(2) = 6.0206 dB; 0 has no finite level and
    // shows as -oo.
    const Case cases[] = {
        {kAngle, 0.0f, "-90.0000"},   {kAngle, 0.25f, "-45.0000"}, {kAngle, 0.45f, "-9.00000"},
        {kAngle, 0.46f, "0.000000"},  {kAngle, 0.54f, "0.000000"}, {kAngle, 0.55f, "9.000001"},
        {kAngle, 1.0f, "90.00000"},   {kAngle, 7.0f, "90.00000"},  {kAngle, nan, "-90.0000"},
        {kW1Delay, 0.0f, "0.000000"}, {kW1Delay, 1.0f, "1500.000"}, {kW1Delay, 5.0f, "1500.000"},
        {kW2Delay, 0.08f, "119.9773"}, {kW2Delay, -1.0f, "0.000000"},
        {kW1Gain, 0.5f, "0.000000"},  {kW1Gain, 1.0f, "6.020600"}, {kW1Gain, 0.0f, "-oo"},
        {kW2Gain, nan, "-oo"},
        {kW1Pitch, 0.33333334f, "1.000000"}, {kW1Pitch, 1.0f, "2.000000"}, {kW1Pitch, 0.0f, "0.500000"},
        {kW2Pitch, 100.0f, "2.000000"}, {kW2Pitch, nan, "0.500000"},
        {kW2Enable, 0.5f, "On"},      {kW2Enable, 0.49999997f, "Off"}, {kW2Enable, nan, "On"},
        {kInMix, 0.0f, "-oo"},        {kInMix, nan, "-oo"},         {kInMix, 0.5f, "-6.02060"},
    };
    for (const Case& c : cases) {
        instance.setParameter(c.index, c.value);
        EXPECT_EQ(instance.text(effGetParamDisplay, c.index), c.text) << c.index << " = " << c.value;
    }
}

TEST_F(Texts, IdentityAnswers) {
    // Pre-filled with 'x', so EXPECT_STREQ also proves that each answer wrote its terminator.
    char text[80];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(instance.dispatch(effGetEffectName, 0, 0, text), 1);
    EXPECT_STREQ(text, "QOV - Kelvorn");
    EXPECT_EQ(instance.dispatch(effGetVendorString, 0, 0, text), 1);
    EXPECT_STREQ(text, "QOV Technologies");
    EXPECT_EQ(instance.dispatch(effGetProductString, 0, 0, text), 1);
    EXPECT_STREQ(text, "QOV - Kelvorn");
    // The vendor version comes back as the dispatch result, not as text.
    EXPECT_EQ(instance.dispatch(effGetVendorVersion), 1000);
}

// The core's own value texts (which the other formats show) are the VST texts.
TEST(KelvornCore, ValueTextsAreTheVstTexts) {
    // The core gets the rate as an argument of valueText, the effect through setSampleRate; both
    // must then give the same text for every parameter, value and rate.
    const auto core = std::make_unique<KelvornCore>();
    // Built with no host callback, as a bare effect object.
    const auto vst = std::make_unique<QOVKelvorn>(nullptr);
    const float values[] = {0.0f, 0.08f, 0.25f, 0.45f, 0.5f, 0.6f, 0.87878f, 1.0f};
    for (const float rate : {44100.0f, 48000.0f, 96000.0f}) {
        vst->setSampleRate(rate);
        for (const float value : values) {
            for (std::int32_t i = 0; i < kNumParams; ++i) {
                core->setParameter(i, value);
                vst->setParameter(i, value);
                char fromVst[16];
                std::memset(fromVst, 'x', sizeof fromVst);
                vst->getParameterDisplay(i, fromVst);
                EXPECT_EQ(core->valueText(i, rate).view(), std::string(fromVst))
                    << kParameters[i].name << " = " << value << " at " << rate;
            }
        }
    }
}

}  // namespace
