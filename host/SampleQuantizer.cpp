// SPDX-License-Identifier: ISC
#include "SampleQuantizer.h"

#include <algorithm>
#include <cmath>

namespace {
// How many of a channel's latest samples must lie on the output's grid
// before its dither pauses.
constexpr int kOnGridRun = 32;
static_assert(kOnGridRun == 32, "the run is kept as the bits of a 32-bit word");
}  // namespace

SampleQuantizer::SampleQuantizer(int wordBits, int channelCount, bool withDither)
    : bits(wordBits),
      channels(channelCount),
      dither(withDither),
      scale(std::ldexp(1.0, wordBits - 1)),
      offGrid(static_cast<std::size_t>(channelCount), 0u) {}

// Uniform in [0, 1), from a 64-bit xorshift generator.
double SampleQuantizer::nextDither() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<double>(state >> 11) * 0x1.0p-53;
}

void SampleQuantizer::convert(const float* in, std::int32_t* out, std::size_t frames) {
    const double highest = scale - 1.0;
    const int shift = 32 - bits;
    for (std::size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            const std::size_t k = i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c);
            double v = static_cast<double>(in[k]) * scale;
            if (std::isnan(v)) {
                ++clippedSamples;
                out[k] = 0;
                continue;
            }
            std::uint32_t& history = offGrid[static_cast<std::size_t>(c)];
            history = (history << 1) | (std::nearbyint(v) != v ? 1u : 0u);
            if (dither && history != 0) {
                const double a = nextDither();  // in this order, whatever the compiler
                v += a - nextDither();
            }
            double q = std::nearbyint(v);
            // Full scale itself (1.0) takes the highest value without a word,
            // as the positive side is one step short of it.
            if (q > scale || q < -scale) ++clippedSamples;
            q = std::clamp(q, -scale, highest);
            out[k] = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(q)) << shift);
        }
    }
}
