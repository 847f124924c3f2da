// SPDX-License-Identifier: ISC
#include "WavStream.h"

#include <bit>
#include <cstring>

namespace {

// The data size a stream's header gives, its length being unknown: as large
// as readers take without doubt (below 2 GiB), cut to whole frames. Readers
// go on to the end of the stream.
constexpr std::uint32_t kUnknownDataSize = 0x7FFFF000u;
// Standard WAVE format tags: integer PCM, IEEE float, and the extensible form that carries the
// real tag in its sub-format.
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// The rest of the sub-format GUID after its first two bytes (the format tag).
constexpr unsigned char kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// Channel-mask bits for the extensible chunk; channel counts other than 1 or 2 get a mask of 0.
constexpr std::uint32_t kSpeakerFrontCentre = 0x4, kSpeakersFrontLeftRight = 0x3;

// Little-endian: the lowest byte of value goes first, for `bytes` bytes.
void put(std::vector<unsigned char>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}
void put(std::vector<unsigned char>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(tag[i]));
}

}  // namespace

WavStream::WavStream(Samples s, int channelCount, int rate) : samples(s), channels(channelCount), sampleRate(rate) {}

int WavStream::bytesPerSample() const {
    switch (samples) {
        case Samples::Pcm16: return 2;
        case Samples::Pcm24: return 3;
        case Samples::Double: return 8;
        // Pcm32 and Float both take four bytes.
        default: return 4;
    }
}

std::vector<unsigned char> WavStream::header(std::optional<std::uint64_t> dataBytes) const {
    const bool isFloat = samples == Samples::Float || samples == Samples::Double;
    // Float keeps the plain float tag; integer samples use the extensible chunk when wider than 16
    // bits or on more than two channels.
    const bool extensible = !isFloat && (samples != Samples::Pcm16 || channels > 2);
    const int bits = 8 * bytesPerSample();
    const auto blockAlign = static_cast<std::uint32_t>(channels * bytesPerSample());
    // A missing or oversized length takes the unknown size cut to whole frames: for 24-bit stereo
    // (6-byte frames), 0x7FFFF000 leaves 4 over, so the size is 2147479548.
    const std::uint32_t dataSize = dataBytes && *dataBytes <= kUnknownDataSize
                                       ? static_cast<std::uint32_t>(*dataBytes)
                                       : kUnknownDataSize - kUnknownDataSize % blockAlign;
    const std::uint16_t tag = isFloat ? kFormatFloat : kFormatPcm;
    const std::uint32_t fmtSize = extensible ? 40 : isFloat ? 18 : 16;
    const bool fact = fmtSize > 16;  // every format but plain PCM has one
    // The RIFF header is 12 bytes, the fmt header 8, then the fmt body, a 12-byte fact chunk when
    // present and the data header 8: 44 bytes for 16-bit stereo, 58 for float, 80 extensible.
    const std::uint32_t headerSize = 12 + 8 + fmtSize + (fact ? 12 : 0) + 8;
    std::vector<unsigned char> h;
    put(h, "RIFF");
    // The RIFF size counts everything after its own 8-byte header.
    put(h, dataSize + headerSize - 8, 4);
    put(h, "WAVE");
    put(h, "fmt ");
    put(h, fmtSize, 4);
    put(h, extensible ? kFormatExtensible : tag, 2);
    put(h, static_cast<std::uint32_t>(channels), 2);
    put(h, static_cast<std::uint32_t>(sampleRate), 4);
    put(h, static_cast<std::uint64_t>(sampleRate) * blockAlign, 4);
    put(h, blockAlign, 2);
    put(h, static_cast<std::uint32_t>(bits), 2);
    // This is 0 for the 18-byte float chunk and 22 for the 40-byte extensible one.
    if (fmtSize > 16) put(h, fmtSize - 18, 2);  // the size of the extension
    if (extensible) {
        put(h, bits, 2);  // valid bits
        put(h, channels == 1 ? kSpeakerFrontCentre : channels == 2 ? kSpeakersFrontLeftRight : 0, 4);
        put(h, tag, 2);
        for (const unsigned char b : kGuidTail) h.push_back(b);
    }
    if (fact) {
        put(h, "fact");
        put(h, 4, 4);
        // The fact chunk holds the frame count.
        put(h, dataSize / blockAlign, 4);
    }
    put(h, "data");
    put(h, dataSize, 4);
    return h;
}

void WavStream::encode(const std::int32_t* words, std::size_t count, std::vector<unsigned char>& out) const {
    const int bytes = bytesPerSample();
    out.clear();
    out.reserve(count * static_cast<std::size_t>(bytes));
    // The unsigned shift keeps the top `bytes` bytes of each left-justified word, so a 24-bit
    // sample drops its low zero byte and keeps its sign in the highest byte written.
    for (std::size_t i = 0; i < count; ++i)
        put(out, static_cast<std::uint32_t>(words[i]) >> (32 - 8 * bytes), bytes);
}

void WavStream::encode(const float* x, std::size_t count, std::vector<unsigned char>& out) const {
    out.clear();
    out.reserve(count * static_cast<std::size_t>(bytesPerSample()));
    // Double widens each float before taking its bits; any other kind writes the float's own 32
    // bits.
    for (std::size_t i = 0; i < count; ++i) {
        if (samples == Samples::Double) put(out, std::bit_cast<std::uint64_t>(static_cast<double>(x[i])), 8);
        else put(out, std::bit_cast<std::uint32_t>(x[i]), 4);
    }
}
