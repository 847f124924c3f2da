// SPDX-License-Identifier: ISC
// WallPath: one wall's reflection line. Each block written goes through the
// optional pitch stage and the wall's gain into a circular delay line, at the
// wall's delay offset ahead of the read position; reads return it that many
// samples later in the stream.
//
// No sound comes back once it is gone: the wall knows how far ahead of the
// read position its last write reached. A delay that jumps longer leaves
// silence in the stretch it jumped over: those positions hold sound played
// one trip around the line ago, or sound a shorter delay had left behind. A
// pitch stage that the wall starts using again after bypassing it (or after
// a restart) starts from a clean state, so none of its old frames come back
// either. At constant settings nothing is cleared.
//
// Moving controls move smoothly (MotionTimes.h): the gain ramps per sample;
// a delay that changes a little glides there, its writes stretched or
// squeezed over the positions between the old and the new offset, so each
// sample of the stream lands once and in order; a delay that changes a lot
// fades what the line holds out where the new stream begins, and fades the
// new stream in; the pitch stage fades in and out (PitchCrossfade.h). Every
// value stored passes under the ceiling (OutputCeiling.h), so a loop of two
// walls stays bounded. A wall that starts afresh takes its settings at once.
//
// The wall holds neither its parameter values nor its pitch stage: write()
// receives both, so one wall can be tested alone with any values and stage.
//
// Threads: the constructor runs where the effect is constructed; write,
// read, peekAdd, followDelay, setMotion and clear run on the host's audio
// thread (clear, restart and rewind also from a reset on the host's main
// thread, as the host switches the effect on). The values handed to write()
// are the effect's live atomics, which the host may change from another
// thread; the wall only loads them (relaxed).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "MotionTimes.h"
#include "ParameterRamp.h"
#include "PitchCrossfade.h"

class PitchShifter;

// The live values one wall reads while it is written: the delay and the pitch
// once per write, the gain once per sample.
struct WallValues {
    const std::atomic<float>& delay;
    const std::atomic<float>& gain;
    const std::atomic<float>& pitch;
};

class WallPath {
public:
    // A delay line of `capacity` frames, zeroed, read position 0.
    // May throw std::bad_alloc.
    explicit WallPath(std::int32_t capacity);

    WallPath(const WallPath&) = delete;
    WallPath& operator=(const WallPath&) = delete;

    // The motion times at the host's rate (MotionLengths::at).
    void setMotion(const kelvorn::MotionLengths& lengths);
    // Stores count samples (count <= capacity / 2 keeps every reflection
    // intact): pitch-shifted by `shifter` when the pitch value asks for it,
    // then scaled by the gain. Non-finite samples become 0.0 before they reach
    // the pitch stage or the delay line. Leaves the read position unchanged.
    // The same `shifter` on every call; it is reset first when the previous
    // write bypassed it or the wall was restarted since.
    void write(const float* input, std::int32_t count, const WallValues& values, PitchShifter& shifter);
    // Sets the wall on its way to a delay of `offset` samples (at most
    // capacity / 2): a jump happens here, a glide during the writes. After
    // it the positions up to peekableAhead() hold only sound still on its
    // way, which a peek may read before the next write.
    void followDelay(std::int32_t offset);
    // How many samples ahead of the read position the next write cannot
    // change: the whole offset reached so far (0 with a delay of 0).
    std::int32_t peekableAhead() const;
    // Whether the offset is on its way to another delay.
    bool isGliding() const { return offsetNow != static_cast<double>(delayTarget); }
    // Silences the positions from where the last write ended up to `offset`
    // ahead of the read position (followDelay does this for a delay that
    // stays). At most capacity / 2 samples.
    void forgetPlayedUpTo(std::int32_t offset);
    // The next count samples of the delay line; advances the read position.
    void read(float* output, std::int32_t count);
    // output[i] = input[i] + what the i-th step of a read would return now.
    // The read position does not move. input and output must differ.
    void peekAdd(const float* input, float* output, std::int32_t count) const;
    // Zeroes the delay line; the read position stays.
    void clear();
    // Zeroes the delay line and has the next shifted write start its pitch
    // stage afresh; the read position stays.
    void restart();
    // restart() and the read position back to 0: the state of a new wall.
    void rewind() {
        restart();
        readPosition = 0;
    }
#ifdef KELVORN_FUZZ_RESTORE
    // Fuzz build only: the state of a new wall.
    void restoreInitialState() { rewind(); }
#endif

    std::int32_t getCapacity() const { return capacity; }
    std::int32_t getReadPosition() const { return readPosition; }
    // How far ahead of the read position the last write (or clear) reached:
    // up to there the line holds sound on its way, beyond it sound that is
    // gone.
    std::int32_t getWrittenAhead() const { return writtenAhead; }

private:
    // Zeroes `count` positions from `start` ahead of the read position, wrapping.
    void silenceAhead(std::int32_t start, std::int32_t count);
    // Position `ahead` samples after the read position, wrapped once.
    std::int32_t wrapped(std::int32_t ahead) const {
        const std::int32_t position = readPosition + ahead;
        return position >= capacity ? position - capacity : position;
    }
    // A change too large to glide: what the line holds fades out where the
    // new stream begins (or, for a longer delay, where it ends, with silence
    // after it), and the new stream fades in from `offset`.
    void jumpTo(std::int32_t offset);
    void fadeOutAhead(std::int32_t start, std::int32_t count);
    // Takes every setting at once: a new wall has nothing to move from.
    void begin(float factor, std::int32_t offset, float gain, PitchShifter& shifter);
    // The stored value of one sample: gain, ceiling, finite.
    float stored(float sample, const WallValues& values);
    // After a jump: the first samples of the new stream fade in over what
    // the line holds at the offset jumped to. Returns how many it wrote.
    std::int32_t writeFadeIn(const float* block, std::int32_t count, const WallValues& values);
    // Samples from..count-1 at the whole offset reached.
    void writeSteady(const float* block, std::int32_t from, std::int32_t count, const WallValues& values);
    // Samples from..count-1 while the offset glides towards its target.
    void writeGliding(const float* block, std::int32_t from, std::int32_t count, const WallValues& values);
    // The offset one sample further on its way to `target`.
    double glideStep(double offset, std::int32_t target) const;

    std::int32_t capacity;
    std::unique_ptr<float[]> delayBuffer;
    std::unique_ptr<float[]> scratch;    // freed before delayBuffer
    std::unique_ptr<float[]> unshifted;  // the block before the pitch stage, while it fades
    std::int32_t readPosition = 0;
    std::int32_t writtenAhead;           // 0 .. capacity

    kelvorn::MotionLengths motion = kelvorn::MotionLengths::at(kelvorn::kDefaultSampleRate);
    bool fresh = true;                   // nothing written since construction or restart
    double offsetNow = 0.0;              // the offset of the last sample written (fractional while gliding)
    std::int32_t delayTarget = 0;        // where the offset is going
    float lastStored = 0.0f;             // the value the last sample written stored
    std::int32_t fadeInLeft = 0;         // samples of a jump's fade-in still to write
    kelvorn::ParameterRamp gainRamp;
    PitchCrossfade pitch;
};
