// SPDX-License-Identifier: ISC
#include "WallPath.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "KelvornConstants.h"
#include "ParameterMapping.h"
#include "PitchShifter.h"
#include "SubnormalFlush.h"
#include "UninitializedArray.h"

using namespace kelvorn;

namespace {

// A NaN or an infinity in a delay line would sound for ever; 0.0 instead.
inline float finiteOrZero(float value) { return std::fabs(value) <= FLT_MAX ? value : 0.0f; }

}  // namespace

WallPath::WallPath(std::int32_t capacity)
    : capacity(capacity),
      delayBuffer(makeUninitializedArray<float>(static_cast<std::size_t>(capacity))),
      scratch(makeUninitializedArray<float>(static_cast<std::size_t>(capacity))),
      writtenAhead(capacity) {
    std::fill_n(delayBuffer.get(), capacity, 0.0f);
}

void WallPath::write(const float* input, std::int32_t count, const WallValues& values, PitchShifter& shifter) {
    float* const block = scratch.get();
    for (std::int32_t i = 0; i < count; ++i) block[i] = flushed(finiteOrZero(input[i]));

    const float factor = pitchFactor(values.pitch.load(std::memory_order_relaxed));
    const bool shifting = factor != 1.0f;
    if (shifting) {
        // a stage left while bypassed holds frames of sound long gone
        if (!stageRunning) shifter.reset();
        shifter.shift(factor, count, kelvorn::kPitchFrameSize, kelvorn::kPitchStageRate, block, block);
    }
    stageRunning = shifting;

    const std::int32_t offset = delayOffset(capacity, values.delay.load(std::memory_order_relaxed));
    forgetPlayedUpTo(offset);
    writtenAhead = std::min(capacity, offset + count);
    std::int32_t position = readPosition + offset;
    if (position >= capacity) position -= capacity;

    float* const line = delayBuffer.get();
    for (std::int32_t i = 0; i < count; ++i) {
        // The gain is read for every sample so automation takes effect mid-block.
        const double g = gainFactor(values.gain.load(std::memory_order_relaxed));
        line[position] = finiteOrZero(narrowFlushed(g * static_cast<double>(block[i])));
        if (++position == capacity) position = 0;
    }
}

void WallPath::forgetPlayedUpTo(std::int32_t offset) {
    if (offset <= writtenAhead) return;
    silenceAhead(writtenAhead, offset - writtenAhead);
    writtenAhead = offset;
}

void WallPath::silenceAhead(std::int32_t start, std::int32_t count) {
    std::int32_t position = readPosition + start;
    if (position >= capacity) position -= capacity;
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
    stageRunning = false;
}
