// SPDX-License-Identifier: ISC
// Decides how much to keep rendering after the input ends, so that the
// reflections ring out. Either a fixed length (--tail SECONDS, kept whole
// but for the same fade at its end as the cap's),
// or until the output has stayed below -90 dBFS for a whole quiet window
// (the plug-in's delay-line length): then the output ends at the last frame
// above -90 dBFS, and the quiet frames after it are dropped. That mode is
// capped, because a loop with gains of 1 or more never decays; the last
// `fade` frames before the cap are faded out, so a cut does not click.
// Any thread; one object is used by one thread at a time (a render job's).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class TailDetector {
public:
    static constexpr float kQuietLevel = 3.16227766e-5f;  // -90 dBFS

    static TailDetector fixedLength(std::int64_t frames, std::int64_t fadeFrames = 0);
    static TailDetector untilQuiet(std::int64_t quietWindow, std::int64_t cap, std::int64_t fadeFrames = 0);

    using Sink = std::function<void(const float* interleaved, std::size_t frames)>;
    // Takes one block of tail output (interleaved, at most remaining()
    // frames; faded in place near the cap) and passes the frames that
    // belong to the output on to `sink`, in order and in as few calls as
    // possible (at most two per block); quiet frames are held back until a
    // louder one shows that they are not the end.
    void accept(float* interleaved, int channels, std::size_t frames, const Sink& sink);
    bool done() const { return finished; }
    std::int64_t rendered() const { return renderedFrames; }  // tail frames processed
    std::int64_t kept() const { return keptFrames; }          // tail frames passed on
    // How many frames the next block may have at most.
    std::int64_t remaining() const { return limit - renderedFrames; }
    // Whether the cap ended a tail that never stayed quiet for a whole
    // window, and its level there (linear): the peak over the fade before the
    // cut, or of the last frame above -90 dBFS if that was louder.
    bool capHit() const { return hitCap; }
    float levelAtCut() const { return cutPeak; }
    // Whether the output had already gone quiet when the cap came (only not
    // for as long as the quiet window): nothing was cut that sounded.
    bool quietAtCap() const { return hitCap && quietFrames >= std::max<std::int64_t>(fade, 1); }

private:
    // Fades a frame that lies within `fade` frames of the limit; returns its
    // peak before the fade (0 outside the fade).
    float fadeNearTheEnd(float* frame, std::size_t channels, std::int64_t at) const;
    // The frame's peak, infinite when a sample is NaN.
    static float frameLevel(const float* frame, std::size_t channels);
    TailDetector(std::int64_t window, std::int64_t limit, std::int64_t fade)
        : window(window), limit(limit), fade(fade), finished(limit <= 0) {}
    std::int64_t window;  // 0: fixed length
    std::int64_t limit;
    std::int64_t fade;
    std::int64_t renderedFrames = 0;
    std::int64_t keptFrames = 0;
    std::int64_t quietFrames = 0;
    std::vector<float> pending;  // quiet frames after the last loud one
    bool finished;
    bool hitCap = false;
    float cutPeak = 0.0f;
    float lastLoudLevel = 0.0f;
};
