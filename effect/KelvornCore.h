// SPDX-License-Identifier: ISC
// KelvornCore: the two-walls reflection effect, free of any plug-in format.
// It owns the programs and their names, the nine live parameter values, both
// walls with a pitch stage each, the work blocks, reset and block processing,
// and the value texts. A plug-in format's adapter (the VST 2.4 effect class,
// the LV2 plug-in) forwards the host's requests to it.
//
// Threads:
// - constructor, destructor, program names: the host's main thread;
// - reset: the host's main thread while no processing runs (as the host
//   switches the effect on), or the audio thread;
// - process: the host's audio thread; allocates nothing, takes no lock,
//   makes no system call;
// - setParameter, getParameter, setProgram, getProgram: any thread (the
//   values are relaxed atomics that processing reads at fixed points: wall
//   2's switch once per call, a wall's delay and pitch once per write, the
//   angle once per placement, the dry gain and the wall gains per sample);
// - setSampleRate, setEnabled: any thread (relaxed atomics, taken up by the
//   next process call);
// - showValue, valueText: any thread; they only read live values.
// Each instance owns all of its state; instances share nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "EffectProgram.h"
#include "KelvornConstants.h"
#include "MotionTimes.h"
#include "ParameterMapping.h"
#include "ParameterRamp.h"
#include "ParameterTable.h"
#include "ParameterText.h"
#include "PitchShifter.h"
#include "SavedState.h"
#include "WallPath.h"

class KelvornCore {
public:
    // The programs of the program table, program 0 loaded, delay lines and
    // work blocks zero. May throw std::bad_alloc.
    KelvornCore();

    KelvornCore(const KelvornCore&) = delete;
    KelvornCore& operator=(const KelvornCore&) = delete;

    // ---- Parameters and programs ----
    // Stores value as the live value and into the current program; indices
    // outside 0..8 are ignored. Values outside 0..1 are kept as given; the
    // mappings clamp them where they matter.
    void setParameter(std::int32_t index, float value);
    // The live value; 0.0 for indices outside 0..8.
    float getParameter(std::int32_t index) const;
    // Makes `program` current and loads its values; numbers outside 0..15
    // are ignored.
    void setProgram(std::int32_t program);
    std::int32_t getProgram() const { return currentProgram.load(std::memory_order_relaxed); }
    // Makes named program `program` (0..4) current with the values the
    // program table gives it, whatever was changed in it while it was
    // current before: a preset list's choice, in the formats that show the
    // named programs as a list. Other numbers are ignored.
    void loadNamedProgram(std::int32_t program);
    static bool isProgramNumber(std::int32_t program) { return program >= 0 && program < kelvorn::kNumPrograms; }
    // Renames the current program: its first kProgramNameLength characters.
    void setProgramName(std::string_view name);
    // The name of program `program`, at most kProgramNameLength characters;
    // empty for numbers outside 0..15.
    std::string_view programName(std::int32_t program) const;

    // ---- Texts ----
    // What parameter `index` (0..8; the caller checks it) shows, handed to
    // `show` as one of: show.decibels(gain), a linear gain to be written in
    // dB; show.number(value); show.word(text). The delays are fixed in
    // samples; their milliseconds follow sampleRate, the host's current rate.
    template <typename Show>
    void showValue(std::int32_t index, float sampleRate, Show&& show) const {
        showValueOf(index, live(index), sampleRate, show);
    }
    // The same for any normalized `value` of parameter `index`, not only the
    // live one (a host asking how a value would read).
    template <typename Show>
    static void showValueOf(std::int32_t index, float value, float sampleRate, Show&& show);
    // The text of parameter `index`'s value, numbers written by the shared
    // value formatting; empty for other indices.
    kelvorn::ParameterText valueText(std::int32_t index, float sampleRate) const {
        return valueTextOf(index, isParameterIndex(index) ? live(index) : 0.0f, sampleRate);
    }
    static kelvorn::ParameterText valueTextOf(std::int32_t index, float value, float sampleRate);

    // ---- Saved state ----
    // The current program, the live values and the bypass switch.
    kelvorn::SavedSettings settings() const;
    // Makes `saved.program` current, then sets every live value to its saved
    // bits (into that program, as a host's parameter changes do) and the
    // bypass switch. The host's main thread, or while no processing runs.
    void restore(const kelvorn::SavedSettings& saved);

    // ---- Tail ----
    // How many frames the output may go on sounding after the input falls
    // silent, for hosts that stop processing an effect at rest: with wall 2
    // off, the longest delay plus the pitch stage's frames and the fades;
    // with wall 2 on, its loop can ring on for ever, so kEndlessTail.
    static constexpr std::int32_t kEndlessTail = -1;
    static constexpr std::int32_t kOneWallTail = kelvorn::kCapacity / 2 + 2 * kelvorn::kPitchFrameSize;
    std::int32_t tailFrames() const { return switchIsOn(kelvorn::kW2Enable) ? kEndlessTail : kOneWallTail; }

    // ---- Processing ----
    // The host's sample rate: the times over which moving controls ramp,
    // glide and fade (MotionTimes.h) are the same at every rate. The delays
    // stay whole samples. 44100 until set; a rate that is not a positive
    // number counts as 44100, and one outside 8 kHz..768 kHz as the nearer.
    void setSampleRate(float rate) { sampleRate.store(rate, std::memory_order_relaxed); }
    // The bypass: switched off, the output fades to the input, unchanged,
    // over a few milliseconds, and the walls rest; switched on again, the
    // effect starts from the state of a new instance and fades in. A host
    // that switches the effect off and on (deactivate, activate) instead
    // resets it, which stops at once.
    void setEnabled(bool on) { enabled.store(on ? 1.0f : 0.0f, std::memory_order_relaxed); }
    bool isEnabled() const { return enabled.load(std::memory_order_relaxed) >= 0.5f; }

    // Back to the processing state of a new instance: both delay lines and
    // the work blocks zero, the read positions at 0, wall 2 counted as off
    // in the previous call, and both pitch stages starting afresh when next
    // used. Nothing heard before a reset is heard after it. The parameter
    // values and the programs stay.
    void reset();
    // Processes frames of stereo input into stereo output. Sound that has
    // been heard never comes back because a parameter moved: a longer delay
    // exposes silence, wall 2 switched on starts empty, and a wall's pitch
    // stage that starts shifting again starts clean. Moving controls move
    // smoothly (MotionTimes.h); the settings of the first call after
    // construction or a reset are taken at once. Every output sample is
    // finite and at most kCeiling (OutputCeiling.h) in size. An output may be
    // the input of its own channel, and the right output may be the left
    // input; the left output must not share memory with the right input (the
    // left output sample is written before the right input sample of the
    // same index is read). Any number of frames; 0 or fewer do nothing.
    void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                 std::int32_t frames);

#ifdef KELVORN_FUZZ_RESTORE
    // Fuzz build only: back to the state the constructor left, in the memory
    // it obtained (programs, values, delay lines, read positions, pitch
    // stages). Main thread, while no processing runs.
    void restoreInitialState();
#endif

private:
    // The program table's programs and names, then the extra programs.
    void loadPrograms();
    // The effect itself, without the bypass.
    void processEffect(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                       std::int32_t frames);
    // Bypassed: the input, under the ceiling.
    static void passThrough(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                            std::int32_t frames);
    // Between the effect and the bypass: both, faded per sample.
    void processFading(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                       std::int32_t frames, float wet);
    // The motion times for the rate last set, when it changed.
    void followSampleRate();
    // The piece length for the wall settings now. With wall 2 on, what wall 2
    // feeds back into wall 1 is peeked before wall 2 is written, so a piece
    // must not reach past the part of wall 2's line that the write cannot
    // change (its delay): then every fed-back sample is wall 2's current
    // reflection, whatever block size the host uses. A delay of 0 feeds back
    // one capacity later at any piece length.
    std::int32_t pieceLength(bool wall2On) const;
    void processPiece(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                      std::int32_t frames, bool wall2On);
    // Both reflections of a piece placed left and right by the angle.
    void placeReflections(std::int32_t frames, bool wall2On);
    // The output of a piece: the dry input at the dry gain plus the placed
    // reflections, under the ceiling.
    void mixOutput(const float* inLeft, const float* inRight, float* outLeft, float* outRight, std::int32_t frames,
                   bool wall2On);
    float live(std::int32_t index) const { return liveValues[index].load(std::memory_order_relaxed); }
    // The quantity a parameter's value shows (a gain, or the number itself).
    static float shownNumber(std::int32_t index, float value, float sampleRate);
    bool switchIsOn(std::int32_t index) const;
    static bool isParameterIndex(std::int32_t index) { return kelvorn::isParameterIndex(index); }

    std::unique_ptr<EffectProgram[]> programs;
    std::atomic<std::int32_t> currentProgram{0};
    std::atomic<float> liveValues[kelvorn::kNumParams];

    // Work blocks of kMaxPieceLength frames each: no piece is longer.
    std::unique_ptr<float[]> wall1Out;   // wall 1's reflection of the piece
    std::unique_ptr<float[]> wall2Out;   // the feed of wall 1 with wall 2 on, then wall 2's reflection
    std::unique_ptr<float[]> wall1Left, wall1Right;
    std::unique_ptr<float[]> wall2Left, wall2Right;

    WallPath wall1{kelvorn::kCapacity};
    WallPath wall2{kelvorn::kCapacity};
    // Each wall has a pitch stage of its own: a stage fed by both walls in
    // turn would analyse frames that splice two unrelated streams together
    // at the host's block boundaries.
    PitchShifter wall1Shifter;
    PitchShifter wall2Shifter;
    bool wall2WasOn = false;  // audio thread: wall 2's switch in the previous call

    // Motion (audio thread, but for the two atomics).
    std::atomic<float> sampleRate{kelvorn::kDefaultSampleRate};
    std::atomic<float> enabled{1.0f};
    float motionRate = 0.0f;  // the rate the lengths below were made for
    bool fresh = true;        // nothing processed since construction or reset
    kelvorn::ParameterRamp dryRamp;
    kelvorn::ParameterRamp angleRamp;
    kelvorn::ParameterRamp wetRamp;  // 1: the effect; 0: bypassed
    // The input kept aside while the bypass fades.
    static constexpr std::int32_t kFadeChunk = 1024;
    std::unique_ptr<float[]> asideLeft, asideRight;
};

template <typename Show>
void KelvornCore::showValueOf(std::int32_t index, float value, float sampleRate, Show&& show) {
    using kelvorn::ParameterDisplay;
    switch (kelvorn::kParameters[index].display) {
        case ParameterDisplay::DryDecibels:
        case ParameterDisplay::GainDecibels:
            show.decibels(shownNumber(index, value, sampleRate));
            return;
        case ParameterDisplay::Switch:
            show.word(kelvorn::wall2IsOn(value) ? "On" : "Off");
            return;
        default:
            show.number(shownNumber(index, value, sampleRate));
            return;
    }
}
