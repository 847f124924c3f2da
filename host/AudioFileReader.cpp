// SPDX-License-Identifier: ISC
#include "AudioFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CrashGuard.h"
#include "HostError.h"
#include "SndfileOpenLock.h"

namespace {

// What libsndfile makes of a length that no header gives (raw samples from
// a pipe): far beyond any real file.
constexpr std::int64_t kEndless = std::int64_t{1} << 40;

std::string trimmed(std::string why) {
    while (!why.empty() && (why.back() == '.' || why.back() == '\n' || why.back() == ' ')) why.pop_back();
    return why;
}

// Whether a pipe (standard input or a named FIFO) can be read as it comes:
// libsndfile reads WAV, AIFF and AU (and raw samples) from a pipe, but seeks
// in the others (FLAC loses its sync). The first bytes are looked at with
// tee(), which copies them out of the pipe without taking them. False when
// the descriptor is no pipe (a terminal, a socket, a device).
bool pipeReadableAsItComes(int fd, bool raw) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return false;
    if (raw) return true;
    int copy[2];
    if (pipe2(copy, O_CLOEXEC) != 0) return false;
    char head[4] = {};
    ssize_t got = 0;
    // A writer's first bytes usually come at once; a slow start gets a second.
    for (int tries = 0; tries < 100; ++tries) {
        got = tee(fd, copy[1], sizeof head, 0);
        if (got <= 0 || got >= static_cast<ssize_t>(sizeof head)) break;
        if (::read(copy[0], head, static_cast<size_t>(got)) != got) break;  // empty it for the next look
        usleep(10000);
    }
    if (got > 0 && ::read(copy[0], head, static_cast<size_t>(got)) != got) got = -1;
    close(copy[0]);
    close(copy[1]);
    if (got < static_cast<ssize_t>(sizeof head)) return false;  // empty, short or no answer: copied, and judged there
    for (const char* magic : {"RIFF", "RIFX", "FORM", ".snd"})
        if (std::memcmp(head, magic, sizeof head) == 0) return true;
    return false;
}

// A stream (standard input, a named FIFO, a device) as a descriptor
// libsndfile can read: itself when it is a file or a pipe it reads as it
// comes, otherwise copied into an unnamed temporary file. Takes `fd`.
int readableStream(int fd, const std::string& name, bool raw) {
    struct stat st {};
    if (fstat(fd, &st) != 0) throw HostError("cannot read " + name + ": " + std::string(std::strerror(errno)));
    if (S_ISREG(st.st_mode) || pipeReadableAsItComes(fd, raw)) return fd;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kelvorn-input-XXXXXX";
    const int copy = mkstemp(pattern.data());
    if (copy < 0) {
        close(fd);
        throw HostError("cannot keep " + name + " in a temporary file: " + std::string(std::strerror(errno)));
    }
    unlink(pattern.c_str());
    std::vector<char> buffer(1 << 16);
    std::string failure;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (CrashGuard::interrupted()) {
            failure = "interrupted; no output was written";
            break;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failure = "cannot read " + name + ": " + std::strerror(errno);
            break;
        }
        if (n == 0) break;
        if (::write(copy, buffer.data(), static_cast<size_t>(n)) != n) {
            failure = "cannot keep " + name + " in a temporary file: " + std::strerror(errno);
            break;
        }
    }
    close(fd);
    if (!failure.empty()) {
        close(copy);
        throw HostError(failure);
    }
    lseek(copy, 0, SEEK_SET);
    return copy;
}

}  // namespace

AudioFileReader::AudioFileReader(const std::string& filePath, const std::optional<RawInput>& raw) : path(filePath) {
    const std::string name = description();
    if (raw) {
        info.format = SF_FORMAT_RAW | raw->subtype;
        info.samplerate = raw->sampleRate;
        info.channels = raw->channels;
    }
    struct stat st {};
    if (path != "-" && stat(path.c_str(), &st) != 0)
        throw HostError("cannot read input '" + path + "': " + std::strerror(errno));
    if (path != "-" && S_ISDIR(st.st_mode)) throw HostError("cannot read input '" + path + "': it is a directory");
    int fd = -1;
    if (path == "-" || S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
        // A stream cannot seek: read as it comes, or copied first.
        const int opened = path == "-" ? dup(STDIN_FILENO) : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (opened < 0) throw HostError("cannot read input '" + name + "': " + std::strerror(errno));
        fd = readableStream(opened, path == "-" ? "standard input" : "input '" + path + "'", raw.has_value());
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) {
            close(fd);
            throw HostError("cannot read input '" + name + "': it is empty");
        }
    } else if (st.st_size == 0) {
        throw HostError("cannot read input '" + path + "': it is empty");
    }
    {
        const std::lock_guard opening(sndfileOpenLock());
        file = fd >= 0 ? sf_open_fd(fd, SFM_READ, &info, SF_TRUE) : sf_open(path.c_str(), SFM_READ, &info);
        if (!file) {
            if (fd >= 0) close(fd);
            // libsndfile says "Format not recognised" for files it cannot
            // decode and names system errors (permissions) otherwise.
            throw HostError("cannot read input '" + name + "': " + trimmed(sf_strerror(nullptr)));
        }
    }
    if (info.channels > 2) {
        const int n = info.channels;
        sf_close(file);
        file = nullptr;
        throw HostError("input '" + name + "' has " + std::to_string(n) +
                        " channels; kelvorn renders mono or stereo files only");
    }
    if (info.samplerate <= 0) {
        sf_close(file);
        file = nullptr;
        throw HostError("input '" + name + "' has no valid sample rate");
    }
    if (info.frames == 0) {
        sf_close(file);
        file = nullptr;
        throw HostError("input '" + name + "' holds no audio (0 frames)");
    }
    // A pipe without a length in its header (raw samples) reads as endless.
    if (info.frames >= kEndless) lengthUnknown = true;
    // libsndfile trusts the file's length over a header that promises more,
    // and says so only in its log ("data : 529200 (should be 16000)").
    char log[8192] = {};
    sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
    for (const char* line = log; line && *line; line = std::strchr(line, '\n') ? std::strchr(line, '\n') + 1 : nullptr) {
        const char* end = std::strchr(line, '\n');
        const std::string text(line, end ? static_cast<std::size_t>(end - line) : std::strlen(line));
        // Streaming writers (sox, ffmpeg into a pipe) put a huge "unknown"
        // size there; that promises nothing.
        if (text.rfind("data :", 0) != 0 && text.rfind("SSND :", 0) != 0) continue;
        if (std::strtoull(text.c_str() + 6, nullptr, 10) >= 0x7FFF0000ull) lengthUnknown = true;
        else if (text.find("(should be") != std::string::npos) headerPromisesMore = true;
    }
}

AudioFileReader::~AudioFileReader() {
    if (file) sf_close(file);
}

std::size_t AudioFileReader::read(float* interleaved, std::size_t wanted) {
    if (!readError.empty()) return 0;
    const sf_count_t got = sf_readf_float(file, interleaved, static_cast<sf_count_t>(wanted));
    if (got < static_cast<sf_count_t>(wanted) && sf_error(file) != SF_ERR_NO_ERROR) {
        const std::string why = trimmed(sf_strerror(file));
        if (framesRead + (got > 0 ? got : 0) == 0)
            throw HostError("error reading input '" + description() + "': " + why);
        readError = why.rfind("Error : ", 0) == 0 ? why.substr(8) : why.empty() ? "read error" : why;  // keep what was read; warned about at the end
    }
    const std::size_t n = got < 0 ? 0 : static_cast<std::size_t>(got);
    framesRead += static_cast<std::int64_t>(n);
    return n;
}

TextTags AudioFileReader::tags() const {
    TextTags t;
    for (int id = SF_STR_FIRST; id <= SF_STR_LAST; ++id) {
        if (id == SF_STR_SOFTWARE) continue;  // names what wrote the input, not the output
        const char* text = sf_get_string(file, id);
        if (text && *text) t.emplace_back(id, text);
    }
    return t;
}

std::vector<std::string> AudioFileReader::warnings() const {
    const bool short_ = headerPromisesMore || !readError.empty() ||
                        (info.frames > 0 && framesRead < info.frames && info.frames != SF_COUNT_MAX && !lengthUnknown);
    if (!short_) return {};
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f s", static_cast<double>(framesRead) / info.samplerate);
    std::string text = "input '" + description() + "' ends before its header says";
    if (!readError.empty()) text += " (" + readError + ")";
    text += "; read " + std::to_string(framesRead);
    if (!headerPromisesMore && frames() > framesRead) text += " of " + std::to_string(info.frames);
    return {text + " frames (" + seconds + ")"};
}
