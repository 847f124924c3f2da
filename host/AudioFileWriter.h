// SPDX-License-Identifier: ISC
// An audio output written block by block through libsndfile into an
// OutputFile (so a failed or interrupted render never leaves a half-written
// output), or, for WAV into a stream, as a WavStream straight into it so the
// reader gets the audio as it is rendered. Linear PCM is converted here (SampleQuantizer: rounded to the
// nearest value, clipped at full scale and counted, dithered if asked);
// float is written as is. No PEAK chunk (it holds a time stamp) and a fixed
// OGG stream serial number, so identical renders give identical bytes.
// Tracks the peak so the caller can say how far over full scale it went.
// Any thread; one object is used by one thread at a time (a render job's).
#pragma once

#include <sndfile.h>

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OutputFile.h"
#include "OutputFormat.h"
#include "SampleQuantizer.h"
#include "SignalSource.h"
#include "WavStream.h"

class AudioFileWriter {
public:
    // Throws HostError as OutputFile does, or when libsndfile cannot start
    // the file. `replaceOtherKind`: an existing preset file may be replaced.
    // `dither`: TPDF dither where the format's word is shorter than a float's
    // mantissa (SampleQuantizer::dithersByDefault).
    AudioFileWriter(const OutputTarget& target, const OutputFormat& format, int channels, int sampleRate,
                    const TextTags& tags = {}, bool dither = true, bool replaceOtherKind = false);
    ~AudioFileWriter();  // without commit(): nothing is put into place
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    void write(const float* interleaved, std::size_t frames);
    // Closes the file and puts it into place.
    void commit();

    float peak() const { return peakValue; }
    // Samples clipped at full scale (linear PCM only).
    std::int64_t clippedSamples() const { return quantizer ? quantizer->clipped() : 0; }
    std::int64_t framesWritten() const { return written; }

    // libsndfile's virtual I/O over the output file; public for the callbacks.
    struct Io {
        int fd = -1;
        int error = 0;  // the first errno of a failed write
    };

private:
    [[noreturn]] void fail(const std::string& why);

    OutputFile out;
    OutputFormat format;
    int channels;
    Io io;
    SNDFILE* file = nullptr;
    std::optional<SampleQuantizer> quantizer;  // for linear PCM
    std::vector<std::int32_t> words;
    std::optional<WavStream> stream;  // a WAV output written into a stream as it comes, without libsndfile
    off_t streamStart = -1;           // where its header is, when the stream can seek (a file)
    std::vector<unsigned char> bytes;
    float peakValue = 0.0f;
    std::int64_t written = 0;
};

// Gives every page of an OGG file the same stream serial number and fixes
// the page checksums (libsndfile picks a serial from the clock). Returns
// false if the file is not a well-formed OGG stream.
bool fixOggSerial(int fd, std::uint32_t serial);
