// SPDX-License-Identifier: ISC
// The fixed renders that every module's output is compared by: the cases
// (program, parameters, signal, length), the inputs, the block lengths a
// host might use and the checksum of the output bits. The VST 2.4 and the
// VST3 render programs print the same lines from these, so a script can
// compare any two modules line by line. Plain functions; any thread.
#pragma once

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace render_cases {

// A reproducible noise source (32-bit LCG), uniform in [-amplitude, amplitude).
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state(seed) {}
    float next(float amplitude) {
        state = state * 1664525u + 1013904223u;
        return amplitude * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
    }

private:
    std::uint32_t state;
};

enum class Signal { Impulses, Noise };

// Left and right of one case's input.
inline void makeInput(Signal signal, std::int32_t rate, std::size_t frames, std::vector<float>& left,
                      std::vector<float>& right) {
    left.assign(frames, 0.0f);
    right.assign(frames, 0.0f);
    if (signal == Signal::Impulses) {
        // a click every 0.37 s, alternating sides and heights
        const auto spacing = static_cast<std::size_t>(rate) * 37 / 100;
        for (std::size_t i = 0, n = 0; i < frames; i += spacing, ++n) {
            (n % 2 ? right : left)[i] = n % 3 == 0 ? 1.0f : 0.5f;
        }
    } else {
        Noise noise(0x4b454c56u + static_cast<std::uint32_t>(rate));
        for (std::size_t i = 0; i < frames; ++i) {
            left[i] = noise.next(0.5f);
            right[i] = noise.next(0.25f);
        }
    }
}

inline std::uint64_t fnv1a(std::uint64_t h, const float* values, std::size_t count) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(values);
    for (std::size_t i = 0; i < count * sizeof(float); ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return h;
}

struct Case {
    std::string name;
    std::int32_t program;
    std::vector<std::pair<std::int32_t, float>> parameters;  // set after the program
    Signal signal;
    double seconds;
};

// Parameter numbers as the host sees them.
enum : std::int32_t { pInMix, pAngle, pW1Delay, pW1Gain, pW1Pitch, pW2Enable, pW2Delay, pW2Gain, pW2Pitch };

// Both walls shifted, up and down, with delays and gains away from any program.
inline const std::vector<std::pair<std::int32_t, float>> kBothWallsShifting = {
    {pInMix, 0.8f},  {pAngle, 0.3f},    {pW1Delay, 0.21f}, {pW1Gain, 0.55f}, {pW1Pitch, 0.62f},
    {pW2Enable, 1.0f}, {pW2Delay, 0.13f}, {pW2Gain, 0.45f}, {pW2Pitch, 0.2f}};

inline std::vector<Case> cases(std::int32_t rate) {
    std::vector<Case> all;
    const char* programNames[] = {"default", "3d-reverb", "walking-up", "echo", "talking-to-myself"};
    for (std::int32_t program = 0; program < 5; ++program) {
        all.push_back({std::string(programNames[program]) + "/impulses", program, {}, Signal::Impulses, 4.0});
        all.push_back({std::string(programNames[program]) + "/noise", program, {}, Signal::Noise, 4.0});
    }
    all.push_back({"both-walls-shifting/impulses", 0, kBothWallsShifting, Signal::Impulses, 6.0});
    // one long session per rate, on the program that shifts most
    all.push_back({"both-walls-shifting/noise", 0, kBothWallsShifting, Signal::Noise, rate == 48000 ? 60.0 : 20.0});
    return all;
}

inline constexpr std::int32_t kRates[] = {44100, 48000, 96000};

// Block lengths a host might use, taken in turn.
inline constexpr std::int32_t kBlocks[] = {512, 64, 1024, 333, 4096, 1};

// The length of block number `block` of a stream with `left` frames to go.
inline std::size_t blockLength(std::size_t block, std::size_t left) {
    const auto length = static_cast<std::size_t>(kBlocks[block % std::size(kBlocks)]);
    return length < left ? length : left;
}

// One line: "RATE CASE FRAMES CHECKSUM".
inline void printChecksum(std::int32_t rate, const Case& c, const std::vector<float>& left,
                          const std::vector<float>& right) {
    std::uint64_t h = 14695981039346656037ull;
    h = fnv1a(h, left.data(), left.size());
    h = fnv1a(h, right.data(), right.size());
    std::printf("%d %s %zu %016" PRIx64 "\n", static_cast<int>(rate), c.name.c_str(), left.size(), h);
    std::fflush(stdout);
}

}  // namespace render_cases
