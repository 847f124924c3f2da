// SPDX-License-Identifier: ISC
// Sound that has died away never comes back: once the effect's output has
// gone silent on silent input, no parameter change, program change, restart
// or block size brings any of it back. The same scenarios drive every path
// the effect ships on (the core, the VST module, the LV2 plug-in) through
// one small interface.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "KelvornConstants.h"
#include "ParameterMapping.h"
#include "ParameterTable.h"
#include "ProgramTable.h"

namespace silence {

using namespace kelvorn;

inline constexpr std::int32_t kRate = 44100;

// One instance of the effect, driven the way one of its hosts drives it.
class Driver {
public:
    virtual ~Driver() = default;
    virtual void setParameter(std::int32_t index, float value) = 0;
    virtual float getParameter(std::int32_t index) = 0;
    // A program's values (the LV2 plug-in has presets instead of programs).
    virtual void setProgram(std::int32_t program) = 0;
    // Switched off and on again (suspend and resume, deactivate and activate).
    virtual void restart() = 0;
    virtual void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                         std::int32_t frames) = 0;
    // The host's bypass switch, where the format has one; false if not.
    virtual bool setEnabled(bool) { return false; }
};

// Feeds `frames` of input (silence when `noise` is null) in blocks of
// `block` frames and returns the largest output magnitude.
inline float play(Driver& effect, std::int32_t frames, std::int32_t block, std::mt19937* noise = nullptr,
                  float level = 0.5f) {
    std::vector<float> inL(static_cast<std::size_t>(block)), inR(inL.size()), outL(inL.size()), outR(inL.size());
    std::uniform_real_distribution<float> dist(-level, level);
    float peak = 0.0f;
    for (std::int32_t done = 0; done < frames;) {
        const std::int32_t n = std::min(block, frames - done);
        for (std::int32_t i = 0; i < n; ++i) {
            inL[i] = noise ? dist(*noise) : 0.0f;
            inR[i] = noise ? dist(*noise) : 0.0f;
        }
        effect.process(inL.data(), inR.data(), outL.data(), outR.data(), n);
        for (std::int32_t i = 0; i < n; ++i) peak = std::max({peak, std::fabs(outL[i]), std::fabs(outR[i])});
        done += n;
    }
    return peak;
}

inline std::int32_t seconds(double s) { return static_cast<std::int32_t>(s * kRate); }

// A musician's session: settings, a burst of noise, a silence the output
// dies away in, then one change (or restart) while the input stays silent.
struct Scenario {
    std::string label;
    std::int32_t program;
    std::vector<std::pair<std::int32_t, float>> settings;  // after the program
    double noiseSeconds;
    std::vector<std::pair<std::int32_t, float>> beforeSilence;
    double silenceSeconds;
    std::vector<std::pair<std::int32_t, float>> change;  // empty: a restart
    double afterSeconds;
};

inline std::vector<Scenario> musicianScenarios() {
    return {
        {"a longer delay", 0, {{kW1Delay, 0.2f}}, 1.0, {}, 2.0, {{kW1Delay, 0.5f}}, 1.5},
        {"a delay lengthened to the longest", 0, {{kW1Delay, 0.3f}}, 1.0, {}, 2.0, {{kW1Delay, 1.0f}}, 2.0},
        {"wall 2 switched on again", 3, {}, 1.0, {{kW2Enable, 0.0f}}, 2.5, {{kW2Enable, 1.0f}}, 2.5},
        // a quiet wall 2, so that the loop dies away within the silence
        {"wall 2's delay lengthened", 3, {{kW1Delay, 0.01f}, {kW1Gain, 0.5f}, {kW2Delay, 0.01f}, {kW2Gain, 0.01f}},
         1.0, {}, 2.0, {{kW2Delay, 0.9f}}, 2.0},
        {"a pitch stage used again", 0, {{kW1Delay, 0.1f}, {kW1Pitch, 0.6f}}, 1.0, {{kW1Pitch, kUnityPitchValue}},
         2.5, {{kW1Pitch, 0.6f}}, 1.0},
        {"wall 2 shifting again after being off", 0,
         {{kW2Enable, 1.0f}, {kW2Delay, 0.05f}, {kW2Pitch, 0.9f}, {kW1Delay, 0.05f}}, 1.0, {{kW2Enable, 0.0f}}, 2.0,
         {{kW2Enable, 1.0f}}, 1.0},
        {"a restart after a pitched burst", 0, {{kW1Delay, 0.1f}, {kW1Pitch, 0.6f}}, 1.0, {}, 0.3, {}, 1.0},
        {"a program with longer delays and wall 2", 0, {}, 1.0, {}, 2.0, {{-1, 3.0f}}, 2.5},
    };
}

inline void apply(Driver& effect, const std::vector<std::pair<std::int32_t, float>>& changes) {
    for (const auto& [index, value] : changes) {
        if (index < 0)
            effect.setProgram(static_cast<std::int32_t>(value));
        else
            effect.setParameter(index, value);
    }
}

// The peaks of the noise, the end of the silence and the time after the
// change; the first must be loud and the last exactly 0. The silence ends
// silent before a change; a restart may come while the tail still sounds.
struct Peaks {
    float noise, silenceEnd, afterChange;
};

inline Peaks playScenario(Driver& effect, const Scenario& s, std::int32_t block) {
    std::mt19937 rng(7);
    effect.setProgram(s.program);
    apply(effect, s.settings);
    Peaks peaks{};
    peaks.noise = play(effect, seconds(s.noiseSeconds), block, &rng);
    apply(effect, s.beforeSilence);
    const std::int32_t quiet = seconds(s.silenceSeconds);
    play(effect, quiet - seconds(0.1), block);
    peaks.silenceEnd = play(effect, seconds(0.1), block);
    if (s.change.empty())
        effect.restart();
    else
        apply(effect, s.change);
    peaks.afterChange = play(effect, seconds(s.afterSeconds), block);
    return peaks;
}

// Every scenario at a small and a large host block. (An emulated build, which
// runs many times slower, plays three of them at the large block.)
inline void expectNoScenarioBringsSoundBack(const std::function<std::unique_ptr<Driver>()>& make) {
#ifdef KELVORN_SHORT_STREAMS
    const std::vector<Scenario> all = musicianScenarios();
    const std::vector<Scenario> scenarios = {all[0], all[2], all[6]};
    const std::vector<std::int32_t> blocks = {4096};
#else
    const std::vector<Scenario> scenarios = musicianScenarios();
    const std::vector<std::int32_t> blocks = {64, 4096};
#endif
    for (const Scenario& s : scenarios) {
        for (const std::int32_t block : blocks) {
            const auto effect = make();
            const Peaks peaks = playScenario(*effect, s, block);
            const std::string label = s.label + ", blocks of " + std::to_string(block);
            EXPECT_GT(peaks.noise, 0.1f) << label;
            if (s.change.empty())
                EXPECT_GT(peaks.silenceEnd, 0.0f) << label << ": nothing left for the restart to forget";
            else
                EXPECT_EQ(peaks.silenceEnd, 0.0f) << label << ": not yet silent before the change";
            EXPECT_EQ(peaks.afterChange, 0.0f) << label;
        }
    }
}

// How long the output must stay silent on silent input, at the current
// settings, before nothing can be left on its way in the effect: a full
// trip through every wall in use, each pitch stage adding its frame of
// delay and its frame of smear. Wall 2 at delay 0 returns what it held one
// delay line later.
inline std::int32_t silentLongEnough(Driver& effect) {
    constexpr std::int32_t stage = 2 * kelvorn::kPitchFrameSize;
    const auto delay = [&](std::int32_t index) { return delayOffset(kelvorn::kCapacity, effect.getParameter(index)); };
    if (!wall2IsOn(effect.getParameter(kW2Enable))) return delay(kW1Delay) + stage + 4096;
    if (delay(kW2Delay) == 0) return kelvorn::kCapacity + 2 * stage + 4096;
    return delay(kW1Delay) + delay(kW2Delay) + 2 * stage + 4096;
}

// A value a knob may take: the ends, the unity bands, or anywhere.
inline float randomValue(std::mt19937& rng) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    switch (rng() % 6) {
        case 0: return 0.0f;
        case 1: return 1.0f;
        case 2: return kUnityPitchValue;
        case 3: return 0.5f;
        default: return unit(rng);
    }
}

// Wall 2 at delay 0 feeds back, by design, what it returned one delay line
// earlier: sound heard longer ago than a session's silence lasts. The
// sessions keep its delay at one sample or more (the programs they reach
// then do too, since a value set is stored in the current program).
inline void setRandomValue(Driver& effect, std::int32_t index, std::mt19937& rng) {
    const float least = index == kW2Delay ? 1.5f / kelvorn::kMaxPieceLength : 0.0f;
    effect.setParameter(index, std::max(least, randomValue(rng)));
}

// One random session: random settings and a burst of noise, silence until
// the output has been silent long enough (with the walls placed hard left
// and hard right, so that a silent output means silent walls), then random
// changes of every kind between silent stretches of random block sizes.
// Returns the largest output after the first change, and whether the
// output went silent at all (a loop that gains more than it loses need not).
struct SessionResult {
    bool wentSilent;
    float peakAfterChanges;
};

inline SessionResult playRandomSession(Driver& effect, std::uint32_t seed, std::int32_t changeFrames) {
    std::mt19937 rng(seed);
    effect.setProgram(static_cast<std::int32_t>(rng() % kelvorn::kNumPrograms));
    for (std::int32_t i = 0; i < kNumParams; ++i)
        if (rng() % 2) setRandomValue(effect, i, rng);
    play(effect, seconds(2.0), 512, &rng);
    effect.setParameter(kAngle, 0.0f);

    std::int32_t silentFor = 0;
    for (std::int32_t waited = 0; silentFor < silentLongEnough(effect); waited += 4096) {
        if (waited > 8 * kelvorn::kCapacity) return {false, 0.0f};
        silentFor = play(effect, 4096, 4096) == 0.0f ? silentFor + 4096 : 0;
    }

    float peak = 0.0f;
    for (std::int32_t done = 0; done < changeFrames;) {
        // mostly the knobs that decide what the walls hold and return
        constexpr std::int32_t walls[] = {kW1Delay, kW1Pitch, kW2Enable, kW2Delay, kW2Pitch};
        switch (rng() % 32) {
            case 0: effect.restart(); break;
            case 1: case 2: case 3: effect.setProgram(static_cast<std::int32_t>(rng() % kelvorn::kNumPrograms)); break;
            case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15:
                setRandomValue(effect, walls[rng() % std::size(walls)], rng);
                break;
            default: setRandomValue(effect, static_cast<std::int32_t>(rng() % kNumParams), rng); break;
        }
        const std::int32_t block = 1 + static_cast<std::int32_t>(rng() % 4096);
        const std::int32_t frames = rng() % 8 == 0 ? 20000 + static_cast<std::int32_t>(rng() % 40000) : block;
        peak = std::max(peak, play(effect, frames, block));
        done += frames;
    }
    return {true, peak};
}

inline void expectNoRandomSessionBringsSoundBack(const std::function<std::unique_ptr<Driver>()>& make,
                                                 std::uint32_t sessions, std::int32_t changeFrames) {
    std::uint32_t silent = 0;
    for (std::uint32_t seed = 1; seed <= sessions; ++seed) {
        const auto effect = make();
        const SessionResult result = playRandomSession(*effect, seed, changeFrames);
        if (!result.wentSilent) continue;
        ++silent;
        EXPECT_EQ(result.peakAfterChanges, 0.0f) << "session " << seed;
    }
    EXPECT_GE(silent, sessions / 2) << "too few sessions went silent to show anything";
}

// `sessions` random sessions of six seconds of changes each; one short one
// in an emulated build, which runs many times slower.
inline void expectNoRandomSessionBringsSoundBack(const std::function<std::unique_ptr<Driver>()>& make,
                                                 std::uint32_t sessions) {
#ifdef KELVORN_SHORT_STREAMS
    (void)sessions;
    expectNoRandomSessionBringsSoundBack(make, 1, seconds(1.0));
#else
    expectNoRandomSessionBringsSoundBack(make, sessions, seconds(6.0));
#endif
}

}  // namespace silence
