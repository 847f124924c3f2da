#include "AudioFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CrashGuard.h"
#include "HostError.h"

namespace {

std::string dirOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The descriptor a name of this process's own streams stands for, or -1.
int descriptorName(const std::string& name) {
    if (name == "-" || name == "/dev/stdout" || name == "/proc/self/fd/1") return 1;
    if (name == "/dev/stderr" || name == "/proc/self/fd/2") return 2;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::string p = prefix;
        if (name.compare(0, p.size(), p) == 0 && name.size() > p.size() &&
            name.find_first_not_of("0123456789", p.size()) == std::string::npos)
            return std::atoi(name.c_str() + p.size());
    }
    return -1;
}

sf_count_t vioLength(void* user) {
    struct stat st {};
    return fstat(static_cast<AudioFileWriter::Io*>(user)->fd, &st) == 0 ? st.st_size : -1;
}
sf_count_t vioSeek(sf_count_t offset, int whence, void* user) {
    return lseek(static_cast<AudioFileWriter::Io*>(user)->fd, offset, whence);
}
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

std::uint32_t oggCrc(const unsigned char* data, std::size_t size) {
    static std::uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            table[i] = r;
        }
        ready = true;
    }
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) crc = (crc << 8) ^ table[((crc >> 24) & 0xFF) ^ data[i]];
    return crc;
}

bool readAll(int fd, void* buffer, std::size_t size, off_t at) {
    return pread(fd, buffer, size, at) == static_cast<ssize_t>(size);
}

}  // namespace

bool fixOggSerial(int fd, std::uint32_t serial) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    std::vector<unsigned char> page(27 + 255 + 255 * 255);
    off_t at = 0;
    while (at < st.st_size) {
        if (!readAll(fd, page.data(), 27, at) || std::memcmp(page.data(), "OggS", 4) != 0) return false;
        const std::size_t segments = page[26];
        if (!readAll(fd, page.data() + 27, segments, at + 27)) return false;
        std::size_t body = 0;
        for (std::size_t s = 0; s < segments; ++s) body += page[27 + s];
        const std::size_t size = 27 + segments + body;
        if (!readAll(fd, page.data() + 27 + segments, body, at + 27 + static_cast<off_t>(segments))) return false;
        for (int b = 0; b < 4; ++b) page[14 + b] = static_cast<unsigned char>(serial >> (8 * b));
        std::memset(page.data() + 22, 0, 4);
        const std::uint32_t crc = oggCrc(page.data(), size);
        for (int b = 0; b < 4; ++b) page[22 + b] = static_cast<unsigned char>(crc >> (8 * b));
        if (pwrite(fd, page.data(), 27, at) != 27) return false;
        at += static_cast<off_t>(size);
    }
    return true;
}

OutputTarget resolveOutputTarget(const std::string& name) {
    OutputTarget t;
    t.name = name;
    const int fd = descriptorName(name);
    if (fd >= 0) {
        t.fd = fd;
        t.stream = true;
        if (fd == 1) t.name = name == "-" ? "standard output" : name;
        return t;
    }
    const auto slash = name.find_last_of('/');
    if (name.empty() || slash == name.size() - 1) throw HostError("output '" + name + "' names a directory, not a file");
    // Follow symbolic links to the file they lead to: that file is replaced
    // and the links stay.
    std::string path = name;
    struct stat st {};
    for (int hops = 0; hops < 40 && descriptorName(path) < 0 && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
         ++hops) {
        std::vector<char> link(PATH_MAX + 1, '\0');
        const ssize_t n = readlink(path.c_str(), link.data(), PATH_MAX);
        if (n <= 0) break;
        const std::string to(link.data(), static_cast<std::size_t>(n));
        path = to[0] == '/' ? to : dirOf(path) + "/" + to;
    }
    const int fdFromLink = descriptorName(path);
    if (fdFromLink >= 0) {
        t.fd = fdFromLink;
        t.stream = true;
        return t;
    }
    t.path = path;
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return t;  // a new file
        throw HostError("cannot write output '" + name + "': " + std::strerror(errno));
    }
    if (S_ISDIR(st.st_mode)) throw HostError("output '" + name + "' is a directory");
    if (S_ISREG(st.st_mode)) {
        t.exists = true;
        t.mode = st.st_mode & 07777;
        t.owner = st.st_uid;
        t.group = st.st_gid;
        return t;
    }
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
        t.stream = true;
        return t;
    }
    throw HostError("output '" + name + "' is neither a regular file, a FIFO nor a character device");
}

AudioFileWriter::AudioFileWriter(const OutputTarget& outputTarget, const OutputFormat& outputFormat, int channelCount,
                                 int sampleRate, const TextTags& tags, bool dither)
    : target(outputTarget), format(outputFormat), channels(channelCount) {
    if (const int bits = format.pcmBits())
        quantizer.emplace(bits, channels, dither && SampleQuantizer::dithersByDefault(bits));
    std::string pattern;
    if (target.stream) {
        const char* tmp = std::getenv("TMPDIR");
        pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kelvorn-output-XXXXXX";
    } else {
        const auto slash = target.path.find_last_of('/');
        const std::string base = slash == std::string::npos ? target.path : target.path.substr(slash + 1);
        pattern = (slash == std::string::npos ? "" : target.path.substr(0, slash + 1)) + "." + base + ".kelvorn-XXXXXX";
    }
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    io.fd = mkstemp(name.data());
    if (io.fd < 0) throw HostError("cannot write output '" + target.name + "': " + std::strerror(errno));
    temporary = name.data();
    CrashGuard::setTemporaryFile(temporary.c_str());
    // mkstemp makes the file private; the output gets the usual permissions,
    // or those of the file it replaces.
    if (target.exists) {
        if (fchown(io.fd, target.owner, target.group) != 0) { /* not ours to give away: keep ours */ }
        fchmod(io.fd, target.mode);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(io.fd, 0666 & ~mask);
    }

    try {
        open(sampleRate, tags);
    } catch (...) {
        release();
        throw;
    }
}

void AudioFileWriter::open(int sampleRate, const TextTags& tags) {
    SF_INFO info{};
    info.format = format.format;
    info.channels = channels;
    info.samplerate = sampleRate;
    SF_VIRTUAL_IO vio{vioLength, vioSeek, vioRead, vioWrite, vioTell};
    file = sf_open_virtual(&vio, SFM_WRITE, &info, &io);
    if (!file) fail(sf_strerror(nullptr));
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);  // encodings converted by libsndfile itself
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    for (const auto& [id, text] : tags) sf_set_string(file, id, text.c_str());
}

AudioFileWriter::~AudioFileWriter() { release(); }

void AudioFileWriter::release() {
    if (file) sf_close(file);
    file = nullptr;
    if (io.fd >= 0) close(io.fd);
    io.fd = -1;
    if (!temporary.empty()) {
        unlink(temporary.c_str());
        CrashGuard::setTemporaryFile(nullptr);
        temporary.clear();
    }
}

void AudioFileWriter::fail(const std::string& why) {
    std::string text = io.error ? std::strerror(io.error) : why;
    while (!text.empty() && (text.back() == '.' || text.back() == '\n')) text.pop_back();
    throw HostError("cannot write output '" + target.name + "': " + text);
}

void AudioFileWriter::write(const float* interleaved, std::size_t frames) {
    const std::size_t n = frames * static_cast<std::size_t>(channels);
    for (std::size_t i = 0; i < n; ++i) {
        const float a = std::fabs(interleaved[i]);
        if (a > peakValue || std::isnan(a)) peakValue = std::isnan(a) ? INFINITY : a;
    }
    sf_count_t put = 0;
    if (quantizer) {
        words.resize(n);
        quantizer->convert(interleaved, words.data(), frames);
        put = sf_writef_int(file, words.data(), static_cast<sf_count_t>(frames));
    } else {
        put = sf_writef_float(file, interleaved, static_cast<sf_count_t>(frames));
    }
    if (put != static_cast<sf_count_t>(frames) || io.error) fail(sf_strerror(file));
    written += put;
}

void AudioFileWriter::commit() {
    sf_write_sync(file);
    const int closed = sf_close(file);
    file = nullptr;
    if (io.error || closed != 0) fail("the file could not be completed");
    if ((format.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG && !fixOggSerial(io.fd, 0x4B6C766Eu))
        fail("the OGG stream could not be completed");
    if (fsync(io.fd) != 0 && errno != EINVAL && errno != EROFS) fail(std::strerror(errno));
    if (target.stream) {
        deliver();
    } else {
        if (close(io.fd) != 0) {
            io.fd = -1;
            fail(std::strerror(errno));
        }
        io.fd = -1;
        if (rename(temporary.c_str(), target.path.c_str()) != 0)
            throw HostError("cannot move the output into place as '" + target.name + "': " + std::strerror(errno));
    }
    temporary.clear();
    CrashGuard::setTemporaryFile(nullptr);
}

// Copies the finished temporary file into the stream, then removes it.
void AudioFileWriter::deliver() {
    int out = target.fd;
    if (out < 0) {
        out = ::open(target.path.c_str(), O_WRONLY | O_CLOEXEC);
        if (out < 0) fail(std::strerror(errno));
    }
    std::vector<char> buffer(1 << 16);
    off_t at = 0;
    int error = 0;
    for (;;) {
        const ssize_t n = pread(io.fd, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) { error = errno; break; }
        if (n == 0) break;
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) { error = w < 0 ? errno : ENOSPC; break; }
            done += w;
        }
        if (error) break;
        at += n;
    }
    if (target.fd < 0 && close(out) != 0 && !error) error = errno;
    if (error) {
        io.error = error;
        fail(std::strerror(error));
    }
    close(io.fd);
    io.fd = -1;
    unlink(temporary.c_str());
}
