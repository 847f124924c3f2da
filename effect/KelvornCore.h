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
// - displayValue, valueText: any thread; they only read live values.
// Each instance owns all of its state; instances share nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "EffectProgram.h"
#include "KelvornConstants.h"
#include "ParameterTable.h"
#include "ParameterText.h"
#include "PitchShifter.h"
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
    void showValue(std::int32_t index, float sampleRate, Show&& show) const;
    // The text of parameter `index`'s value, numbers written by the shared
    // value formatting; empty for other indices.
    kelvorn::ParameterText valueText(std::int32_t index, float sampleRate) const;

    // ---- Processing ----
    // Back to the processing state of a new instance: both delay lines and
    // the work blocks zero, the read positions at 0, wall 2 counted as off
    // in the previous call, and both pitch stages starting afresh when next
    // used. Nothing heard before a reset is heard after it. The parameter
    // values and the programs stay.
    void reset();
    // Processes frames of stereo input into stereo output. Sound that has
    // been heard never comes back because a parameter moved: a longer delay
    // exposes silence, wall 2 switched on starts empty, and a wall's pitch
    // stage that starts shifting again starts clean. An output may be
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
    // The piece length for the wall settings of one call. With wall 2 on,
    // what wall 2 feeds back into wall 1 is peeked before wall 2 is written,
    // so a piece must not reach past wall 2's delay: then every fed-back
    // sample is wall 2's current reflection, whatever block size the host
    // uses. A delay of 0 feeds back one capacity later at any piece length.
    static std::int32_t pieceLength(bool wall2On, std::int32_t wall2Delay);
    void processPiece(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                      std::int32_t frames, bool wall2On, std::int32_t wall2Delay);
    float live(std::int32_t index) const { return liveValues[index].load(std::memory_order_relaxed); }
    // The quantity a parameter's value shows (a gain, or the number itself).
    float shownNumber(std::int32_t index, float sampleRate) const;
    bool switchIsOn(std::int32_t index) const;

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
};

template <typename Show>
void KelvornCore::showValue(std::int32_t index, float sampleRate, Show&& show) const {
    using kelvorn::ParameterDisplay;
    switch (kelvorn::kParameters[index].display) {
        case ParameterDisplay::DryDecibels:
        case ParameterDisplay::GainDecibels:
            show.decibels(shownNumber(index, sampleRate));
            return;
        case ParameterDisplay::Switch:
            show.word(switchIsOn(index) ? "On" : "Off");
            return;
        default:
            show.number(shownNumber(index, sampleRate));
            return;
    }
}
