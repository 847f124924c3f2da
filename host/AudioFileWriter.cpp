// SPDX-License-Identifier: ISC
#include "AudioFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CrashGuard.h"
#include "HostError.h"
#include "SndfileOpenLock.h"
#include "WavFloatHeader.h"
#include "WavStream.h"

namespace {

// These five callbacks are libsndfile's virtual I/O over the output descriptor, each given the Io
// passed to sf_open_virtual. The length is the file's current size from fstat, or -1 when fstat
// fails.
sf_count_t vioLength(void* user) {
    struct stat st {};
    return fstat(static_cast<AudioFileWriter::Io*>(user)->fd, &st) == 0 ? st.st_size : -1;
}
// Seek and tell map straight onto lseek, so a descriptor that cannot seek hands libsndfile lseek's
// -1 as is.
sf_count_t vioSeek(sf_count_t offset, int whence, void* user) {
    return lseek(static_cast<AudioFileWriter::Io*>(user)->fd, offset, whence);
}
// Loops until `count` bytes have come, retrying on EINTR. It stops at end of file or an error and
// returns what it got, so a short count is the only sign of either.
sf_count_t vioRead(void* ptr, sf_count_t count, void* user) {
    auto* io = static_cast<AudioFileWriter::Io*>(user);
    sf_count_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(io->fd, static_cast<char*>(ptr) + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}
// Only the first failure is kept in io->error, and a write that takes nothing is recorded as
// ENOSPC. write() and commit() check the field after libsndfile returns, since libsndfile sees
// only the short count.
sf_count_t vioWrite(const void* ptr, sf_count_t count, void* user) {
    auto* io = static_cast<AudioFileWriter::Io*>(user);
    sf_count_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(io->fd, static_cast<const char*>(ptr) + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (!io->error) io->error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
    }
    return done;
}
sf_count_t vioTell(void* user) { return lseek(static_cast<AudioFileWriter::Io*>(user)->fd, 0, SEEK_CUR); }

// Built at compile time, most significant bit first and unreflected, to match oggCrc's shift to
// the left.
constexpr std::array<std::uint32_t, 256> oggCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i << 24;
        for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
        table[i] = r;
    }
    return table;
}

// Starts at 0 with no final inversion. Each byte is folded in against the top eight bits of the
// running value.
std::uint32_t oggCrc(const unsigned char* data, std::size_t size) {
    static constexpr std::array<std::uint32_t, 256> table = oggCrcTable();
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) crc = (crc << 8) ^ table[((crc >> 24) & 0xFF) ^ data[i]];
    return crc;
}

// pread reads at an absolute offset and leaves the descriptor's position alone; a short read
// counts as failure.
bool readAll(int fd, void* buffer, std::size_t size, off_t at) {
    return pread(fd, buffer, size, at) == static_cast<ssize_t>(size);
}

}  // namespace

// Walks the pages from offset 0. Each has a 27-byte header whose byte 26 counts its lacing bytes,
// and a body the size of the sum of those. For example, two lacing bytes of 255 and 10 give a body
// of 265 and a page of 27+2+265=294. The buffer fits the largest possible page.
bool fixOggSerial(int fd, std::uint32_t serial) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    std::vector<unsigned char> page(27 + 255 + 255 * 255);
    off_t at = 0;
    while (at < st.st_size) {
        // A page that is cut short or lacks "OggS" ends the walk with false; pages before it have
        // already been rewritten.
        if (!readAll(fd, page.data(), 27, at) || std::memcmp(page.data(), "OggS", 4) != 0) return false;
        const std::size_t segments = page[26];
        if (!readAll(fd, page.data() + 27, segments, at + 27)) return false;
        std::size_t body = 0;
        for (std::size_t s = 0; s < segments; ++s) body += page[27 + s];
        const std::size_t size = 27 + segments + body;
        if (!readAll(fd, page.data() + 27 + segments, body, at + 27 + static_cast<off_t>(segments))) return false;
        // The serial sits in bytes 14..17 and the checksum in 22..25, both little-endian. The
        // checksum is taken over the whole page with its own field zeroed.
        for (int b = 0; b < 4; ++b) page[14 + b] = static_cast<unsigned char>(serial >> (8 * b));
        std::memset(page.data() + 22, 0, 4);
        const std::uint32_t crc = oggCrc(page.data(), size);
        for (int b = 0; b < 4; ++b) page[22 + b] = static_cast<unsigned char>(crc >> (8 * b));
        // Only the header changed, so only its 27 bytes go back; the lacing and body stay as they
        // were.
        if (pwrite(fd, page.data(), 27, at) != 27) return false;
        at += static_cast<off_t>(size);
    }
    return true;
}

namespace {

// The samples of a WAV output that goes into a stream, written as they come;
// none for anything written through a temporary file first.
std::optional<WavStream::Samples> streamedSamples(const OutputTarget& target, const OutputFormat& format) {
    // Only WAV into a stream, in a subtype WavStream encodes, skips libsndfile; any other subtype
    // goes through libsndfile.
    if (!target.stream || (format.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV) return std::nullopt;
    switch (format.format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_16: return WavStream::Samples::Pcm16;
        case SF_FORMAT_PCM_24: return WavStream::Samples::Pcm24;
        case SF_FORMAT_PCM_32: return WavStream::Samples::Pcm32;
        case SF_FORMAT_FLOAT: return WavStream::Samples::Float;
        case SF_FORMAT_DOUBLE: return WavStream::Samples::Double;
        default: return std::nullopt;
    }
}

}  // namespace

AudioFileWriter::AudioFileWriter(const OutputTarget& target, const OutputFormat& outputFormat, int channelCount,
                                 int sampleRate, const TextTags& tags, bool dither, bool replaceOtherKind)
    : out(target, FileKind::Audio, "output", replaceOtherKind, streamedSamples(target, outputFormat).has_value()),
      format(outputFormat),
      channels(channelCount) {
    // A quantizer exists only when pcmBits() is nonzero. It dithers only when asked and when the
    // word width calls for it.
    if (const int bits = format.pcmBits())
        quantizer.emplace(bits, channels, dither && SampleQuantizer::dithersByDefault(bits));
    io.fd = out.descriptor();
    if (const auto samples = streamedSamples(target, format)) {
        stream.emplace(*samples, channels, sampleRate);
        // commit() rewrites the header here with the real lengths, but only when this is not -1.
        streamStart = lseek(io.fd, 0, SEEK_CUR);  // -1 for a pipe
        if (!target.discarded) CrashGuard::setStreaming(true);
        // The header goes out before any samples, and the return keeps libsndfile out entirely.
        if (const int error = out.writeAll(stream->header().data(), stream->header().size())) out.failWith(error);
        return;
    }
    SF_INFO info{};
    info.format = format.format;
    info.channels = channels;
    info.samplerate = sampleRate;
    SF_VIRTUAL_IO vio{vioLength, vioSeek, vioRead, vioWrite, vioTell};
    {
        const std::lock_guard opening(sndfileOpenLock());
        // Opened under the shared open lock; `io` is the user data the callbacks receive.
        file = sf_open_virtual(&vio, SFM_WRITE, &info, &io);
        if (!file) fail(sf_strerror(nullptr));
    }
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);  // encodings converted by libsndfile itself
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    for (const auto& [id, text] : tags) sf_set_string(file, id, text.c_str());
}

AudioFileWriter::~AudioFileWriter() {
    // Clears the streaming flag under the same condition the constructor set it.
    if (stream && !out.target().discarded) CrashGuard::setStreaming(false);
    if (file) sf_close(file);
}

void AudioFileWriter::fail(const std::string& why) {
    // A recorded write errno is handed to failWith before libsndfile's text reaches out.fail.
    if (io.error) out.failWith(io.error);
    out.fail(why);
}

void AudioFileWriter::write(const float* interleaved, std::size_t frames) {
    const std::size_t n = frames * static_cast<std::size_t>(channels);
    for (std::size_t i = 0; i < n; ++i) {
        const float a = std::fabs(interleaved[i]);
        // fabs of NaN is still NaN and fails the comparison, so the isnan test is needed; it makes
        // the peak infinite for good.
        if (a > peakValue || std::isnan(a)) peakValue = std::isnan(a) ? INFINITY : a;
    }
    if (quantizer) {
        // `words` is reused from block to block and only resized.
        words.resize(n);
        quantizer->convert(interleaved, words.data(), frames);
    }
    if (stream) {
        if (quantizer) stream->encode(words.data(), n, bytes);
        else stream->encode(interleaved, n, bytes);
        if (const int error = out.writeAll(bytes.data(), bytes.size())) out.failWith(error);
        written += static_cast<std::int64_t>(frames);
        return;
    }
    sf_count_t put = 0;
    if (quantizer) {
        put = sf_writef_int(file, words.data(), static_cast<sf_count_t>(frames));
    } else {
        put = sf_writef_float(file, interleaved, static_cast<sf_count_t>(frames));
    }
    // A short count or an errno recorded by vioWrite both end in fail().
    if (put != static_cast<sf_count_t>(frames) || io.error) fail(sf_strerror(file));
    written += put;
}

void AudioFileWriter::commit() {
    if (stream) {
        // A stream that is a file after all gets the real lengths.
        const std::uint64_t dataBytes = static_cast<std::uint64_t>(written) * channels * stream->bytesPerSample();
        const auto header = stream->header(dataBytes);
        if (streamStart >= 0 && pwrite(io.fd, header.data(), header.size(), streamStart) != static_cast<ssize_t>(header.size()))
            fail(std::strerror(errno));
        out.commit();
        return;
    }
    // No sf_write_sync: through virtual I/O it only calls fsync(-1);
    // OutputFile::commit syncs the real file.
    const int closed = sf_close(file);
    file = nullptr;
    if (io.error || closed != 0) fail("the file could not be completed");
    // The serial is fixed only after close, once libsndfile has written every page.
    if ((format.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG && !fixOggSerial(io.fd, 0x4B6C766Eu))
        fail("the OGG stream could not be completed");
    // Only WAV float or double, matched on the whole format value.
    if (format.format == (SF_FORMAT_WAV | SF_FORMAT_FLOAT) || format.format == (SF_FORMAT_WAV | SF_FORMAT_DOUBLE))
        widenFloatFormatChunk(io.fd);
    out.commit();
}
