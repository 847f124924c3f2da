// SPDX-License-Identifier: ISC
// The parameters a VST3 host lists: infos, value texts (those of the VST 2.4
// module), texts read back, the bypass and the program selector with the
// controller's values following a program change.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "ParameterTable.h"
#include "PluginHost.h"
#include "ProgramTable.h"
#include "Vst3Host.h"
#include "Vst3Identity.h"

namespace {

using kelvorn::vst3::kBypassId;
using kelvorn::vst3::kProgramId;

// Each test starts an instance at 48 kHz with blocks of up to 512 frames, and TearDown stops it.
// module is declared before instance, so the factory exists when the instance is built, and the
// instance is destroyed before the module unloads.
class Vst3ParameterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(instance.complete());
        ASSERT_TRUE(instance.start(48000.0, 512));
    }
    void TearDown() override { instance.stop(); }

    double value(v3_param_id id) { return v3_cpp_obj(instance.controller)->get_parameter_normalised(instance.controller, id); }
    v3_result setValue(v3_param_id id, double v) {
        return v3_cpp_obj(instance.controller)->set_parameter_normalised(instance.controller, id, v);
    }
    // utf16 turns the text into 16-bit units. units lives until the call returns, because the
    // plug-in reads through units.data().
    v3_result read(v3_param_id id, const std::string& text, double& out) {
        auto units = utf16(text);
        return v3_cpp_obj(instance.controller)->get_parameter_value_for_string(instance.controller, id, units.data(), &out);
    }

    Vst3Module module{vst3ModulePath()};
    Vst3Instance instance{module.factory()};
};

TEST_F(Vst3ParameterTest, EveryParameterFromTheTable) {
    auto* controller = instance.controller;
    // Two ids follow the table's parameters: the bypass at index kNumParams and the program
    // selector after it. Table parameters use their index as id. Switches have one step and
    // continuous parameters none.
    ASSERT_EQ(v3_cpp_obj(controller)->get_parameter_count(controller), kelvorn::kNumParams + 2);
    for (std::int32_t i = 0; i < kelvorn::kNumParams; ++i) {
        SCOPED_TRACE(i);
        const auto& row = kelvorn::kParameters[i];
        const v3_param_info info = instance.info(i);
        EXPECT_EQ(info.param_id, static_cast<v3_param_id>(i));
        EXPECT_EQ(ascii(info.title), row.title);
        EXPECT_EQ(ascii(info.short_title), row.name);
        EXPECT_EQ(ascii(info.units), row.label);
        EXPECT_EQ(info.default_normalised_value, static_cast<double>(row.defaultValue));
        EXPECT_EQ(info.step_count, kelvorn::isSwitch(i) ? 1 : 0);
        EXPECT_EQ(info.unit_id, static_cast<std::int32_t>(row.group));
        EXPECT_EQ(info.flags, V3_PARAM_CAN_AUTOMATE);
        EXPECT_EQ(value(info.param_id), static_cast<double>(row.defaultValue));
    }
    const v3_param_info bypass = instance.info(kelvorn::kNumParams);
    EXPECT_EQ(bypass.param_id, kBypassId);
    EXPECT_EQ(bypass.step_count, 1);
    // Only the two bypass bits are masked, so the bypass may carry other flags. The program
    // selector's flags must match exactly.
    EXPECT_EQ(bypass.flags & (V3_PARAM_IS_BYPASS | V3_PARAM_CAN_AUTOMATE), V3_PARAM_IS_BYPASS | V3_PARAM_CAN_AUTOMATE);
    const v3_param_info program = instance.info(kelvorn::kNumParams + 1);
    EXPECT_EQ(program.param_id, kProgramId);
    // A list of n programs has n - 1 steps, so program p sits at normalised p / steps. The tests
    // below use p / 4.0.
    EXPECT_EQ(program.step_count, kelvorn::kNumNamedPrograms - 1);
    EXPECT_EQ(program.flags, V3_PARAM_PROGRAM_CHANGE | V3_PARAM_IS_LIST);
    EXPECT_EQ(program.unit_id, 0);
    v3_param_info none{};
    EXPECT_NE(v3_cpp_obj(controller)->get_parameter_info(controller, kelvorn::kNumParams + 2, &none), V3_OK);
}

// The texts are the VST 2.4 module's, at the same rate.
TEST_F(Vst3ParameterTest, ValueTextsAreTheVst2ModulesTexts) {
    // The VST 2.4 build is loaded alongside and set to the same 48 kHz rate, so texts that depend
    // on the rate are compared under equal conditions.
    PluginModule vst2(kelvornModulePath());
    PluginInstance effect(vst2);
    effect.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    for (std::int32_t i = 0; i < kelvorn::kNumParams; ++i) {
        for (float v : {0.0f, 0.1f, 0.25f, kelvorn::kUnityPitchValue, 0.5f, 0.62f, 0.9f, 1.0f}) {
            effect.setParameter(i, v);
            EXPECT_EQ(instance.text(static_cast<v3_param_id>(i), v), effect.text(effGetParamDisplay, i))
                << "parameter " << i << " at " << v;
        }
    }
    EXPECT_EQ(instance.text(kBypassId, 1.0), "On");
    EXPECT_EQ(instance.text(kBypassId, 0.0), "Off");
    for (std::int32_t p = 0; p < kelvorn::kNumNamedPrograms; ++p)
        EXPECT_EQ(instance.text(kProgramId, p / 4.0), kelvorn::kNamedPrograms[p].name);
    // An unknown id gives the text "(none)", not an error.
    EXPECT_EQ(instance.text(4711, 0.5), "(none)");
}

// What getParamStringByValue writes reads back as a value with the same text.
TEST_F(Vst3ParameterTest, TextsReadBackToTheSameText) {
    for (std::int32_t i = 0; i < kelvorn::kNumParams; ++i) {
        for (double v : {0.0, 0.2, 0.5, 0.8, 1.0}) {
            // Texts are compared rather than values, because one text may cover a range of values.
            // The value read back only has to display the same text.
            const std::string text = instance.text(static_cast<v3_param_id>(i), v);
            double back = -1.0;
            ASSERT_EQ(read(static_cast<v3_param_id>(i), text, back), V3_OK) << i << " " << text;
            EXPECT_EQ(instance.text(static_cast<v3_param_id>(i), back), text) << "parameter " << i;
        }
    }
    // Switches read words as well as digits ("0" for the bypass). Program names read back as their
    // normalised position: "Default" is program 0 at 0.0.
    const struct {
        v3_param_id id;
        const char* text;
        double expected;
    } words[] = {{kelvorn::kW2Enable, "On", 1.0}, {kelvorn::kW2Enable, "Off", 0.0}, {kBypassId, "On", 1.0},
                 {kBypassId, "0", 0.0},           {kProgramId, "Echo", 0.75},     {kProgramId, "Default", 0.0}};
    for (const auto& w : words) {
        double got = -1.0;
        ASSERT_EQ(read(w.id, w.text, got), V3_OK) << w.text;
        EXPECT_EQ(got, w.expected) << w.text;
    }
    double got = -1.0;
    // An unknown program name, words for a continuous parameter and an unknown id must all fail.
    EXPECT_NE(read(kProgramId, "Nonsense", got), V3_OK);
    EXPECT_NE(read(kelvorn::kW1Gain, "loud", got), V3_OK);
    EXPECT_NE(read(4711, "0.5", got), V3_OK);
}

// A program chosen in the controller shows its values at once, without a
// call back into the host from inside the host's own call (which hangs
// hosts that hold a lock around it); the processor, handed the change, tells
// the host the values it brings as output parameter changes.
TEST_F(Vst3ParameterTest, ProgramChangeShowsTheProgramAndTellsTheHost) {
    // The handler is on the stack. The controller takes a reference when it is set, so references
    // becomes 1, and must drop it when the handler is replaced by null, before handler goes away.
    RecordingHandler handler;
    auto* controller = instance.controller;
    ASSERT_EQ(v3_cpp_obj(controller)->set_component_handler(controller, handler.handler()), V3_OK);
    EXPECT_EQ(handler.references, 1);
    // 0.75 selects program 3. Every table parameter must show that program's values at once, and
    // the handler must receive no restart_component call.
    ASSERT_EQ(setValue(kProgramId, 0.75), V3_OK);
    EXPECT_EQ(value(kProgramId), 0.75);
    for (std::int32_t i = 0; i < kelvorn::kNumParams; ++i)
        EXPECT_EQ(value(static_cast<v3_param_id>(i)), static_cast<double>(kelvorn::kNamedPrograms[3].values[i])) << i;
    EXPECT_TRUE(handler.restarts.empty());
    // other parameters change alone
    ASSERT_EQ(setValue(kelvorn::kAngle, 0.125), V3_OK);
    EXPECT_EQ(value(kelvorn::kAngle), 0.125);
    EXPECT_TRUE(handler.restarts.empty());
    // One block carries the program change and the angle set after it, both at offset 0. sent must
    // hold one queue per table parameter in id order, each with one point: the angle at 0.125, the
    // rest at program 3's values.
    ParameterChanges changes, sent;
    changes.add(kProgramId, 0, 0.75);
    changes.add(kelvorn::kAngle, 0, 0.125);
    std::vector<float> silence(64);
    ASSERT_EQ(instance.process(silence.data(), silence.data(), silence.data(), silence.data(), 64, &changes, &sent), V3_OK);
    ASSERT_EQ(sent.queues.size(), static_cast<std::size_t>(kelvorn::kNumParams));
    for (std::int32_t i = 0; i < kelvorn::kNumParams; ++i) {
        const double want = i == kelvorn::kAngle ? 0.125 : static_cast<double>(kelvorn::kNamedPrograms[3].values[i]);
        EXPECT_EQ(sent.queues[i]->id, static_cast<v3_param_id>(i));
        ASSERT_EQ(sent.queues[i]->points.size(), 1u);
        // The expected value is narrowed to float and widened again, so the reported points are
        // expected at float precision.
        EXPECT_EQ(sent.queues[i]->points[0].second, static_cast<double>(static_cast<float>(want))) << i;
    }
    // a block without a program change reports nothing
    ParameterChanges none, quiet;
    ASSERT_EQ(instance.process(silence.data(), silence.data(), silence.data(), silence.data(), 64, &none, &quiet), V3_OK);
    EXPECT_TRUE(quiet.queues.empty());
    EXPECT_NE(setValue(4711, 0.5), V3_OK);
    ASSERT_EQ(v3_cpp_obj(controller)->set_component_handler(controller, nullptr), V3_OK);
    EXPECT_EQ(handler.references, 0);
}

TEST_F(Vst3ParameterTest, ASwitchReadsNoTextThatIsNotANumberWithinTheRange) {
    // For both switches, NaN spellings, infinity and numbers outside 0..1 are refused, and out
    // keeps its preset 0.25, so a failed read leaves the output untouched.
    for (const v3_param_id id : {kBypassId, v3_param_id{kelvorn::kW2Enable}})
        for (const char* text : {"nan", "NaN dB", "-nan", "inf", "2", "-0.5"}) {
            double out = 0.25;
            EXPECT_NE(read(id, text, out), V3_OK) << id << " " << text;
            EXPECT_EQ(out, 0.25) << id << " " << text;
        }
}

// Values outside 0..1 are accepted and clamped, even infinities and huge magnitudes. Only NaN is
// refused with V3_INVALID_ARG. Each case first resets to 0.5, which is why NaN is expected to
// leave 0.5 showing.
TEST_F(Vst3ParameterTest, AValueSetOutsideTheRangeShowsWithinIt) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        double set;
        v3_result result;
        double shown;
    } cases[] = {
        {1.5, V3_OK, 1.0},           {-0.25, V3_OK, 0.0},  {inf, V3_OK, 1.0}, {-inf, V3_OK, 0.0},
        {1e300, V3_OK, 1.0},         {-3e38, V3_OK, 0.0},  {0.25, V3_OK, 0.25},
        {std::numeric_limits<double>::quiet_NaN(), static_cast<v3_result>(V3_INVALID_ARG), 0.5},
    };
    for (const v3_param_id id : {v3_param_id{0}, v3_param_id{kelvorn::kAngle}, kBypassId, kProgramId}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(id) + " set to " + std::to_string(c.set));
            ASSERT_EQ(setValue(id, 0.5), V3_OK);
            EXPECT_EQ(setValue(id, c.set), c.result);
            EXPECT_EQ(value(id), c.shown);
        }
    }
}

TEST_F(Vst3ParameterTest, PlainValuesAreStepsForSteppedParameters) {
    auto* c = instance.controller;
    const struct {
        v3_param_id id;
        double normalized;
        double plain;
    } rows[] = {{kProgramId, 0.0, 0.0},  {kProgramId, 0.25, 1.0}, {kProgramId, 0.5, 2.0}, {kProgramId, 1.0, 4.0},
                {kBypassId, 0.49, 0.0},  {kBypassId, 0.5, 1.0},   {kelvorn::kW2Enable, 0.5, 1.0},
                {kelvorn::kAngle, 0.3, 0.3}};
    for (const auto& r : rows) {
        EXPECT_EQ(v3_cpp_obj(c)->normalised_parameter_to_plain(c, r.id, r.normalized), r.plain) << r.id;
        // Only program rows are checked in reverse: for the bypass, plain 0 would not give back
        // 0.49.
        if (r.id == kProgramId) {
            EXPECT_EQ(v3_cpp_obj(c)->plain_parameter_to_normalised(c, r.id, r.plain), r.normalized);
        }
    }
}

}  // namespace
