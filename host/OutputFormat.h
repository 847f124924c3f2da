// SPDX-License-Identifier: ISC
// Which libsndfile format an output is written in: the one named by
// --format, otherwise the container its file name asks for (.wav, .flac,
// .aif/.aiff, .ogg/.oga) holding the input's sample type where that fits and
// is linear PCM of 16 bits or more or float (24-bit PCM for any other).
// A stream (standard output, a FIFO, a character device) without an
// extension gets WAV. Pure functions; any thread.
#pragma once

#include <optional>
#include <string>

struct OutputFormat {
    int format = 0;  // libsndfile major format | subtype
    std::string description;
    bool isInteger() const;       // clipped at full scale when written
    int pcmBits() const;          // the word length of linear PCM, 0 for any other encoding
    bool clipsWhenDecoded() const;  // integer, or lossy (decoders clip at full scale)
    std::string extension() const;  // the usual extension of its container, e.g. "wav"
};

// libsndfile's name of a format, e.g. "WAV (Microsoft), Signed 16 bit PCM".
std::string describeFormat(int format);

// The names --format accepts, e.g. "wav16, wav24, ...".
std::string formatNames();
// The extensions kelvorn writes, e.g. ".wav, .flac, ...".
std::string extensionNames();
// Whether kelvorn writes files of this (lower-case) extension.
bool writesExtension(const std::string& extension);
// The lower-case extension of a file name, "" when it has none.
std::string lowerExtension(const std::string& path);

// Throws UsageError for an unknown name, an output name whose extension is
// unknown (without --format) or contradicts --format; HostError naming the
// input (`inputName`, empty for the demo signal) and a --format that works
// when the format cannot hold its channels or rate.
OutputFormat chooseOutputFormat(const std::optional<std::string>& formatName, int inputFormat,
                                const std::string& outputPath, bool stream, int channels, int sampleRate,
                                const std::string& inputName = "");
