// SPDX-License-Identifier: ISC
// --set in the units Kelvorn's display shows (dB, ms, degrees, pitch
// factors), converted to the normalized value whose mapped quantity is
// nearest; only for Kelvorn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "KelvornRun.h"

namespace {

// NaN and -1 mark a value that info did not report. A NaN value fails every EXPECT_EQ on it when
// the name is not found.
struct Parameter {
    float value = NAN;
    std::string display;
    long delaySamples = -1;
};

// One parameter as `kelvorn info --json` reports it after the settings.
Parameter parameter(const std::string& name, std::vector<std::string> options) {
    // Asks info for JSON after applying the given options, such as --set or --rate.
    std::vector<std::string> args{"info", "--json"};
    args.insert(args.end(), options.begin(), options.end());
    const auto run = runKelvorn(args);
    EXPECT_EQ(run.status, 0) << run.err;
    Parameter p;
    Json info = parseJson(run.out);
    EXPECT_TRUE(info.is_object()) << run.out;
    // Returns the unset defaults when the output is not a JSON object, after the expectation above
    // has already failed.
    if (!info.is_object()) return p;
    // Scans every entry. If a name appeared twice, the last entry would win.
    for (auto& entry : info["parameters"]) {
        if (entry["name"] != name) continue;
        p.value = entry["value"].get<float>();
        p.display = entry["display"].get<std::string>();
        // Only some parameters report delay_samples; the others keep -1.
        if (entry.contains("delay_samples")) p.delaySamples = entry["delay_samples"].get<long>();
    }
    return p;
}

long offset(float v) { return static_cast<long>(66150.0 * static_cast<double>(v)); }

}  // namespace

// Each unit is converted back through the display's mapping, and the result is checked against it.
TEST(Units, ValuesInTheDisplaysUnitsGiveTheNearestNormalizedValue) {
    auto p = parameter("W1Gain", {"--set", "W1Gain=-6dB"});
    // W1Gain maps 0..1 to 0x..2x. So -6 dB, about 0.5012x, must give a value near 0.2506.
    EXPECT_NEAR(2.0 * p.value, std::pow(10.0, -6.0 / 20.0), 1e-7);
    EXPECT_EQ(parameter("W1Gain", {"--set", "W1Gain=0dB"}).value, 0.5f);
    EXPECT_EQ(parameter("W2Gain", {"--set", "W2Gain=2x"}).value, 1.0f);
    EXPECT_EQ(parameter("W2Gain", {"--set", "W2Gain=-infdB"}).value, 0.0f);
    // InMix maps 0..1 straight to 0x..1x, so no doubling applies.
    EXPECT_NEAR(parameter("InMix", {"--set", "InMix=-6dB"}).value, std::pow(10.0, -6.0 / 20.0), 1e-7);
    p = parameter("Angle", {"--set", "Angle=-30deg"});
    // Angle maps v to (2v-1)×90 degrees. So -30deg must give v near 1/3.
    EXPECT_NEAR((2.0 * p.value - 1.0) * 90.0, -30.0, 1e-5);
    EXPECT_EQ(parameter("Angle", {"--set", "Angle=0deg"}).value, 0.5f);
    p = parameter("W1Pitch", {"--set", "W1Pitch=1.4x"});
    // Within a float step of 1.4, on the side the display reads back as 1.4.
    EXPECT_NEAR(static_cast<float>(1.5 * p.value + 0.5), 1.4f, 2e-7f);
    EXPECT_EQ(p.display, "1.400000");
    for (const char* pitch : {"0.6", "0.7", "1.2", "1.4", "1.9"})
        EXPECT_EQ(parameter("W1Pitch", {"--set", std::string("W1Pitch=") + pitch + "x"}).display, pitch + std::string("00000"));
    // The value for 1x is (1-0.5)/1.5 = 1/3, rounded to float.
    EXPECT_EQ(parameter("W1Pitch", {"--set", "W1Pitch=1x"}).value, 0.33333334f);
    // Semitones and cents, as sox's pitch takes them.
    for (const auto& [given, factor] : {std::pair<std::string, std::string>{"+7st", "1.4983"}, {"-1200c", "0.5000"},
                                        {"12st", "2.0000"}, {"-5semitones", "0.7491"}, {"0c", "1.0000"}}) {
        const auto pitch = parameter("W2Pitch", {"--set", "W2Pitch=" + given});
        EXPECT_EQ(pitch.display.substr(0, 6), factor) << given;
    }
    EXPECT_EQ(parameter("W2Enable", {"--set", "W2Enable=on"}).display, "On");
    // Delays: the smallest value that gives round(ms x rate / 1000) samples.
    p = parameter("W1Delay", {"--set", "W1Delay=500ms"});
    EXPECT_EQ(p.delaySamples, 22050);
    EXPECT_EQ(p.display, "500.0000");
    EXPECT_EQ(offset(p.value), 22050);
    // The next float below the chosen value truncates to 22049, which proves the chosen value is
    // the smallest that reaches 22050.
    EXPECT_EQ(offset(std::nextafter(p.value, 0.0f)), 22049);
    // At --rate 48000, 0.5 s becomes 24000 samples instead of 22050.
    p = parameter("W2Delay", {"--rate", "48000", "--set", "W2Delay=0.5s"});
    EXPECT_EQ(p.delaySamples, 24000);
    EXPECT_EQ(offset(std::nextafter(p.value, 0.0f)), 23999);
    // 1.5 s is exactly the top of the range, 66150 samples.
    EXPECT_EQ(parameter("W1Delay", {"--set", "W1Delay=1.5s"}).delaySamples, 66150);
    EXPECT_EQ(parameter("W1Delay", {"--set", "W1Delay=5291samples"}).delaySamples, 5291);
}

// The file's own 48000 Hz, not the default 44100, sets the delay length: 500 ms is 24000 samples.
TEST(Units, DelaysCountAtTheFilesRate) {
    ScratchDir dir;
    std::vector<float> impulse(2 * 1000, 0.0f);
    // A single impulse in channel 0 of frame 100 (interleaved stereo, so index 200).
    impulse[2 * 100] = 0.5f;
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, impulse);
    const auto run = runKelvorn({"render", dir / "in.wav", dir / "out.wav", "--set", "W1Delay=500ms"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto out = readAudio(dir / "out.wav");
    // 100 + 24000 + 1 = 24101 frames: the output ends just after the delayed impulse, far past the
    // input's 1000 frames.
    ASSERT_EQ(out.frames(), 100 + 24000 + 1);  // the reflection ends the output
    EXPECT_GT(out.at(100 + 24000, 0), 0.1f);
}

// Out-of-range values, values strictly inside a dead zone, wrong units and non-numbers must each
// exit 2 with a single message.
TEST(Units, OutsideTheRangeOrStrictlyInsideADeadZoneIsAUsageError) {
    const std::pair<std::string, std::string> cases[] = {
        {"W1Gain=7dB", "--set W1Gain=7dB: W1Gain reaches -inf to +6.02 dB (0x to 2x)"},
        {"W1Gain=-0.5dB", "--set W1Gain=-0.5dB: W1Gain has a dead zone: between 0.9x (-0.92 dB) and 1.1x (+0.83 dB) it "
                          "gives only 1x (0 dB)"},
        {"W2Gain=1.05x", "--set W2Gain=1.05x: W2Gain has a dead zone"},
        {"InMix=1dB", "--set InMix=1dB: InMix reaches -inf to 0 dB (0x to 1x)"},
        {"Angle=5deg", "--set Angle=5deg: Angle has a dead zone: between -9 and +9 degrees it gives only 0"},
        {"Angle=91deg", "--set Angle=91deg: Angle reaches -90 to +90 degrees"},
        {"W1Pitch=1.05x", "--set W1Pitch=1.05x: W1Pitch has a dead zone: between 0.925x and 1.075x it gives only 1x"},
        {"W1Pitch=0.4x", "--set W1Pitch=0.4x: W1Pitch reaches 0.5x to 2x"},
        {"W1Pitch=13st", "--set W1Pitch=13st: W1Pitch reaches 0.5x to 2x (-12 to +12 st)"},
        {"W1Pitch=50c", "--set W1Pitch=50c: W1Pitch has a dead zone: between 0.925x and 1.075x it gives only 1x (-1.35 to +1.25 st)"},
        {"W1Delay=2s", "--set W1Delay=2s: W1Delay reaches 0 to 66150 samples (1500.0 ms at 44100 Hz)"},
        {"W1Gain=500ms", "--set W1Gain=500ms: 'ms' is not a unit of W1Gain (it takes dB or x, or a normalized value 0..1)"},
        {"W2Enable=maybe", "value 'maybe' for W2Enable is not a number (values are 0 to 1, or with a unit: on or off)"},
    };
    // Every message must be prefixed by "kelvorn: error: ".
    for (const auto& [setting, message] : cases) {
        const auto run = runKelvorn({"info", "--set", setting});
        EXPECT_EQ(run.status, 2) << setting << ": " << run.err;
        EXPECT_EQ(run.errLines(), 1) << run.err;
        EXPECT_NE(run.err.find("kelvorn: error: " + message), std::string::npos) << run.err;
    }
    // The edges of the dead zones can be reached: the nearest value is chosen.
    for (std::string ok : {"W1Gain=0.9x", "W1Gain=1.1x", "Angle=-9deg", "W1Pitch=0.925x", "W1Pitch=1.075x"})
        EXPECT_EQ(runKelvorn({"info", "--set", ok}).status, 0) << ok;
}

// A plug-in other than Kelvorn rejects units even when it has a parameter of the same kind.
TEST(Units, OtherPluginsTakeNormalizedValuesOnly) {
    const auto run = runKelvorn({"info", "--plugin", fakeModule("Gain"), "--set", "Gain=-6dB"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errLines(), 1) << run.err;
    EXPECT_NE(run.err.find("kelvorn: error: --set Gain=-6dB: units are known only for Kelvorn's parameters; this plug-in "
                           "takes normalized values 0..1"),
              std::string::npos)
        << run.err;
}

// A module with Kelvorn's unique ID whose parameters are not this build's:
// its first parameter would be read as the dry level in dB.
TEST(Units, AModuleThatOnlyBorrowsKelvornsIdTakesNormalizedValuesOnly) {
    // The module carries Kelvorn's ID, but it is still refused unit conversion.
    const auto run = runKelvorn({"info", "--plugin", fakeModule("Impostor"), "--set", "Gain=-6dB"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errLines(), 1) << run.err;
    EXPECT_NE(run.err.find("kelvorn: error: --set Gain=-6dB: this module has Kelvorn's unique ID, but its parameters"),
              std::string::npos)
        << run.err;
    // A plain normalized value is accepted.
    const auto plain = runKelvorn({"info", "--plugin", fakeModule("Impostor"), "--set", "Gain=0.25"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    // No text ending in "samples)" appears, so no Kelvorn delay readout is shown for this module.
    EXPECT_EQ(plain.out.find("samples)"), std::string::npos) << "no Kelvorn delays shown for it";
}
