// SPDX-License-Identifier: ISC
// The component's state is the core's saved settings, byte for byte; the
// controller follows it; malformed state is refused and changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "FloatBits.h"
#include "ProgramTable.h"
#include "SavedState.h"
#include "Vst3Host.h"
#include "Vst3Identity.h"

namespace {

using kelvorn::vst3::kBypassId;
using kelvorn::vst3::kProgramId;

// module is declared before instance, so it is built first and destroyed last. Every test gets an
// instance started at 44100 Hz with blocks of 256.
class Vst3StateTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(instance.start(44100.0, 256)); }
    void TearDown() override { instance.stop(); }

    // Applies changes through one block of processing, as a host does.
    void change(std::initializer_list<std::pair<v3_param_id, double>> values) {
        // Sixteen frames of silence processed in place, each change a single point at offset 0.
        ParameterChanges changes;
        for (const auto& [id, v] : values) changes.add(id, 0, v);
        std::vector<float> l(16), r(16);
        ASSERT_EQ(instance.process(l.data(), r.data(), l.data(), r.data(), 16, &changes), V3_OK);
    }
    // The controller's normalized value for id.
    double shown(v3_param_id id) {
        return v3_cpp_obj(instance.controller)->get_parameter_normalised(instance.controller, id);
    }

    Vst3Module module{vst3ModulePath()};
    Vst3Instance instance{module.factory()};
};

kelvorn::SavedSettings someSettings() {
    kelvorn::SavedSettings s;
    // Program 2 is expected to show as 0.5, and the cleared switch as bypass 1.0, in the
    // controller test.
    s.program = 2;
    for (std::int32_t i = 0; i < kelvorn::kNumParams; ++i) s.values[i] = 0.0371f * static_cast<float>(i + 1);
    s.values[kelvorn::kW1Delay] = 0.123456789f;  // bits that no decimal text would keep
    s.enabled = false;
    return s;
}

std::vector<unsigned char> bytesOf(const kelvorn::SavedSettings& s) {
    const auto saved = kelvorn::saveSettings(s);
    return {saved.begin(), saved.end()};
}

TEST_F(Vst3StateTest, StateIsTheSavedSettingsBytes) {
    // 0.75 selects program 3, whose values the angle and pitch then override; bypass 1.0 saves as
    // enabled false.
    change({{kProgramId, 0.75}, {kelvorn::kAngle, 0.3}, {kelvorn::kW2Pitch, 0.61803398}, {kBypassId, 1.0}});
    kelvorn::SavedSettings expected;
    expected.program = 3;
    for (std::int32_t i = 0; i < kelvorn::kNumParams; ++i) expected.values[i] = kelvorn::kNamedPrograms[3].values[i];
    expected.values[kelvorn::kAngle] = 0.3f;
    // The double that was sent is narrowed to the float that the state keeps.
    expected.values[kelvorn::kW2Pitch] = static_cast<float>(0.61803398);
    expected.enabled = false;
    EXPECT_EQ(instance.state(), bytesOf(expected));
}

TEST_F(Vst3StateTest, RoundTripKeepsEveryBitInAnotherInstance) {
    const auto bytes = bytesOf(someSettings());
    ASSERT_EQ(instance.setState(bytes), V3_OK);
    EXPECT_EQ(instance.state(), bytes);
    // Another instance, at another rate and block size, gives back the same bytes.
    Vst3Instance other(module.factory());
    ASSERT_TRUE(other.start(48000.0, 64));
    ASSERT_EQ(other.setState(instance.state()), V3_OK);
    EXPECT_EQ(other.state(), bytes);
    other.stop();
}

// A stream may hand over a few bytes per read.
TEST_F(Vst3StateTest, ReadsStateInPieces) {
    MemoryStream stream(bytesOf(someSettings()));
    // Five bytes per read, so set_state has to gather the state over several reads.
    stream.chunk = 5;
    ASSERT_EQ(v3_cpp_obj(instance.component)->set_state(instance.component, stream.stream()), V3_OK);
    EXPECT_EQ(instance.state(), bytesOf(someSettings()));
}

TEST_F(Vst3StateTest, ControllerFollowsTheComponentState) {
    const auto settings = someSettings();
    MemoryStream stream(bytesOf(settings));
    ASSERT_EQ(v3_cpp_obj(instance.controller)->set_component_state(instance.controller, stream.stream()), V3_OK);
    for (std::int32_t i = 0; i < kelvorn::kNumParams; ++i)
        EXPECT_EQ(shown(static_cast<v3_param_id>(i)), static_cast<double>(settings.values[i])) << i;
    EXPECT_EQ(shown(kBypassId), 1.0);
    // Program 2 shows as 2 / 4.
    EXPECT_EQ(shown(kProgramId), 0.5);
    // the controller alone: the processor's state is untouched
    Vst3Instance fresh(module.factory());
    // fresh is never started; equal state means set_component_state left the processor's settings
    // as a new instance has them.
    EXPECT_EQ(instance.state(), fresh.state());
}

// What the processor keeps of a change beyond 0..1 is the nearer end, of
// one that is not a number nothing: its state always sets back.
TEST_F(Vst3StateTest, ChangesBeyondTheRangeSaveWithinIt) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        double sent;
        float kept;
    } cases[] = {{1.5, 1.0f}, {-0.25, 0.0f}, {inf, 1.0f}, {-inf, 0.0f}, {1e300, 1.0f},
                 {std::numeric_limits<double>::quiet_NaN(), 0.375f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        // Each case starts from angle 0.375 with bypass off.
        change({{kelvorn::kAngle, 0.375}, {kBypassId, 0.0}});
        // Bypass and program get odd values too, and the saved state must still read back and set.
        change({{kelvorn::kAngle, c.sent}, {kBypassId, c.sent}, {kProgramId, std::nan("")}});
        const auto saved = instance.state();
        const auto settings = kelvorn::readSettings(saved.data(), saved.size());
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->values[kelvorn::kAngle], c.kept);
        EXPECT_EQ(instance.setState(saved), V3_OK);
    }
}

TEST_F(Vst3StateTest, MalformedStateIsRefusedAndChangesNothing) {
    ASSERT_EQ(instance.setState(bytesOf(someSettings())), V3_OK);
    const auto before = instance.state();
    const double angleShown = shown(kelvorn::kAngle);
    auto withByte = [&](std::size_t at, unsigned char b) {
        auto bytes = before;
        bytes[at] = b;
        return bytes;
    };
    auto withValue = [&](std::int32_t index, float v) {
        auto bytes = before;
        const std::uint32_t bits = kelvorn::bitsOf(v);
        // Values start at byte 12, four bytes each, lowest byte first: index 3 occupies bytes 24
        // to 27.
        for (std::size_t b = 0; b < 4; ++b) bytes[12 + 4 * index + b] = static_cast<unsigned char>(bits >> (8 * b));
        return bytes;
    };
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Bytes 0, 4 and 8 are changed for the magic, version and program, and the last four-byte
    // field for the switch. Apart from the empty and short inputs, each entry differs from before
    // in one place only.
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
    } bad[] = {
        {"empty", {}},
        {"one byte short", std::vector<unsigned char>(before.begin(), before.end() - 1)},
        {"another magic", withByte(0, 'X')},
        {"another version", withByte(4, 2)},
        {"a program out of range", withByte(8, 16)},
        {"a switch other than 0 or 1", withByte(kelvorn::kSavedStateSize - 4, 2)},
        {"a value that is not a number", withValue(0, std::numeric_limits<float>::quiet_NaN())},
        {"an infinite value", withValue(3, inf)},
        {"a value below 0", withValue(kelvorn::kNumParams - 1, -inf)},
        {"a value above 1", withValue(kelvorn::kAngle, 1.0001f)},
    };
    // Each bad state goes to both the component and the controller; neither may change what is
    // saved or what is shown.
    for (const auto& b : bad) {
        EXPECT_NE(instance.setState(b.bytes), V3_OK) << b.what;
        MemoryStream stream(b.bytes);
        EXPECT_NE(v3_cpp_obj(instance.controller)->set_component_state(instance.controller, stream.stream()), V3_OK)
            << b.what;
        EXPECT_EQ(instance.state(), before) << b.what;
        EXPECT_EQ(shown(kelvorn::kAngle), angleShown) << b.what;
    }
    // A null stream is refused as well.
    EXPECT_NE(v3_cpp_obj(instance.component)->set_state(instance.component, nullptr), V3_OK);
}

}  // namespace
