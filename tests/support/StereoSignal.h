// SPDX-License-Identifier: ISC
// A stereo stream for the tests: two channels of equal length, and the
// small signals and checks the effect's tests use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

struct StereoSignal {
    std::vector<float> left, right;
    explicit StereoSignal(std::size_t frames = 0) : left(frames, 0.0f), right(frames, 0.0f) {}
    std::size_t size() const { return left.size(); }
};

// One channel of reproducible noise in -0.5..0.5 with a full-scale sample at
// frame 3 (a click the reflections make easy to find).
inline std::vector<float> noiseChannel(std::size_t frames, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    std::vector<float> s(frames);
    for (float& x : s) x = dist(rng);
    if (frames > 3) s[3] = 1.0f;
    return s;
}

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
