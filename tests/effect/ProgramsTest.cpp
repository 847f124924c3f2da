// SPDX-License-Identifier: ISC
// Parameters and programs in the core: defaults, presets, switching,
// renaming, and values a host may send outside 0..1.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "CoreHarness.h"
#include "ProgramTable.h"

using namespace kelvorn;

namespace {

using Programs = CoreHarness;

// The float nearest one third; the tests below set it on both pitch parameters so a reflection
// stays an unshifted copy.
constexpr float kThird = 0.33333334f;

// Reads all nine parameters in index order, so a whole program can be compared with one vector
// equality.
std::vector<float> parameters(const CoreInstance& effect) {
    std::vector<float> values;
    for (std::int32_t i = 0; i < 9; ++i) values.push_back(effect.getParameter(i));
    return values;
}

TEST_F(Programs, PresetsHoldTheirValuesAndNames) {
    struct Preset { const char* name; std::vector<float> values; };
    const Preset presets[] = {
        {"Default", {1.0f, 0.5f, 0.5f, 0.5f, kThird, 0.0f, 0.5f, 0.5f, kThird}},
        {"3D Reverb", {1.0f, 0.022736f, 0.060609f, 0.151524f, kThird, 1.0f, 0.060609f, 0.151524f, kThird}},
        {"Walking Up", {1.0f, 0.151524f, 0.5f, 0.25f, kThird, 1.0f, 0.5f, 0.5f, 0.6f}},
        {"Echo", {1.0f, 0.34849f, 0.560594f, 0.280312f, kThird, 1.0f, 0.560594f, 0.280312f, kThird}},
        {"Talking to Myself", {1.0f, 0.87878f, 0.560594f, 0.280312f, kThird, 1.0f, 0.08f, 0.5f, kThird}},
    };
    EXPECT_EQ(instance.getProgram(), 0);
    EXPECT_EQ(parameters(instance), presets[0].values);
    // Walking down from 4 means each check follows a switch away from a different program, not a
    // switch back to the default.
    for (std::int32_t p = 4; p >= 0; --p) {
        setProgram(p);
        EXPECT_EQ(instance.getProgram(), p);
        EXPECT_EQ(parameters(instance), presets[p].values) << p;
    }
    for (std::int32_t p = 0; p < 16; ++p) {
        // Slots 5 to 15 are unnamed presets: slot 7, for example, is expected to be called "Extra
        // 3".
        const std::string expected = p < 5 ? presets[p].name : "Extra " + std::to_string(p - 4);
        EXPECT_EQ(instance.effect().programName(p), expected) << p;
    }
    // An extra slot starts with the Default program's values.
    setProgram(9);
    EXPECT_EQ(parameters(instance), presets[0].values);
}

// The edit of 0.7 belongs to program 0: program 1 still shows its own 0.151524, and switching back
// brings 0.7 back.
TEST_F(Programs, EditsStayWithTheirProgram) {
    instance.setParameter(kW1Gain, 0.7f);
    setProgram(1);
    EXPECT_EQ(instance.getParameter(kW1Gain), 0.151524f);
    setProgram(0);
    EXPECT_EQ(instance.getParameter(kW1Gain), 0.7f);
}

TEST_F(Programs, InvalidIndicesAndProgramNumbersChangeNothing) {
    const std::vector<float> before = parameters(instance);
    instance.setParameter(9, 0.25f);
    instance.setParameter(-1, 0.25f);
    instance.setParameter(0x7fffffff, 0.25f);
    EXPECT_EQ(parameters(instance), before);
    EXPECT_EQ(instance.getParameter(9), 0.0f);
    EXPECT_EQ(instance.getParameter(-1), 0.0f);

    // The smallest int32 is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // an int32 before it is negated.
    for (std::int32_t program : {-1, 16, -2147483647 - 1}) {
        instance.setProgram(program);
        EXPECT_EQ(instance.getProgram(), 0);
        EXPECT_EQ(instance.effect().programName(program), "") << program;
    }
}

// The rename applies to the current program, 3, and stays with it after switching to program 0.
TEST_F(Programs, RenamingKeeps24Characters) {
    setProgram(3);
    instance.effect().setProgramName("abcdefghijklmnopqrstuvwxyz0123");  // 30 characters
    EXPECT_EQ(instance.effect().programName(3), "abcdefghijklmnopqrstuvwx");
    instance.effect().setProgramName(std::string_view("Ha\0ll", 5));  // a zero character ends a name
    EXPECT_EQ(instance.effect().programName(3), "Ha");
    instance.effect().setProgramName("Hall");
    setProgram(0);
    EXPECT_EQ(instance.effect().programName(3), "Hall");
    EXPECT_EQ(instance.effect().programName(0), "Default");
}

// Values outside 0..1 read back unchanged but never move a delay outside
// its buffer: below 0 (and NaN) acts as 0, above 1 as 1.
TEST_F(Programs, OutOfRangeValuesAreKeptButClampedWhereTheyPlaceSamples) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { float delay; std::size_t offset; };
    // Each case pairs a raw value with the offset it should place the reflection at: below 0,
    // minus infinity and NaN act as 0; above 1 and infinity act as 1, which gives 66150 frames,
    // twice the default 33075.
    for (const Case c : {Case{-1.0f, 0}, Case{-inf, 0}, Case{nan, 0}, Case{2.0f, 66150}, Case{inf, 66150},
                         Case{1e30f, 66150}}) {
        CoreInstance fresh;
        for (std::int32_t index : {kW1Delay, kW2Delay}) fresh.setParameter(index, c.delay);
        for (std::int32_t index : {kW1Pitch, kW2Pitch, kAngle, kInMix}) fresh.setParameter(index, c.delay);
        for (std::int32_t index : {kW1Delay, kW1Pitch, kAngle, kInMix}) {
            const float back = fresh.getParameter(index);
            // NaN never compares equal, so a read-back NaN is checked with isnan instead.
            if (std::isnan(c.delay)) EXPECT_TRUE(std::isnan(back));
            else EXPECT_EQ(back, c.delay);
        }
        // Pitch stays unshifted so the reflection is a plain copy.
        for (std::int32_t index : {kW1Pitch, kW2Pitch, kAngle, kInMix}) fresh.setParameter(index, 0.5f);
        fresh.setParameter(kW1Pitch, kThird);
        fresh.setParameter(kW2Pitch, kThird);
        fresh.setParameter(kInMix, 0.0f);
        fresh.setParameter(kW2Enable, c.delay);  // NaN counts as on; 2.0 and infinity too
        const StereoSignal out = runOn(fresh, impulse(c.offset + 10), {4096});
        // Written as a negated comparison so that NaN, for which every comparison is false, comes
        // out as on, like 2.0 and infinity.
        const bool wall2On = !(c.delay < 0.5f);
        std::vector<std::size_t> expected{c.offset};
        EXPECT_EQ(nonZeroFrames(out), expected) << c.delay;
        // With offset 0 both walls reflect at frame 0 and sum to 2.0; with offset 66150, wall 2's
        // reflection would come at 132300, past the end of the impulse signal, so only wall 1's
        // 1.0 is heard.
        EXPECT_EQ(out.left[c.offset], wall2On && c.offset == 0 ? 2.0f : 1.0f) << c.delay;
    }
}

// Extreme values in every parameter at once: processing and every display
// stay well-defined (the sanitizers would catch any conversion out of range).
TEST_F(Programs, ExtremeValuesEverywhereKeepProcessingFinite) {
    // Negative zero is included alongside NaN, both infinities and the largest finite magnitudes.
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), -3e38f, 3e38f, -0.0f};
    for (float v : values) {
        CoreInstance fresh;
        for (std::int32_t i = 0; i < 9; ++i) fresh.setParameter(i, v);
        for (std::int32_t i = 0; i < 9; ++i) {
            // Sample rates of 0 and -1 check that the text for a time-based value still comes out
            // non-empty when the rate cannot be divided by.
            for (const float rate : {44100.0f, 0.0f, -1.0f})
                EXPECT_FALSE(fresh.effect().valueText(i, rate).view().empty()) << v << " " << i << " at " << rate;
        }
        // The dry path is set to full level, so its output and the walls' output both meet the
        // finiteness check.
        fresh.setParameter(kInMix, 1.0f);
        StereoSignal in(1024);
        for (std::size_t i = 0; i < in.size(); ++i) in.left[i] = std::sin(0.05f * static_cast<float>(i));
        const StereoSignal out = runOn(fresh, in, {256});
        for (std::size_t i = 0; i < out.size(); ++i) {
            ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << v << " at " << i;
        }
    }
}

TEST(KelvornCore, ProgramsComeFromTheProgramTable) {
    const auto core = std::make_unique<KelvornCore>();
    EXPECT_EQ(core->getProgram(), 0);
    for (std::int32_t p = kelvorn::kNumPrograms - 1; p >= 0; --p) {
        core->setProgram(p);
        // Programs beyond the named ones are expected to hold the first named program's values.
        const NamedProgram& want = p < kNumNamedPrograms ? kNamedPrograms[p] : kNamedPrograms[0];
        for (std::int32_t i = 0; i < kNumParams; ++i) EXPECT_EQ(core->getParameter(i), want.values[i]) << p << " " << i;
        EXPECT_EQ(core->programName(p), p < kNumNamedPrograms ? want.name : "Extra " + std::to_string(p - 4));
    }
    // Ties the Default program to each parameter's declared default, so the two tables cannot
    // disagree unnoticed.
    for (std::int32_t i = 0; i < kNumParams; ++i)
        EXPECT_EQ(kNamedPrograms[0].values[i], kParameters[i].defaultValue) << kParameters[i].name;
}

}  // namespace
