// An output written block by block into a temporary file and put into place
// only by commit(), so a failed or interrupted render never leaves a
// half-written output. Where the output goes (OutputTarget):
// - a regular file or a missing name: the temporary file is made beside it
//   and renamed over it, keeping an existing file's permissions; a symbolic
//   link is followed, so its target is replaced and the link stays;
// - standard output ("-", /dev/stdout, /dev/fd/N), a FIFO or a character
//   device: the temporary file is made in $TMPDIR and, once complete,
//   copied into it (the formats need a seekable file while they are written).
// Linear PCM is converted here (SampleQuantizer: rounded to the nearest
// value, clipped at full scale and counted, dithered if asked); float is
// written as is. No PEAK chunk (it holds a time
// stamp) and a fixed OGG stream serial number, so identical renders give
// identical bytes. Tracks the peak so the caller can say how far over full
// scale it went. Main thread only.
#pragma once

#include <sndfile.h>

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OutputFormat.h"
#include "SampleQuantizer.h"
#include "SignalSource.h"

struct OutputTarget {
    std::string name;      // as the user gave it, for messages
    std::string path;      // the file to replace, or the FIFO or device to open; empty for a descriptor
    int fd = -1;           // a descriptor of this process to write into (standard output)
    bool stream = false;   // written into, not replaced
    bool exists = false;   // a regular file that exists
    mode_t mode = 0;       // its permissions
    uid_t owner = 0;
    gid_t group = 0;
    bool toStdout() const { return fd == 1; }
};

// Throws HostError for a directory or anything that is neither a regular
// file, a FIFO nor a character device.
OutputTarget resolveOutputTarget(const std::string& name);

class AudioFileWriter {
public:
    // Throws HostError when the temporary file cannot be created.
    // `dither`: TPDF dither where the format's word is shorter than a float's
    // mantissa (SampleQuantizer::dithersByDefault).
    AudioFileWriter(const OutputTarget& target, const OutputFormat& format, int channels, int sampleRate,
                    const TextTags& tags = {}, bool dither = true);
    ~AudioFileWriter();  // without commit(): removes the temporary file
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    void write(const float* interleaved, std::size_t frames);
    // Closes the file and puts it into place.
    void commit();

    float peak() const { return peakValue; }
    // Samples clipped at full scale (linear PCM only).
    std::int64_t clippedSamples() const { return quantizer ? quantizer->clipped() : 0; }
    std::int64_t framesWritten() const { return written; }

    // libsndfile's virtual I/O over the temporary file; public for the callbacks.
    struct Io {
        int fd = -1;
        int error = 0;  // the first errno of a failed write
    };

private:
    void open(int sampleRate, const TextTags& tags);
    void release();  // closes everything and removes the temporary file
    [[noreturn]] void fail(const std::string& why);
    void deliver();

    OutputTarget target;
    OutputFormat format;
    std::string temporary;
    int channels;
    Io io;
    SNDFILE* file = nullptr;
    std::optional<SampleQuantizer> quantizer;  // for linear PCM
    std::vector<std::int32_t> words;
    float peakValue = 0.0f;
    std::int64_t written = 0;
};

// Gives every page of an OGG file the same stream serial number and fixes
// the page checksums (libsndfile picks a serial from the clock). Returns
// false if the file is not a well-formed OGG stream.
bool fixOggSerial(int fd, std::uint32_t serial);
