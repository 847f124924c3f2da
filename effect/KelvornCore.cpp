// SPDX-License-Identifier: ISC
#include "KelvornCore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "DenormalFlush.h"
#include "OutputCeiling.h"
#include "ParameterMapping.h"
#include "ProgramTable.h"
#include "StereoPlacement.h"
#include "SubnormalFlush.h"
#include "UninitializedArray.h"
#include "ValueFormatting.h"

using namespace kelvorn;

namespace {

// What the bypass passes on of an input sample: the sample, under the ceiling.
inline float bypassed(float sample) { return narrowFlushed(underCeiling(static_cast<double>(flushed(sample)))); }

// The block is left uninitialized because reset(), which the constructor calls, zeroes all six
// work blocks before any processing. Each block holds one piece of kMaxPieceLength frames, the
// longest pass that pieceLength allows.
std::unique_ptr<float[]> makeWorkBlock() {
    return makeUninitializedArray<float>(static_cast<std::size_t>(kMaxPieceLength));
}

}  // namespace

// The two aside blocks hold only kFadeChunk frames because process cuts every fade into passes of
// at most kFadeChunk before processFading copies the input into them.
KelvornCore::KelvornCore()
    : programs(std::make_unique<EffectProgram[]>(kNumPrograms)),
      wall1Out(makeWorkBlock()),
      wall2Out(makeWorkBlock()),
      wall1Left(makeWorkBlock()),
      wall1Right(makeWorkBlock()),
      wall2Left(makeWorkBlock()),
      wall2Right(makeWorkBlock()),
      asideLeft(makeUninitializedArray<float>(kFadeChunk)),
      asideRight(makeUninitializedArray<float>(kFadeChunk)) {
    // Programs are loaded before setProgram(0), so the live values come from the first program
    // table entry and not from the parameter defaults.
    loadPrograms();
    // Zeroing gives every live value a defined state before setProgram(0) stores the program's
    // values over them.
    for (auto& value : liveValues) value.store(0.0f, std::memory_order_relaxed);
    setProgram(0);
    // reset comes last: it settles the wet ramp at the current enabled state and sets fresh, so
    // the first processEffect settles the dry and angle ramps at program 0's values instead of
    // ramping from zero.
    reset();
}

void KelvornCore::loadPrograms() {
    // Every program gets its initial name, but only the first kNumNamedPrograms get table values;
    // the rest keep the parameter defaults their constructor stored.
    for (std::int32_t p = 0; p < kNumPrograms; ++p) programs[p].setName(initialProgramName(p));
    for (std::int32_t p = 0; p < kNumNamedPrograms; ++p)
        for (std::int32_t i = 0; i < kNumParams; ++i)
            programs[p].value(i).store(kNamedPrograms[p].values[i], std::memory_order_relaxed);
}

#ifdef KELVORN_FUZZ_RESTORE
// Each program is destroyed and rebuilt in place because EffectProgram holds atomics and cannot be
// assigned; the remaining steps repeat the constructor and also return the rate, the switch and
// both walls and shifters to their first state.
void KelvornCore::restoreInitialState() {
    for (std::int32_t p = 0; p < kNumPrograms; ++p) {
        std::destroy_at(&programs[p]);
        std::construct_at(&programs[p]);
    }
    loadPrograms();
    for (auto& value : liveValues) value.store(0.0f, std::memory_order_relaxed);
    setProgram(0);
    sampleRate.store(kDefaultSampleRate, std::memory_order_relaxed);
    enabled.store(1.0f, std::memory_order_relaxed);
    // With motionRate at 0, the next followSampleRate sees a changed rate (unless the rate is 0)
    // and sets every ramp and motion length again.
    motionRate = 0.0f;
    reset();
    wall1.restoreInitialState();
    wall2.restoreInitialState();
    wall1Shifter.reset();
    wall2Shifter.reset();
}
#endif

// ---- Parameters and programs ----

void KelvornCore::setParameter(std::int32_t index, float value) {
    // Out-of-range indices are ignored.
    if (!isParameterIndex(index)) return;
    // The value goes into the current program as well as the live set, so switching away and back
    // with setProgram brings the edit back.
    programs[currentProgram.load(std::memory_order_relaxed)].value(index).store(value, std::memory_order_relaxed);
    liveValues[index].store(value, std::memory_order_relaxed);
}

float KelvornCore::getParameter(std::int32_t index) const {
    // An invalid index reads as 0.
    if (!isParameterIndex(index)) return 0.0f;
    return live(index);
}

void KelvornCore::setProgram(std::int32_t program) {
    if (!isProgramNumber(program)) return;
    // The new number is stored first so that the setParameter calls below write into the program
    // being selected, which stores each of its values back into itself.
    currentProgram.store(program, std::memory_order_relaxed);
    EffectProgram& source = programs[program];
    for (std::int32_t i = 0; i < kNumParams; ++i) setParameter(i, source.value(i).load(std::memory_order_relaxed));
}

// This selects the program slot and then overwrites its stored values and the live ones with the
// table's, dropping any edits made to that slot.
void KelvornCore::loadNamedProgram(std::int32_t program) {
    if (program < 0 || program >= kNumNamedPrograms) return;
    setProgram(program);
    for (std::int32_t i = 0; i < kNumParams; ++i) setParameter(i, kNamedPrograms[program].values[i]);
}

void KelvornCore::setProgramName(std::string_view name) {
    programs[currentProgram.load(std::memory_order_relaxed)].setName(name);
}

std::string_view KelvornCore::programName(std::int32_t program) const {
    if (!isProgramNumber(program)) return {};
    const char* const name = programs[program].name;
    // strnlen bounds the length because a 24-character name has no terminator.
    return {name, strnlen(name, kProgramNameLength)};
}

// ---- Saved state ----

SavedSettings KelvornCore::settings() const {
    // The live values are saved, not the stored program's, together with the program number and
    // the switch.
    SavedSettings saved;
    saved.program = getProgram();
    for (std::int32_t i = 0; i < kNumParams; ++i) saved.values[i] = live(i);
    saved.enabled = isEnabled();
    return saved;
}

void KelvornCore::restore(const SavedSettings& saved) {
    // setProgram runs first; the saved values then go through setParameter, so the restored
    // program slot ends holding exactly the saved live values.
    setProgram(saved.program);
    for (std::int32_t i = 0; i < kNumParams; ++i) setParameter(i, saved.values[i]);
    setEnabled(saved.enabled);
}

// ---- Texts ----

float KelvornCore::shownNumber(std::int32_t index, float value, float sampleRate) {
    // This is the number shown in the host's units: the delay is converted to milliseconds at the
    // given rate, and the other parameters pass through their effect mapping.
    switch (kParameters[index].display) {
        case ParameterDisplay::DryDecibels: return dryGain(value);
        case ParameterDisplay::AngleDegrees: return angleDegrees(value);
        case ParameterDisplay::DelayMilliseconds: return samplesToMs(delayOffset(kCapacity, value), sampleRate);
        case ParameterDisplay::GainDecibels: return gainFactor(value);
        case ParameterDisplay::PitchFactor: return pitchFactor(value);
        case ParameterDisplay::Switch: return value;
    }
    // This is reached only for a display value outside the enumeration.
    return value;
}

// Any index is judged by wall 2's switch rule.
bool KelvornCore::switchIsOn(std::int32_t index) const { return wall2IsOn(live(index)); }

ParameterText KelvornCore::valueTextOf(std::int32_t index, float value, float sampleRate) {
    ParameterText text;
    // An invalid index gets the default-constructed text.
    if (!isParameterIndex(index)) return text;
    char* const out = text.chars.data();
    // showValueOf chooses which of the three writers to call; each writes at most
    // kParameterTextLength characters into the text.
    struct Writer {
        char* out;
        void decibels(float gain) const { formatDecibels(gain, out, kParameterTextLength, formatFloat); }
        void number(float value) const { formatFloat(value, out, kParameterTextLength); }
        void word(const char* w) const { copyText(out, w, kParameterTextLength); }
    };
    showValueOf(index, value, sampleRate, Writer{out});
    return text;
}

// ---- Processing ----

void KelvornCore::reset() {
    wall1.rewind();
    wall2.rewind();
    // Clearing wall2WasOn makes the next processEffect with wall 2 on restart it, and fresh makes
    // that call settle the dry and angle ramps instead of gliding.
    wall2WasOn = false;
    fresh = true;
    // The wet ramp is settled at its current target, so a reset never starts a fade.
    wetRamp.settle(isEnabled() ? 1.0f : 0.0f);
    for (float* block : {wall1Out.get(), wall2Out.get(), wall1Left.get(), wall1Right.get(), wall2Left.get(),
                         wall2Right.get()})
        std::memset(block, 0, sizeof(float) * static_cast<std::size_t>(kMaxPieceLength));
}

void KelvornCore::followSampleRate() {
    const float rate = sampleRate.load(std::memory_order_relaxed);
    // The motion lengths are recomputed only when the host rate changes.
    if (rate == motionRate) return;
    motionRate = rate;
    const MotionLengths lengths = MotionLengths::at(rate);
    // The dry and angle ramps use the ramp length; the wet ramp uses the longer fade length.
    dryRamp.setLength(lengths.ramp);
    angleRamp.setLength(lengths.ramp);
    wetRamp.setLength(lengths.fade);
    wall1.setMotion(lengths);
    wall2.setMotion(lengths);
}

std::int32_t KelvornCore::pieceLength(bool wall2On) const {
    // Without wall 2 there is no peek to limit the piece.
    if (!wall2On) return kMaxPieceLength;
    const std::int32_t ahead = wall2.peekableAhead();
    // The piece never reaches past what wall 2 can peek. For example, with 300 samples peekable
    // the piece is 300, even if the call has 4096 frames.
    if (ahead >= 1) return std::min(ahead, kMaxPieceLength);
    // leaving 0: one sample, after which the delay is at least one sample
    return wall2.isGliding() ? 1 : kMaxPieceLength;
}

void KelvornCore::process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                          std::int32_t frames) {
    // A zero or negative count writes nothing.
    if (frames <= 0) return;
    // The flush covers every pass of this call and is undone when process returns.
    ScopedDenormalFlush flushDenormals;
    followSampleRate();
    const float wet = isEnabled() ? 1.0f : 0.0f;
    if (wetRamp.settledAt(wet)) {
        if (wet == 1.0f)
            processEffect(inLeft, inRight, outLeft, outRight, frames);
        else
            passThrough(inLeft, inRight, outLeft, outRight, frames);
        return;
    }
    // Switched on again after resting: nothing it held before comes back.
    if (wet == 1.0f && wetRamp.settledAt(0.0f)) {
        reset();
        wetRamp.settle(0.0f);
    }
    // Each pass stays within kFadeChunk because that is all the aside blocks hold.
    for (std::int32_t done = 0; done < frames;) {
        const std::int32_t n = std::min(kFadeChunk, frames - done);
        processFading(inLeft + done, inRight + done, outLeft + done, outRight + done, n, wet);
        done += n;
    }
}

void KelvornCore::passThrough(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                              std::int32_t frames) {
    // the left output first: the right output may be the left input
    for (std::int32_t i = 0; i < frames; ++i) outLeft[i] = bypassed(inLeft[i]);
    // Each sample is flushed and held under the ceiling, as a fully dry sample is in
    // processFading.
    for (std::int32_t i = 0; i < frames; ++i) outRight[i] = bypassed(inRight[i]);
}

void KelvornCore::processFading(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                std::int32_t frames, float wet) {
    float* const dryLeft = asideLeft.get();
    float* const dryRight = asideRight.get();
    // The input is copied aside because processEffect may overwrite input buffers that are shared
    // with outputs, and the dry samples are still needed for the blend.
    std::memcpy(dryLeft, inLeft, sizeof(float) * static_cast<std::size_t>(frames));
    std::memcpy(dryRight, inRight, sizeof(float) * static_cast<std::size_t>(frames));
    processEffect(dryLeft, dryRight, outLeft, outRight, frames);
    for (std::int32_t i = 0; i < frames; ++i) {
        // The wet share advances one step per sample; at 1 the effect's sample stays as written.
        const double w = wetRamp.next(wet);
        if (w == 1.0) continue;
        if (w == 0.0) {
            // the bits passThrough gives, wherever a call ends
            outLeft[i] = bypassed(dryLeft[i]);
            outRight[i] = bypassed(dryRight[i]);
            continue;
        }
        // The blend is made in double. For example, w = 0.25, effect 0.8 and dry 0.4 give 0.2 +
        // 0.3 = 0.5.
        outLeft[i] = narrowFlushed(underCeiling(w * static_cast<double>(outLeft[i]) +
                                                (1.0 - w) * static_cast<double>(flushed(dryLeft[i]))));
        outRight[i] = narrowFlushed(underCeiling(w * static_cast<double>(outRight[i]) +
                                                 (1.0 - w) * static_cast<double>(flushed(dryRight[i]))));
    }
}

void KelvornCore::processEffect(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                std::int32_t frames) {
    // The switch is read once per call, so turning wall 2 on or off takes effect at the next call.
    const bool wall2On = wall2IsOn(live(kW2Enable));
    // Wall 2 switched on starts empty: what it held when it was switched off
    // was heard long ago.
    if (wall2On && !wall2WasOn) wall2.restart();
    wall2WasOn = wall2On;
    // After a reset, the ramps start at their current targets instead of gliding from old values.
    if (fresh) {
        fresh = false;
        dryRamp.settle(dryGain(live(kInMix)));
        angleRamp.settle(effectiveAngle(live(kAngle)));
    }
    for (std::int32_t done = 0; done < frames;) {
        // The delay target is followed before each piece, so pieceLength sees wall 2's current
        // glide and peek reach.
        if (wall2On) wall2.followDelay(delayOffset(kCapacity, live(kW2Delay)));
        const std::int32_t n = std::min(pieceLength(wall2On), frames - done);
        processPiece(inLeft + done, inRight + done, outLeft + done, outRight + done, n, wall2On);
        done += n;
    }
}

void KelvornCore::processPiece(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                               std::int32_t frames, bool wall2On) {
    // Each wall is given its own three live values: delay, gain and pitch.
    const WallValues wall1Values{liveValues[kW1Delay], liveValues[kW1Gain], liveValues[kW1Pitch]};
    const WallValues wall2Values{liveValues[kW2Delay], liveValues[kW2Gain], liveValues[kW2Pitch]};
    // With wall 2 on, wall2Out first serves as wall 1's input: the left input plus what wall 2 has
    // already peeked. Only the left input feeds the walls.
    if (wall2On) {
        // The peek reaches no further than the part of wall 2's line its
        // write cannot change (the piece is no longer), and finds there only
        // sound still on its way.
        wall2.peekAdd(inLeft, wall2Out.get(), frames);
        wall1.write(wall2Out.get(), frames, wall1Values, wall1Shifter);
    } else {
        wall1.write(inLeft, frames, wall1Values, wall1Shifter);
    }
    // Wall 1's output feeds wall 2, and wall 2's read then replaces the peeked sum in wall2Out.
    wall1.read(wall1Out.get(), frames);
    if (wall2On) {
        wall2.write(wall1Out.get(), frames, wall2Values, wall2Shifter);
        wall2.read(wall2Out.get(), frames);
    }
    // The mono reflections are spread to left and right before the mix reads them.
    placeReflections(frames, wall2On);

    mixOutput(inLeft, inRight, outLeft, outRight, frames, wall2On);
}

// Each frame reads both inputs before it writes an output: an output may
// share its buffer with the input of its own channel, and the right output
// with the left input. A settled dry gain is still read for every sample,
// and only compared.
void KelvornCore::mixOutput(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                            std::int32_t frames, bool wall2On) {
    const float* const w1l = wall1Left.get();
    const float* const w1r = wall1Right.get();
    const float* const w2l = wall2Left.get();
    const float* const w2r = wall2Right.get();
    const auto frame = [&](std::int32_t i, double dry) {
        const double left = static_cast<double>(flushed(inLeft[i])) * dry + static_cast<double>(w1l[i]);
        const double right = static_cast<double>(flushed(inRight[i])) * dry + static_cast<double>(w1r[i]);
        if (!wall2On) {
            outLeft[i] = narrowFlushed(underCeiling(left));
            outRight[i] = narrowFlushed(underCeiling(right));
            return;
        }
        // wall 2's share is added to the first sum as rounded to float
        outLeft[i] = narrowFlushed(underCeiling(static_cast<double>(w2l[i]) + narrowFlushed(left)));
        outRight[i] = narrowFlushed(underCeiling(static_cast<double>(w2r[i]) + narrowFlushed(right)));
    };
    std::int32_t i = 0;
    // While the dry target still equals the settled goal, the goal is used directly; at the first
    // sample where it differs, the loop stops and the rest of the piece ramps from that same
    // index.
    if (dryRamp.settled()) {
        const float goal = dryRamp.target();
        for (; i < frames && ParameterRamp::same(dryGain(live(kInMix)), goal); ++i) frame(i, goal);
    }
    for (; i < frames; ++i) frame(i, dryRamp.next(dryGain(live(kInMix))));
}

// Wall 2 sits at the mirrored position. At a settled angle, each reflection
// is placed at one position; while the angle ramps, at each sample's.
void KelvornCore::placeReflections(std::int32_t frames, bool wall2On) {
    const float target = effectiveAngle(live(kAngle));
    // A settled angle places a whole reflection block at once; wall 2 uses the mirrored position.
    if (angleRamp.settledAt(target)) {
        placeStereo(wall1Out.get(), wall1Left.get(), wall1Right.get(), frames, target);
        if (wall2On) placeStereo(wall2Out.get(), wall2Left.get(), wall2Right.get(), frames, mirroredPosition(target));
        return;
    }
    // While the angle ramps, each sample is placed at its own step of the ramp.
    for (std::int32_t i = 0; i < frames; ++i) {
        const auto p = static_cast<float>(angleRamp.next(target));
        placeStereo(wall1Out.get() + i, wall1Left.get() + i, wall1Right.get() + i, 1, p);
        if (wall2On) placeStereo(wall2Out.get() + i, wall2Left.get() + i, wall2Right.get() + i, 1, mirroredPosition(p));
    }
}
