// SPDX-License-Identifier: ISC
// PitchCrossfade: how a wall moves between its unshifted and its shifted
// reflection without a gap or a click. A pitch stage that starts shifting
// again starts clean and gives nothing for its first frames, so while it
// warms up the wall keeps passing the unshifted sound, and then fades over
// to the stage's output; a pitch that returns to the unity band fades from
// the stage's output back to the unshifted sound before the stage is left.
// A wall that starts afresh (a new instance, a reset, wall 2 switched on)
// has nothing to fade from and uses the stage at once when its pitch asks.
// At a constant pitch the block is exactly the stage's output, or exactly
// the input.
//
// Threads: the audio thread (start also where the owner resets).
// Allocates nothing.
#pragma once

#include <cstdint>

class PitchShifter;

class PitchCrossfade {
public:
    // Samples a fresh stage runs before its output is faded in: its frame
    // (the latency), and a few hops more for the overlap to fill.
    static constexpr std::int32_t kWarmUp = 8192 + 2048;

    // A fresh start: shifting at once (the stage reset) when `shifting`,
    // otherwise unshifted.
    void start(bool shifting, PitchShifter& shifter);
    // Passes count samples of block, in place, through the stage as far as
    // the factor and the fades ask; `unshifted` holds count samples of room.
    // `fade` is the length of a crossfade in samples.
    void process(float factor, float* block, float* unshifted, std::int32_t count, std::int32_t fade,
                 PitchShifter& shifter);
    // True while the stage is in use (warming, fading or shifting).
    bool stageInUse() const { return mode != Mode::Unshifted; }

private:
    enum class Mode { Unshifted, Warming, FadingIn, Shifting, FadingOut };

    void follow(bool shifting, std::int32_t fade, PitchShifter& shifter);
    void mix(float* block, const float* unshifted, std::int32_t count, std::int32_t fade);

    Mode mode = Mode::Unshifted;
    std::int32_t position = 0;  // samples into the warm-up or the fade
    float lastFactor = 1.0f;    // the stage's factor while it fades out
};
