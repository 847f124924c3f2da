// SPDX-License-Identifier: ISC
// A stereo stream for the tests: two channels of equal length, and the
// small signals and checks the effect's tests use.
#pragma once

#include <cstddef>
#include <vector>

struct StereoSignal {
    std::vector<float> left, right;
    explicit StereoSignal(std::size_t frames = 0) : left(frames, 0.0f), right(frames, 0.0f) {}
    std::size_t size() const { return left.size(); }
};

// An impulse at frame 0 of `frames` frames.
inline StereoSignal impulse(std::size_t frames, float left = 1.0f, float right = 0.0f) {
    StereoSignal s(frames);
    s.left[0] = left;
    s.right[0] = right;
    return s;
}

// Frames whose sample is not zero on either channel.
inline std::vector<std::size_t> nonZeroFrames(const StereoSignal& s) {
    std::vector<std::size_t> frames;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s.left[i] != 0.0f || s.right[i] != 0.0f) frames.push_back(i);
    return frames;
}
