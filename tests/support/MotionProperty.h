// SPDX-License-Identifier: ISC
// Smooth and safe in motion: a host ramps one control once per block while a
// steady sine plays, and the output is measured as a listener would hear it:
// holes (runs of exact zeros), energy above 2 kHz against the same sine at a
// steady setting, the largest step from one sample to the next, gaps of
// silence, and the peak (finite, under the ceiling). The same table drives
// every path the effect ships on (the core, the VST module, the LV2 plug-in)
// through silence::Driver.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "OutputCeiling.h"
#include "ParameterTable.h"
#include "SilenceProperty.h"

namespace motion {

using namespace kelvorn;
using silence::Driver;

inline constexpr double kRate = 44100.0;
inline constexpr std::int32_t kLeadIn = 22050;  // half a second before the ramp
inline constexpr std::int32_t kRampFrames = 88200;  // two seconds

// Normalized values of the units the musician turned.
inline float delayFrames(double frames) { return static_cast<float>(frames / 66150.0); }
inline float pitchOf(double factor) { return static_cast<float>((factor - 0.5) / 1.5); }

// An eighth-order Butterworth high-pass at 2 kHz, four biquads in series.
class HighPass {
public:
    HighPass() {
        const double w0 = 2.0 * std::numbers::pi * 2000.0 / kRate;
        for (int k = 0; k < 4; ++k) {
            const double q = 1.0 / (2.0 * std::cos(std::numbers::pi * (2 * k + 1) / 16.0));
            const double alpha = std::sin(w0) / (2.0 * q), c = std::cos(w0), a0 = 1.0 + alpha;
            stages[k] = {(1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0,
                         (1.0 - alpha) / a0};
        }
    }
    double operator()(double x) {
        for (Stage& s : stages) {
            const double y = s.b0 * x + s.z1;
            s.z1 = s.b1 * x - s.a1 * y + s.z2;
            s.z2 = s.b2 * x - s.a2 * y;
            x = y;
        }
        return x;
    }

private:
    struct Stage {
        double b0, b1, b2, a1, a2, z1 = 0.0, z2 = 0.0;
    };
    Stage stages[4];
};

struct Measures {
    bool finite = true;
    float peak = 0.0f;
    std::int32_t longestZeroRun = 0;  // exact zeros on the left, after the first sound
    std::int32_t longestGap = 0;      // samples below -60 dBFS on the left, after the first sound
    double highBandDb = -400.0;       // energy above 2 kHz against the whole, left channel
    float largestJump = 0.0f;         // largest step between neighbouring samples, left
};

// What the measured stretch of one channel shows.
inline Measures measure(const std::vector<float>& left, const std::vector<float>& right, std::size_t from) {
    Measures m;
    HighPass filter;
    double high = 0.0, whole = 0.0;
    std::int32_t zeros = 0, quiet = 0;
    bool sounded = false;
    for (std::size_t i = 0; i < left.size(); ++i) {
        const double hp = filter(left[i]);
        m.finite = m.finite && std::isfinite(left[i]) && std::isfinite(right[i]);
        m.peak = std::max({m.peak, std::fabs(left[i]), std::fabs(right[i])});
        if (i < from) continue;
        high += hp * hp;
        whole += static_cast<double>(left[i]) * left[i];
        if (i > from) m.largestJump = std::max(m.largestJump, std::fabs(left[i] - left[i - 1]));
        sounded = sounded || left[i] != 0.0f;
        zeros = sounded && left[i] == 0.0f ? zeros + 1 : 0;
        quiet = sounded && std::fabs(left[i]) < 1e-3f ? quiet + 1 : 0;
        m.longestZeroRun = std::max(m.longestZeroRun, zeros);
        m.longestGap = std::max(m.longestGap, quiet);
    }
    m.highBandDb = whole > 0.0 ? 10.0 * std::log10(std::max(high, 1e-300) / whole) : -400.0;
    return m;
}

inline std::string describe(const Measures& m) {
    return "high band " + std::to_string(m.highBandDb) + " dB, largest jump " + std::to_string(m.largestJump) +
           ", zero run " + std::to_string(m.longestZeroRun) + ", gap " + std::to_string(m.longestGap) + ", peak " +
           std::to_string(m.peak);
}

// One control ramped by the host once per block from `from` to `to` (from
// the lead-in's end, over kRampFrames), a 440 Hz sine at 0.5 on both inputs.
struct Ramp {
    std::string label;
    std::vector<std::pair<std::int32_t, float>> settings;  // after program 0
    std::int32_t parameter;
    float from, to;
};

inline Measures playRamp(Driver& effect, const Ramp& r, std::int32_t block, bool ramping, float steadyAt) {
    effect.setProgram(0);
    for (const auto& [index, value] : r.settings) effect.setParameter(index, value);
    effect.setParameter(r.parameter, ramping ? r.from : steadyAt);
    const std::int32_t total = kLeadIn + kRampFrames + kLeadIn;
    std::vector<float> inL(static_cast<std::size_t>(total)), inR, outL(inL.size()), outR(inL.size());
    for (std::size_t i = 0; i < inL.size(); ++i)
        inL[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / kRate));
    inR = inL;
    for (std::int32_t at = 0; at < total; at += block) {
        const std::int32_t n = std::min(block, total - at);
        if (ramping && at >= kLeadIn) {
            const double t = std::min(1.0, static_cast<double>(at - kLeadIn) / kRampFrames);
            effect.setParameter(r.parameter, static_cast<float>(r.from + (r.to - r.from) * t));
        }
        effect.process(inL.data() + at, inR.data() + at, outL.data() + at, outR.data() + at, n);
    }
    return measure(outL, outR, kLeadIn);
}

// A ramp against the steady sine at both of its ends.
struct RampResult {
    Measures ramp, steady;
};

// KELVORN_MOTION_REPORT=1 prints every ramp's measures.
inline void report(const Ramp& r, std::int32_t block, const RampResult& got);

inline RampResult rampAgainstSteady(const std::function<std::unique_ptr<Driver>()>& make, const Ramp& r,
                                    std::int32_t block) {
    RampResult result;
    result.ramp = playRamp(*make(), r, block, true, r.from);
    const Measures atFrom = playRamp(*make(), r, block, false, r.from);
    const Measures atTo = playRamp(*make(), r, block, false, r.to);
    result.steady = atFrom;
    result.steady.highBandDb = std::max(atFrom.highBandDb, atTo.highBandDb);
    result.steady.largestJump = std::max(atFrom.largestJump, atTo.largestJump);
    report(r, block, result);
    return result;
}

inline void report(const Ramp& r, std::int32_t block, const RampResult& got) {
    if (std::getenv("KELVORN_MOTION_REPORT") == nullptr) return;
    std::printf("%-40s %5d | ramp: %s | steady: high band %.1f dB, largest jump %.4f\n", r.label.c_str(), block,
                describe(got.ramp).c_str(), got.steady.highBandDb, got.steady.largestJump);
}

inline constexpr std::int32_t kHostBlocks[] = {64, 1024};

// The filter sees a steady sine 105 dB down above 2 kHz, far below anything
// audible or any spectrum analyser's window: a ramp is compared with the
// steady sine or with this floor, whichever is higher.
inline constexpr double kHighBandFloorDb = -90.0;

// Gains, the dry level and the angle ramp per sample: a host's steps add no
// more than 6 dB above 2 kHz to the steady sine, and a dead zone's edge is
// no step.
inline void expectSmoothLevelRamps(const std::function<std::unique_ptr<Driver>()>& make) {
    // a short echo: the sine's onset and its reflection's are over before
    // the ramp begins
    const std::pair<std::int32_t, float> echo{kW1Delay, delayFrames(441)};
    const std::vector<Ramp> ramps = {
        {"wall 1's gain 0 to 2", {echo}, kW1Gain, 0.0f, 1.0f},
        {"wall 1's gain across the unity band", {echo}, kW1Gain, 0.4f, 0.6f},
        {"the angle left to right", {echo}, kAngle, 0.0f, 1.0f},
        {"the dry level 0 to 1", {echo}, kInMix, 0.0f, 1.0f},
        {"wall 2's gain 0 to 2", {echo, {kW1Gain, 0.1f}, {kW2Enable, 1.0f}, {kW2Delay, delayFrames(441)}}, kW2Gain,
         0.0f, 1.0f},
    };
    for (const Ramp& r : ramps)
        for (const std::int32_t block : kHostBlocks) {
            const RampResult got = rampAgainstSteady(make, r, block);
            const std::string label = r.label + ", blocks of " + std::to_string(block) + ": " +
                                      describe(got.ramp) + " (steady: " + describe(got.steady) + ")";
            EXPECT_LE(got.ramp.highBandDb, std::max(got.steady.highBandDb, kHighBandFloorDb) + 6.0) << label;
            EXPECT_LE(got.ramp.largestJump, 1.05f * got.steady.largestJump) << label;
            EXPECT_TRUE(got.ramp.finite) << label;
        }
}

// A host's ramp of a delay glides: no hole in the reflection, and nothing
// above 2 kHz but what the sine makes within 60 dB.
inline void expectGlidingDelayRamps(const std::function<std::unique_ptr<Driver>()>& make) {
    const std::vector<Ramp> ramps = {
        {"wall 1's delay 480 to 4800 frames", {{kInMix, 0.0f}}, kW1Delay, delayFrames(480), delayFrames(4800)},
        {"wall 1's delay 4800 to 480 frames", {{kInMix, 0.0f}}, kW1Delay, delayFrames(4800), delayFrames(480)},
        {"wall 2's delay 480 to 4800 frames", {{kInMix, 0.0f}, {kW2Enable, 1.0f}, {kW1Gain, 0.25f}},
         kW2Delay, delayFrames(480), delayFrames(4800)},
    };
    for (const Ramp& r : ramps)
        for (const std::int32_t block : kHostBlocks) {
            const RampResult got = rampAgainstSteady(make, r, block);
            const std::string label = r.label + ", blocks of " + std::to_string(block) + ": " + describe(got.ramp);
            EXPECT_LE(got.ramp.longestZeroRun, 1) << label;
            EXPECT_LE(got.ramp.longestGap, static_cast<std::int32_t>(0.0005 * kRate)) << label;
            EXPECT_LE(got.ramp.highBandDb, -60.0) << label;
        }
}

// A pitch ramped through the unity band: no gap of silence over 5 ms, no step
// larger than twice the steady shifted sine's.
inline void expectPitchCrossesTheUnityBand(const std::function<std::unique_ptr<Driver>()>& make) {
    const Ramp up{"wall 1's pitch 0.9 to 1.1", {{kInMix, 0.0f}, {kW1Delay, delayFrames(441)}}, kW1Pitch, pitchOf(0.9),
                  pitchOf(1.1)};
    const Ramp down{"wall 1's pitch 1.1 to 0.9", up.settings, kW1Pitch, pitchOf(1.1), pitchOf(0.9)};
    for (const Ramp& r : {up, down})
        for (const std::int32_t block : kHostBlocks) {
            const RampResult got = rampAgainstSteady(make, r, block);
            const std::string label = r.label + ", blocks of " + std::to_string(block) + ": " + describe(got.ramp);
            EXPECT_LE(got.ramp.longestGap, static_cast<std::int32_t>(0.005 * kRate)) << label;
            EXPECT_LE(got.ramp.largestJump, 2.0f * got.steady.largestJump) << label;
        }
}

// Two walls at twice the level feeding each other, after a burst of noise:
// the loop settles under the ceiling, and the output stays finite.
inline void expectTheLoopCannotRunAway(const std::function<std::unique_ptr<Driver>()>& make, double seconds) {
    const auto effect = make();
    effect->setProgram(0);
    for (const auto& [index, value] : std::vector<std::pair<std::int32_t, float>>{
             {kW1Gain, 1.0f}, {kW2Gain, 1.0f}, {kW2Enable, 1.0f}, {kW1Delay, delayFrames(4410)}, {kW2Delay, delayFrames(4410)}})
        effect->setParameter(index, value);
    std::mt19937 rng(3);
    const auto burst = silence::seconds(0.5);
    silence::play(*effect, burst, 512, &rng, 1.0f);
    std::vector<float> inL(4096, 0.0f), inR(4096, 0.0f), outL(4096), outR(4096);
    float peak = 0.0f;
    bool finite = true;
    for (std::int32_t done = 0; done < silence::seconds(seconds); done += 4096) {
        effect->process(inL.data(), inR.data(), outL.data(), outR.data(), 4096);
        for (std::size_t i = 0; i < outL.size(); ++i) {
            finite = finite && std::isfinite(outL[i]) && std::isfinite(outR[i]);
            peak = std::max({peak, std::fabs(outL[i]), std::fabs(outR[i])});
        }
    }
    EXPECT_TRUE(finite);
    EXPECT_LE(peak, static_cast<float>(kCeiling));
    EXPECT_GT(peak, static_cast<float>(kCeilingKnee));  // it does ring on, loud
}

// The bypass fades: switched off and on during a steady sine, no step larger
// than the sine's own; fully off, the output is the input.
inline void expectTheBypassFades(const std::function<std::unique_ptr<Driver>()>& make) {
    const auto effect = make();
    if (!effect->setEnabled(true)) GTEST_SKIP() << "this format has no bypass of its own";
    effect->setProgram(3);
    const std::int32_t total = 4 * kLeadIn;
    std::vector<float> inL(static_cast<std::size_t>(total)), outL(inL.size()), outR(inL.size());
    for (std::size_t i = 0; i < inL.size(); ++i)
        inL[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / kRate));
    const std::vector<float> inR = inL;
    float steadyJump = 0.0f;
    for (std::size_t i = 1; i < inL.size(); ++i) steadyJump = std::max(steadyJump, std::fabs(inL[i] - inL[i - 1]));
    for (std::int32_t at = 0; at < total; at += 256) {
        effect->setEnabled(at < kLeadIn || at >= 3 * kLeadIn);
        const std::int32_t n = std::min(256, total - at);
        effect->process(inL.data() + at, inR.data() + at, outL.data() + at, outR.data() + at, n);
    }
    const Measures m = measure(outL, outR, static_cast<std::size_t>(kLeadIn / 2));
    EXPECT_LE(m.largestJump, 2.0f * steadyJump) << describe(m);
    for (std::int32_t i = 2 * kLeadIn; i < 3 * kLeadIn; ++i) {
        ASSERT_EQ(outL[i], inL[i]) << "frame " << i;
        ASSERT_EQ(outR[i], inR[i]) << "frame " << i;
    }
}

}  // namespace motion
