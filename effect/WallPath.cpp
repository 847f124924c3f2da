// SPDX-License-Identifier: ISC
#include "WallPath.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "KelvornConstants.h"
#include "OutputCeiling.h"
#include "ParameterMapping.h"
#include "PitchShifter.h"
#include "SubnormalFlush.h"
#include "UninitializedArray.h"

using namespace kelvorn;

namespace {

// A NaN or an infinity in a delay line would sound for ever; 0.0 instead.
inline float finiteOrZero(float value) { return std::fabs(value) <= FLT_MAX ? value : 0.0f; }

using kelvorn::ParameterRamp;

// A glide ends where it is this close to its target.
constexpr double kGlideArrived = 1.0 / 1024.0;

}  // namespace

WallPath::WallPath(std::int32_t capacity)
    : capacity(capacity),
      delayBuffer(makeUninitializedArray<float>(static_cast<std::size_t>(capacity))),
      scratch(makeUninitializedArray<float>(static_cast<std::size_t>(capacity))),
      unshifted(makeUninitializedArray<float>(static_cast<std::size_t>(capacity))),
      writtenAhead(capacity) {
    std::fill_n(delayBuffer.get(), capacity, 0.0f);
    setMotion(motion);
}

void WallPath::setMotion(const MotionLengths& lengths) {
    motion = lengths;
    gainRamp.setLength(lengths.ramp);
    // a fade running when the rate changes finishes within the new length
    fadeInLeft = std::min(fadeInLeft, lengths.fade);
}

void WallPath::write(const float* input, std::int32_t count, const WallValues& values, PitchShifter& shifter) {
    float* const block = scratch.get();
    for (std::int32_t i = 0; i < count; ++i) block[i] = flushed(finiteOrZero(input[i]));

    const float factor = pitchFactor(values.pitch.load(std::memory_order_relaxed));
    const std::int32_t offset = delayOffset(capacity, values.delay.load(std::memory_order_relaxed));
    if (fresh) begin(factor, offset, gainFactor(values.gain.load(std::memory_order_relaxed)), shifter);
    pitch.process(factor, block, unshifted.get(), count, motion.fade, shifter);

    followDelay(offset);
    const std::int32_t faded = writeFadeIn(block, count, values);
    if (offsetNow == static_cast<double>(delayTarget))
        writeSteady(block, faded, count, values);
    else
        writeGliding(block, faded, count, values);
    writtenAhead = std::min(capacity, static_cast<std::int32_t>(std::floor(offsetNow)) + count);
}

void WallPath::begin(float factor, std::int32_t offset, float gain, PitchShifter& shifter) {
    fresh = false;
    pitch.start(factor != 1.0f, shifter);
    gainRamp.settle(gain);
    offsetNow = offset;
    delayTarget = offset;
    fadeInLeft = 0;
}

void WallPath::followDelay(std::int32_t offset) {
    if (fresh) {
        // a new wall starts at its delay; what lies before it is silence
        offsetNow = offset;
        delayTarget = offset;
        forgetPlayedUpTo(offset);
        return;
    }
    delayTarget = offset;
    if (offsetNow == static_cast<double>(offset)) {
        forgetPlayedUpTo(offset);
        return;
    }
    // a small change glides during the writes (once a jump's fade-in has
    // finished at its offset); a large one jumps now
    if (std::fabs(static_cast<double>(offset) - offsetNow) > motion.glideJump) jumpTo(offset);
}

std::int32_t WallPath::peekableAhead() const {
    return static_cast<std::int32_t>(std::floor(offsetNow));
}

void WallPath::jumpTo(std::int32_t offset) {
    const std::int32_t held = writtenAhead;
    const std::int32_t fade = motion.fade;
    const std::int32_t start = offset < held ? offset : std::max(held - fade, 0);
    const std::int32_t end = std::min(start + fade, held);
    fadeOutAhead(start, end - start);
    const std::int32_t silentEnd = std::min(std::max(held, offset + fade), capacity);
    if (silentEnd > end) silenceAhead(end, silentEnd - end);
    writtenAhead = std::max(writtenAhead, silentEnd);
    offsetNow = offset;
    fadeInLeft = fade;
}

void WallPath::fadeOutAhead(std::int32_t start, std::int32_t count) {
    float* const line = delayBuffer.get();
    for (std::int32_t k = 0; k < count; ++k) {
        const double w = 1.0 - static_cast<double>(k + 1) / static_cast<double>(count + 1);
        float& sample = line[wrapped(start + k)];
        sample = narrowFlushed(w * static_cast<double>(sample));
    }
}

// The value a sample stores at gain g: under the ceiling, finite.
inline float storedAt(double g, float sample) {
    return finiteOrZero(narrowFlushed(underCeiling(g * static_cast<double>(sample))));
}

// The gain is read for every sample so automation takes effect mid-block.
float WallPath::stored(float sample, const WallValues& values) {
    return storedAt(gainRamp.next(gainFactor(values.gain.load(std::memory_order_relaxed))), sample);
}

std::int32_t WallPath::writeFadeIn(const float* block, std::int32_t count, const WallValues& values) {
    const std::int32_t n = std::min(count, fadeInLeft);
    if (n == 0) return 0;
    float* const line = delayBuffer.get();
    std::int32_t position = wrapped(static_cast<std::int32_t>(offsetNow));
    for (std::int32_t k = 0; k < n; ++k, --fadeInLeft) {
        const float value = stored(block[k], values);
        const double w = static_cast<double>(motion.fade - fadeInLeft + 1) / static_cast<double>(motion.fade + 1);
        line[position] = finiteOrZero(
            narrowFlushed(underCeiling(static_cast<double>(line[position]) + w * static_cast<double>(value))));
        lastStored = line[position];
        if (++position == capacity) position = 0;
    }
    return n;
}

void WallPath::writeSteady(const float* block, std::int32_t from, std::int32_t count, const WallValues& values) {
    if (from >= count) return;
    float* const line = delayBuffer.get();
    std::int32_t position = wrapped(static_cast<std::int32_t>(offsetNow) + from);
    std::int32_t k = from;
    // A settled gain is still read for every sample, and only compared.
    if (gainRamp.settled()) {
        const float goal = gainRamp.target();
        for (; k < count; ++k) {
            if (!ParameterRamp::same(gainFactor(values.gain.load(std::memory_order_relaxed)), goal)) break;
            line[position] = storedAt(goal, block[k]);
            if (++position == capacity) position = 0;
        }
    }
    for (; k < count; ++k) {
        line[position] = stored(block[k], values);
        if (++position == capacity) position = 0;
    }
    lastStored = line[position == 0 ? capacity - 1 : position - 1];
}

double WallPath::glideStep(double offset, std::int32_t target) const {
    const double step =
        std::clamp((static_cast<double>(target) - offset) * motion.glideRate, -kGlideMaxSpeed, kGlideMaxSpeed);
    const double next = offset + step;
    if (std::fabs(static_cast<double>(target) - next) <= kGlideArrived) return static_cast<double>(target);
    // Never less than one sample but 0: a wall that feeds back must return
    // either its current reflection or, at 0, the one a line earlier.
    if (next < 1.0) return target == 0 ? 0.0 : 1.0;
    return next;
}

// Sample k lands at k + offset (fractional); every whole position between
// the previous sample's landing place and this one's takes the value
// between the two stored values, in proportion. The arithmetic sees only
// the offsets and small whole distances, never where the call began, so a
// stream cut into other calls lands the same bits.
void WallPath::writeGliding(const float* block, std::int32_t from, std::int32_t count, const WallValues& values) {
    float* const line = delayBuffer.get();
    double previousOffset = offsetNow;
    float previousValue = lastStored;
    for (std::int32_t k = from; k < count; ++k) {
        const double offset = glideStep(previousOffset, delayTarget);
        const float value = stored(block[k], values);
        const auto first = k + static_cast<std::int32_t>(std::floor(previousOffset));
        const auto last = k + static_cast<std::int32_t>(std::floor(offset));
        const double span = 1.0 + (offset - previousOffset);
        for (std::int32_t j = first; j <= last; ++j) {
            const double share = (static_cast<double>(j - k + 1) - previousOffset) / span;
            line[wrapped(j)] = static_cast<double>(j - k) == offset
                                   ? value
                                   : narrowFlushed(static_cast<double>(previousValue) +
                                                   share * (static_cast<double>(value) - previousValue));
        }
        previousOffset = offset;
        previousValue = value;
    }
    offsetNow = previousOffset;
    lastStored = previousValue;
}

void WallPath::forgetPlayedUpTo(std::int32_t offset) {
    if (offset <= writtenAhead) return;
    silenceAhead(writtenAhead, offset - writtenAhead);
    writtenAhead = offset;
}

void WallPath::silenceAhead(std::int32_t start, std::int32_t count) {
    const std::int32_t position = wrapped(start);
    const std::int32_t first = std::min(count, capacity - position);
    std::memset(delayBuffer.get() + position, 0, sizeof(float) * static_cast<std::size_t>(first));
    std::memset(delayBuffer.get(), 0, sizeof(float) * static_cast<std::size_t>(count - first));
}

void WallPath::read(float* output, std::int32_t count) {
    const float* const line = delayBuffer.get();
    for (std::int32_t i = 0; i < count; ++i) {
        output[i] = line[readPosition];
        if (++readPosition == capacity) readPosition = 0;
    }
    writtenAhead = std::max(writtenAhead - count, 0);
}

void WallPath::peekAdd(const float* input, float* output, std::int32_t count) const {
    const float* const line = delayBuffer.get();
    std::int32_t position = readPosition;
    for (std::int32_t i = 0; i < count; ++i) {
        output[i] = narrowFlushed(static_cast<double>(line[position]) + static_cast<double>(flushed(input[i])));
        if (++position == capacity) position = 0;
    }
}

// memset: all-zero bits are 0.0f, and an instrumented build keeps it one call
void WallPath::clear() {
    std::memset(delayBuffer.get(), 0, sizeof(float) * static_cast<std::size_t>(capacity));
    writtenAhead = capacity;  // silence is never sound already played
}

void WallPath::restart() {
    clear();
    fresh = true;
    fadeInLeft = 0;
}
