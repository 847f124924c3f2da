// SPDX-License-Identifier: ISC
// A WAV file written front to back into a stream (a pipe, a terminal,
// standard output) that cannot seek back to fill in the lengths: the RIFF
// and data sizes say "unknown" (0xFFFFFFFF), as streaming tools write and
// read them, and samples follow as they come. 16-bit PCM in mono or stereo
// has the plain format chunk; wider samples and float have the extensible
// one. Any thread; one object is used by one thread at a time (a render job's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class WavStream {
public:
    enum class Samples { Pcm16, Pcm24, Pcm32, Float, Double };

    WavStream(Samples samples, int channels, int sampleRate);

    // The header, to be written first: with the lengths for `dataBytes` of
    // samples, or those streaming tools take for an unknown length.
    std::vector<unsigned char> header(std::optional<std::uint64_t> dataBytes = std::nullopt) const;
    // Integer samples left-justified in 32-bit words (as SampleQuantizer
    // gives them), as the data chunk holds them.
    void encode(const std::int32_t* words, std::size_t count, std::vector<unsigned char>& out) const;
    // Float samples, for Float and Double.
    void encode(const float* samples, std::size_t count, std::vector<unsigned char>& out) const;

    int bytesPerSample() const;

private:
    Samples samples;
    int channels;
    int sampleRate;
};
