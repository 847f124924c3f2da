// SPDX-License-Identifier: ISC
#include "TailDetector.h"

#include <algorithm>
#include <cmath>

// A negative length becomes 0, which finishes the detector at once; the fade is never longer than
// the tail.
TailDetector TailDetector::fixedLength(std::int64_t frames, std::int64_t fadeFrames) {
    frames = std::max<std::int64_t>(frames, 0);
    return TailDetector(0, frames, std::clamp<std::int64_t>(fadeFrames, 0, frames));
}

float TailDetector::fadeNearTheEnd(float* frame, std::size_t channels, std::int64_t at) const {
    // With a fade of 0, every frame lies before limit - fade, so the division below never meets a
    // zero divisor.
    if (at < limit - fade) return 0.0f;
    float peak = 0.0f;
    for (std::size_t c = 0; c < channels; ++c) {
        const float a = std::fabs(frame[c]);
        peak = std::isnan(a) ? INFINITY : std::max(peak, a);
    }
    // The gain falls linearly to 0 on the last frame: with limit 1000 and fade 10, frame 990 gets
    // 0.9 and frame 999 gets 0.
    const float gain = static_cast<float>(limit - 1 - at) / static_cast<float>(fade);
    for (std::size_t c = 0; c < channels; ++c) frame[c] *= gain;
    return peak;
}

float TailDetector::frameLevel(const float* frame, std::size_t channels) {
    float level = 0.0f;
    for (std::size_t c = 0; c < channels; ++c) {
        const float a = std::fabs(frame[c]);
        level = std::isnan(a) ? INFINITY : std::max(level, a);
    }
    return level;
}

TailDetector TailDetector::untilQuiet(std::int64_t quietWindow, std::int64_t cap, std::int64_t fadeFrames) {
    cap = std::max<std::int64_t>(cap, 0);
    // The window is at least 1, because a window of 0 marks fixed-length mode in accept.
    return TailDetector(std::max<std::int64_t>(quietWindow, 1), cap, std::clamp<std::int64_t>(fadeFrames, 0, cap));
}

void TailDetector::accept(float* x, int channels, std::size_t frames, const Sink& sink) {
    if (finished) return;
    const auto ch = static_cast<std::size_t>(channels);
    const std::size_t allowed =
        static_cast<std::size_t>(std::min<std::int64_t>(remaining(), static_cast<std::int64_t>(frames)));
    if (window == 0) {
        // Fixed length keeps every allowed frame, faded near the end, and passes them in one sink
        // call.
        for (std::size_t i = 0; i < allowed; ++i) fadeNearTheEnd(x + i * ch, ch, renderedFrames + static_cast<std::int64_t>(i));
        if (allowed > 0) sink(x, allowed);
        renderedFrames += static_cast<std::int64_t>(allowed);
        keptFrames += static_cast<std::int64_t>(allowed);
        if (renderedFrames >= limit) finished = true;
        return;
    }
    // Frames [0, kept) of this block belong to the output: passed on in one
    // piece after the quiet frames held back before them.
    std::size_t kept = 0;
    bool ended = false;
    for (std::size_t i = 0; i < allowed && !ended; ++i) {
        float* frame = x + i * ch;
        bool loud = false;
        // NaN counts as loud: it is not silence.
        for (std::size_t c = 0; c < ch; ++c)
            if (!(std::fabs(frame[c]) < kQuietLevel)) loud = true;
        const std::int64_t at = renderedFrames + static_cast<std::int64_t>(i);
        // Loudness is judged before the fade, and each faded frame's own peak feeds the level
        // reported at the cut.
        cutPeak = std::max(cutPeak, fadeNearTheEnd(frame, ch, at));
        if (loud) {
            lastLoudLevel = frameLevel(frame, ch);
            kept = i + 1;
            quietFrames = 0;
        } else if (++quietFrames >= window) {
            // quietFrames carries over between blocks; once it reaches the window the tail ends at
            // this frame and the held-back quiet frames are dropped, so the output ends at the
            // last loud frame.
            renderedFrames = at + 1;
            ended = true;
        }
    }
    if (kept > 0) {
        // Quiet frames held from earlier blocks go out first and in order, since a louder frame
        // has shown they are not the end.
        if (!pending.empty()) sink(pending.data(), pending.size() / ch);
        keptFrames += static_cast<std::int64_t>(pending.size() / ch + kept);
        pending.clear();
        sink(x, kept);
    }
    if (ended) {
        finished = true;
        pending.clear();
        return;
    }
    // The quiet frames after this block's last loud one wait for the next block.
    pending.insert(pending.end(), x + kept * ch, x + allowed * ch);
    renderedFrames += static_cast<std::int64_t>(allowed);
    if (renderedFrames >= limit) {
        finished = true;
        hitCap = true;  // the output never stayed quiet for a whole window
        // At the cap, the reported level is the louder of the fade's peak and the last loud frame.
        cutPeak = std::max(cutPeak, lastLoudLevel);
        pending.clear();
    }
}
