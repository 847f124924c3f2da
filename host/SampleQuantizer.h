// SPDX-License-Identifier: ISC
// Turns float samples into integer ones of a shorter word: scaled so that
// 1.0 is full scale, rounded to the nearest value, clipped at full scale
// (each sample beyond it counted; full scale itself is the highest value) and, where asked for, with triangular (TPDF)
// dither of +-1 LSB added before rounding. The dither comes from a generator
// with a fixed seed, so a render gives the same bytes each time. As a
// channel stays exactly on the output's grid (digital silence, or an input
// of the same word length passed through unchanged) for a while, its dither
// pauses, so silence stays silence. Not a number becomes 0 and counts as
// clipped. Any thread, one instance per stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class SampleQuantizer {
public:
    // Whether a float signal written with this many bits is dithered by
    // default: when the word is shorter than a float's 24-bit mantissa.
    static bool dithersByDefault(int bits) { return bits < 24; }

    SampleQuantizer(int bits, int channels, bool dither);

    // Writes each sample left-justified in a 32-bit word (the value in the
    // top `bits` bits, the rest zero), as libsndfile's integer writes take it.
    void convert(const float* interleaved, std::int32_t* out, std::size_t frames);

    std::int64_t clipped() const { return clippedSamples; }

private:
    double nextDither();

    int bits;
    int channels;
    bool dither;
    double scale;
    std::vector<std::uint32_t> offGrid;  // per channel: the last 32 samples' "not on the grid" bits
    std::uint64_t state = 0x4B656C766F726E31ull;
    std::int64_t clippedSamples = 0;
};
