// SPDX-License-Identifier: ISC
#include "ArrayEffect.h"

#include <algorithm>

#include "TailRule.h"

// work holds four blocks of kBlockFrames floats. processStretch uses them as two input rows and
// two output rows; tail uses them as silence, a two-block interleaved buffer and the left output.
ArrayEffect::ArrayEffect()
    : effect(std::make_unique<KelvornCore>()), work(std::make_unique<float[]>(4 * kBlockFrames)) {}

template <typename Sample>
void ArrayEffect::processStretch(const PlanarAudio<Sample>& in, Sample* out, std::int64_t from, std::int64_t to) {
    float* inLeft = work.get();
    float* inRight = inLeft + kBlockFrames;
    float* outLeft = inRight + kBlockFrames;
    float* outRight = outLeft + kBlockFrames;
    // For mono input, row 0 feeds both of the core's inputs.
    const int rightRow = in.channels == 2 ? 1 : 0;
    for (std::int64_t start = from; start < to; start += kBlockFrames) {
        // Each block is at most kBlockFrames frames; the last block of a stretch may be shorter.
        const std::int64_t n = std::min(kBlockFrames, to - start);
        for (std::int64_t i = 0; i < n; ++i) {
            inLeft[i] = static_cast<float>(in.at(0, start + i));
            inRight[i] = static_cast<float>(in.at(rightRow, start + i));
        }
        effect->process(inLeft, inRight, outLeft, outRight, static_cast<std::int32_t>(n));
        Sample* left = out + start;
        // out is planar: the left row comes first and the right row starts in.frames samples
        // later.
        Sample* right = out + in.frames + start;
        for (std::int64_t i = 0; i < n; ++i) {
            left[i] = static_cast<Sample>(outLeft[i]);
            right[i] = static_cast<Sample>(outRight[i]);
        }
    }
}

template <typename Sample>
void ArrayEffect::process(const PlanarAudio<Sample>& in, Sample* out, const ParameterEvents& events) {
    std::int64_t position = 0;
    std::size_t next = 0;
    while (true) {
        // Events are taken in the order given, and each is applied once position reaches its
        // frame. With events at frames 0 and 100 in 250 frames, the event at 0 is applied, 0 to
        // 100 is processed, the event at 100 is applied, then 100 to 250 is processed.
        while (next < events.size() && events.frames[next] <= position) {
            effect->setParameter(events.indices[next], events.values[next]);
            ++next;
        }
        // This check comes after the events, so events at exactly in.frames are still applied;
        // events later than that are never applied.
        if (position >= in.frames) break;
        const std::int64_t end = next < events.size() ? std::min(events.frames[next], in.frames) : in.frames;
        processStretch(in, out, position, end);
        position = end;
    }
}

template void ArrayEffect::process<float>(const PlanarAudio<float>&, float*, const ParameterEvents&);
template void ArrayEffect::process<double>(const PlanarAudio<double>&, double*, const ParameterEvents&);

std::vector<float> ArrayEffect::tail(double sampleRate, double seconds) {
    // A non-negative seconds gives a tail of fixed length; a negative value runs until the effect
    // goes quiet.
    TailDetector detector = seconds >= 0.0 ? fixedTail(seconds, sampleRate) : tailUntilQuiet(*effect, sampleRate);
    std::vector<float> frames;
    // Appends n interleaved stereo frames, which is 2 * n floats.
    const TailDetector::Sink keep = [&](const float* x, std::size_t n) { frames.insert(frames.end(), x, x + 2 * n); };
    float* silence = work.get();
    float* interleaved = silence + kBlockFrames;  // two blocks
    float* outLeft = interleaved + 2 * kBlockFrames;
    // The right output gets its own buffer, because the interleaved buffer already uses two of
    // work's four blocks.
    std::vector<float> outRight(kBlockFrames);
    std::fill(silence, silence + kBlockFrames, 0.0f);
    while (!detector.done()) {
        // Each pass processes at most kTailBlockFrames frames and never more than the detector
        // still wants.
        const auto n = static_cast<std::int32_t>(std::min(kTailBlockFrames, detector.remaining()));
        effect->process(silence, silence, outLeft, outRight.data(), n);
        for (std::int32_t i = 0; i < n; ++i) {
            interleaved[2 * i] = outLeft[i];
            interleaved[2 * i + 1] = outRight[i];
        }
        detector.accept(interleaved, 2, static_cast<std::size_t>(n), keep);
    }
    return frames;
}
