// SPDX-License-Identifier: ISC
// An input file read block by block through libsndfile (WAV, FLAC, AIFF,
// OGG and whatever else it reads), or a stream: standard input for "-", a
// named FIFO or a device. A pipe is read as it comes when it holds WAV,
// AIFF, AU or raw samples; any other format (FLAC, OGG, ...) is first kept
// in an unnamed temporary file, as libsndfile seeks in them.
// Mono or stereo only. Any thread; one object is used by one thread at a time (a render job's).
#pragma once

#include <sndfile.h>

#include <optional>

#include "SignalSource.h"

// Samples without a header (-t raw): what they are must be said.
struct RawInput {
    int sampleRate = 0;
    int channels = 0;
    int subtype = 0;  // libsndfile's, e.g. SF_FORMAT_FLOAT; little-endian
};

class AudioFileReader : public SignalSource {
public:
    // Throws HostError for a missing, unreadable or unsupported file, for
    // one without audio and for more than two channels.
    explicit AudioFileReader(const std::string& path, const std::optional<RawInput>& raw = std::nullopt);
    ~AudioFileReader() override;
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    int channels() const override { return info.channels; }
    int sampleRate() const override { return info.samplerate; }
    std::int64_t frames() const override { return lengthUnknown || info.frames == SF_COUNT_MAX ? -1 : info.frames; }
    std::size_t read(float* interleaved, std::size_t frames) override;
    int fileFormat() const override { return info.format; }
    std::string description() const override { return path == "-" ? "standard input" : path; }
    TextTags tags() const override;
    std::vector<std::string> warnings() const override;

private:
    std::string path;
    SF_INFO info{};
    SNDFILE* file = nullptr;
    bool headerPromisesMore = false;  // the header names more data than the file holds
    bool lengthUnknown = false;       // a streamed header's "unknown" length (0x7FFFF000 bytes or so), or none
    std::string readError;             // why reading stopped early
    std::int64_t framesRead = 0;
};
