// SPDX-License-Identifier: ISC
#include "PitchCrossfade.h"

#include <algorithm>
#include <cstring>

#include "KelvornConstants.h"
#include "PitchShifter.h"
#include "SubnormalFlush.h"

using kelvorn::narrowFlushed;

// Sets the mode at once, without a fade, from whether the pitch shifts; a shifting start also
// resets the shifter so its frames hold nothing from before.
void PitchCrossfade::start(bool shifting, PitchShifter& shifter) {
    position = 0;
    mode = shifting ? Mode::Shifting : Mode::Unshifted;
    if (shifting) shifter.reset();
}

void PitchCrossfade::follow(bool shifting, std::int32_t fade, PitchShifter& shifter) {
    switch (mode) {
        case Mode::Unshifted:
            // Moves the mode one step by whether the pitch shifts now; process calls it once per
            // block, before any sample is mixed.
            if (!shifting) return;
            // the stage was left behind: its frames hold sound long gone
            shifter.reset();
            mode = Mode::Warming;
            position = 0;
            return;
        case Mode::Warming:
            // While warming, the output is already the unshifted signal, so going back needs no
            // fade.
            if (!shifting) mode = Mode::Unshifted;
            return;
        case Mode::FadingIn:
            if (shifting) return;
            mode = Mode::FadingOut;
            // Reversing a fade keeps the weights continuous: with fade 220, fading in at position
            // 50 gives the unshifted signal 170/220, and fading out from position 170 gives it the
            // same 170/220. The min keeps the position within a fade that has shrunk.
            position = fade - std::min(position, fade);
            return;
        case Mode::Shifting:
            if (shifting) return;
            mode = Mode::FadingOut;
            position = 0;
            return;
        case Mode::FadingOut:
            if (!shifting) return;
            mode = Mode::FadingIn;
            position = fade - std::min(position, fade);
            return;
    }
}

void PitchCrossfade::process(float factor, float* block, float* unshifted, std::int32_t count, std::int32_t fade,
                             PitchShifter& shifter) {
    const bool shifting = factor != 1.0f;
    // A fade-out runs while the factor is already 1.0, so the shifter keeps using the last
    // shifting factor until the fade ends.
    if (shifting) lastFactor = factor;
    follow(shifting, fade, shifter);
    // In Unshifted the shifter is not run and its frames go stale, which is why follow resets it
    // when shifting resumes.
    if (mode == Mode::Unshifted) return;
    if (mode == Mode::Shifting) {
        shifter.shift(factor, count, kelvorn::kPitchFrameSize, kelvorn::kPitchStageRate, block, block);
        return;
    }
    // The shift works in place, so the unshifted copy is taken first for mix to blend against.
    std::memcpy(unshifted, block, sizeof(float) * static_cast<std::size_t>(count));
    shifter.shift(lastFactor, count, kelvorn::kPitchFrameSize, kelvorn::kPitchStageRate, block, block);
    mix(block, unshifted, count, fade);
}

// block holds the stage's output: per sample, what the mode makes of the two.
void PitchCrossfade::mix(float* block, const float* unshifted, std::int32_t count, std::int32_t fade) {
    for (std::int32_t i = 0; i < count; ++i) {
        switch (mode) {
            case Mode::Warming:
                block[i] = unshifted[i];
                // The dry signal passes through for kWarmUp samples while the shifter fills its
                // frames, and only then does the fade-in start.
                if (++position >= kWarmUp) {
                    mode = Mode::FadingIn;
                    position = 0;
                }
                break;
            case Mode::FadingIn:
                if (++position >= fade) {
                    mode = Mode::Shifting;
                } else {
                    const double w = static_cast<double>(position) / fade;
                    block[i] = narrowFlushed((1.0 - w) * unshifted[i] + w * block[i]);
                }
                break;
            case Mode::FadingOut:
                if (++position >= fade) {
                    mode = Mode::Unshifted;
                    block[i] = unshifted[i];
                } else {
                    const double w = static_cast<double>(position) / fade;
                    block[i] = narrowFlushed(w * unshifted[i] + (1.0 - w) * block[i]);
                }
                break;
            case Mode::Unshifted:
                block[i] = unshifted[i];
                break;
            case Mode::Shifting:
                break;
        }
    }
}
