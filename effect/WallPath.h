// SPDX-License-Identifier: ISC
// WallPath: one wall's reflection line. Each block written goes through the
// optional pitch stage and the wall's gain into a circular delay line, at the
// wall's delay offset ahead of the read position; reads return it that many
// samples later in the stream.
//
// No sound comes back once it is gone: the wall knows how far ahead of the
// read position its last write reached. A write that lands beyond that,
// because the delay grew, first silences the positions it jumped over: they
// hold sound played one trip around the line ago, or sound a shorter delay
// had left behind. A pitch stage that the wall starts using again after
// bypassing it (or after a restart) starts from a clean state, so none of
// its old frames come back either. At constant settings nothing is cleared.
//
// The wall holds neither its parameter values nor its pitch stage: write()
// receives both, so one wall can be tested alone with any values and stage.
//
// Threads: the constructor runs where the effect is constructed; write,
// read, peekAdd and clear run on the host's audio thread (clear also from a
// reset on the host's main thread, as the host switches the effect on). The
// values handed to write() are the effect's live atomics, which the host may
// change from another thread; the wall only loads them (relaxed).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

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

    // Stores count samples (count <= capacity / 2 keeps every reflection
    // intact): pitch-shifted by `shifter` when the pitch value asks for it,
    // then scaled by the gain. Non-finite samples become 0.0 before they reach
    // the pitch stage or the delay line. Leaves the read position unchanged.
    // The same `shifter` on every call; it is reset first when the previous
    // write bypassed it or the wall was restarted since.
    void write(const float* input, std::int32_t count, const WallValues& values, PitchShifter& shifter);
    // Silences the positions from where the last write ended up to `offset`
    // ahead of the read position, so that a peek as far as `offset` returns
    // only sound still on its way. At most capacity / 2 samples.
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

    std::int32_t capacity;
    std::unique_ptr<float[]> delayBuffer;
    std::unique_ptr<float[]> scratch;  // freed before delayBuffer
    std::int32_t readPosition = 0;
    std::int32_t writtenAhead;        // 0 .. capacity
    bool stageRunning = false;        // the previous write went through the pitch stage
};
