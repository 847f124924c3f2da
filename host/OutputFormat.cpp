// SPDX-License-Identifier: ISC
#include "OutputFormat.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "HostError.h"

namespace {

// Each name --format accepts, paired with the libsndfile major format and subtype it writes.
struct NamedFormat {
    const char* name;
    int format;
};

// Order matters: formatNames lists these in this order, and when the chosen format cannot hold the
// input, chooseOutputFormat suggests the first entry here that fits.
constexpr NamedFormat kNamed[] = {
    {"wav16", SF_FORMAT_WAV | SF_FORMAT_PCM_16},    {"wav24", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
    {"wav32", SF_FORMAT_WAV | SF_FORMAT_PCM_32},    {"wavfloat", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
    {"flac16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},  {"flac24", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
    {"aiff16", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},  {"aiff24", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
    {"aifffloat", SF_FORMAT_AIFF | SF_FORMAT_FLOAT}, {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
};

// An extension kelvorn writes, with the major format it selects and the subtype used when the
// input's own cannot be carried into it.
struct Container {
    const char* extension;
    int major;
    int defaultSubtype;  // float where the container has it: reflections exceed full scale
    const char* name;
};

// Extensions that share a major (aif/aiff, ogg/oga) repeat it, so containerName returns the first
// one's name; extensionNames spells out these same extensions and has to stay in step with this
// list.
constexpr Container kContainers[] = {
    {"wav", SF_FORMAT_WAV, SF_FORMAT_FLOAT, "WAV"},    {"flac", SF_FORMAT_FLAC, SF_FORMAT_PCM_24, "FLAC"},
    {"aif", SF_FORMAT_AIFF, SF_FORMAT_FLOAT, "AIFF"},  {"aiff", SF_FORMAT_AIFF, SF_FORMAT_FLOAT, "AIFF"},
    {"ogg", SF_FORMAT_OGG, SF_FORMAT_VORBIS, "OGG"},   {"oga", SF_FORMAT_OGG, SF_FORMAT_VORBIS, "OGG"},
};

// Audio formats kelvorn does not write: naming one of these with --format
// of another kind is a contradiction, not just an unusual name.
constexpr const char* kForeignAudio[] = {"mp3", "opus", "m4a", "aac", "mp4", "wma", "au", "snd", "caf", "w64",
                                         "raw", "pcm", "mka", "ape", "wv", "aifc", "mp2", "ac3", "spx", "voc"};

// An exact, case-sensitive match, so callers pass lowerExtension's result; an empty or unknown
// extension gives nullptr.
const Container* containerFor(const std::string& ext) {
    for (const auto& c : kContainers)
        if (ext == c.extension) return &c;
    return nullptr;
}

// Every major in kNamed (WAV, FLAC, AIFF, OGG) also appears in kContainers, so "?" comes back only
// for another major.
const char* containerName(int major) {
    for (const auto& c : kContainers)
        if (c.major == major) return c.name;
    return "?";
}

// libsndfile's format check passes some formats its encoders then refuse
// (FLAC above 655350 Hz): a trial file written into nothing decides.
struct Discard {
    // `at` is the write position and `size` the furthest byte reached; no bytes are kept.
    sf_count_t at = 0, size = 0;
};
sf_count_t discardLength(void* d) { return static_cast<Discard*>(d)->size; }
// Any whence other than SEEK_SET or SEEK_CUR counts from the end: with size 44, seeking -4 from
// the end moves `at` to 40.
sf_count_t discardSeek(sf_count_t offset, int whence, void* user) {
    auto* d = static_cast<Discard*>(user);
    d->at = whence == SEEK_SET ? offset : whence == SEEK_CUR ? d->at + offset : d->size + offset;
    return d->at;
}
// Every read returns 0 bytes, so the encoder sees an empty file.
sf_count_t discardRead(void*, sf_count_t, void*) { return 0; }
// Writing after a seek back (a header rewrite, say) advances `at` but grows `size` only past its
// old maximum.
sf_count_t discardWrite(const void*, sf_count_t count, void* user) {
    auto* d = static_cast<Discard*>(user);
    d->at += count;
    d->size = std::max(d->size, d->at);
    return count;
}
sf_count_t discardTell(void* user) { return static_cast<Discard*>(user)->at; }

// The trial has two stages: sf_format_check rejects impossible combinations cheaply, then a real
// open for writing into Discard runs the encoder's own setup; it is closed at once with no frames
// written.
bool fits(int format, int channels, int sampleRate) {
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = sampleRate;
    if (!sf_format_check(&info)) return false;
    Discard sink;
    SF_VIRTUAL_IO vio{discardLength, discardSeek, discardRead, discardWrite, discardTell};
    // Null when the encoder refuses the channels or rate that sf_format_check accepted.
    SNDFILE* file = sf_open_virtual(&vio, SFM_WRITE, &info, &sink);
    if (!file) return false;
    sf_close(file);
    return true;
}

// The sample type an output takes from its input: the input's own when it is
// linear PCM of 16 bits or more, or float; 24-bit PCM for anything coarser or
// compressed (8-bit, u-law, A-law, ADPCM, MP3, Vorbis, ...), which would
// otherwise be carried into a lossy or legacy encoding.
int carriedSubtype(int inputFormat) {
    // The major-format bits are masked off, so only the sample encoding decides; DOUBLE is carried
    // along with the 16-, 24- and 32-bit PCM and FLOAT.
    switch (const int subtype = inputFormat & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_16:
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE: return subtype;
        default: return SF_FORMAT_PCM_24;
    }
}

// SFC_GET_FORMAT_INFO with a null handle only looks names up; a part libsndfile has no name for
// shows as "?".
std::string describe(int format) {
    SF_FORMAT_INFO major{}, sub{};
    major.format = format & SF_FORMAT_TYPEMASK;
    sub.format = format & SF_FORMAT_SUBMASK;
    sf_command(nullptr, SFC_GET_FORMAT_INFO, &major, sizeof major);
    sf_command(nullptr, SFC_GET_FORMAT_INFO, &sub, sizeof sub);
    return std::string(major.name ? major.name : "?") + ", " + (sub.name ? sub.name : "?");
}

}  // namespace

// Only FLOAT, DOUBLE and VORBIS count as non-integer; every other subtype counts as integer.
bool OutputFormat::isInteger() const {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE:
        case SF_FORMAT_VORBIS: return false;
        default: return true;
    }
}

// Signed and unsigned 8-bit both give 8; float, Vorbis and any other encoding give 0.
int OutputFormat::pcmBits() const {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: return 8;
        case SF_FORMAT_PCM_16: return 16;
        case SF_FORMAT_PCM_24: return 24;
        case SF_FORMAT_PCM_32: return 32;
        default: return 0;
    }
}

// Vorbis is added because isInteger counts it as non-integer, yet it clips at full scale when
// decoded.
bool OutputFormat::clipsWhenDecoded() const { return isInteger() || (format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS; }

// Any major other than FLAC, AIFF or OGG gives "wav".
std::string OutputFormat::extension() const {
    switch (format & SF_FORMAT_TYPEMASK) {
        case SF_FORMAT_FLAC: return "flac";
        case SF_FORMAT_AIFF: return "aiff";
        case SF_FORMAT_OGG: return "ogg";
        default: return "wav";
    }
}

// Joins kNamed's names with ", ", giving "wav16, wav24, ..." in table order.
std::string formatNames() {
    std::string names;
    for (const auto& f : kNamed) names += (names.empty() ? "" : ", ") + std::string(f.name);
    return names;
}

bool writesExtension(const std::string& extension) { return containerFor(extension) != nullptr; }

std::string extensionNames() { return ".wav, .flac, .aif, .aiff, .ogg or .oga"; }

// A dot must come after the last slash and must not start the last part: "dir.v/file", ".hidden"
// and "a/.x" give "", "Song.WAV" gives "wav", and "name." gives "" because nothing follows the
// dot.
std::string lowerExtension(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    if (dot == (slash == std::string::npos ? 0 : slash + 1)) return "";  // ".hidden" has no extension
    std::string ext = path.substr(dot + 1);
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

// There are three routes: an explicit --format, checked against the name's extension; an extension
// kelvorn writes, or a stream without one, with the input's subtype carried where it fits;
// otherwise a UsageError. Whichever route is taken, the result is then tried against the channels
// and rate.
OutputFormat chooseOutputFormat(const std::optional<std::string>& formatName, int inputFormat,
                                const std::string& outputPath, bool stream, int channels, int sampleRate,
                                const std::string& inputName) {
    const std::string ext = lowerExtension(outputPath);
    const Container* container = containerFor(ext);
    // A known foreign extension, so that --format can refuse a name such as "out.mp3".
    const bool foreign = std::find(std::begin(kForeignAudio), std::end(kForeignAudio), ext) != std::end(kForeignAudio);
    int format = 0;
    if (formatName) {
        // The loop does not stop at a match; the names are unique, so at most one entry sets
        // `format`.
        for (const auto& f : kNamed)
            if (*formatName == f.name) format = f.format;
        if (!format)
            throw UsageError("unknown output format '" + *formatName + "' (choose one of " + formatNames() + ")");
        const int major = format & SF_FORMAT_TYPEMASK;
        // Only a writable container of another major or a foreign extension is refused: --format
        // flac24 with "out.wav" fails and suggests ".flac", but "out.xyz" or no extension is
        // accepted.
        if ((container && container->major != major) || foreign)
            throw UsageError("--format " + *formatName + " writes " + containerName(major) + ", but the output name '" +
                             outputPath + "' asks for " + (container ? container->name : "." + ext) +
                             "; name the output ." + OutputFormat{format, ""}.extension() +
                             " or choose a --format that matches it");
    } else if (container || (stream && ext.empty())) {
        // A stream without an extension is written as WAV, falling back to float.
        const int major = container ? container->major : SF_FORMAT_WAV;
        const int fallback = container ? container->defaultSubtype : SF_FORMAT_FLOAT;
        const int withInputSubtype = major | carriedSubtype(inputFormat);
        // An inputFormat of 0 skips carrying. Traced: an 8-bit WAV input into ".flac" carries
        // PCM_24, giving FLAC 24-bit; a float input into ".flac" fails the trial and falls back to
        // FLAC PCM_24; 16-bit PCM into ".ogg" falls back to Vorbis.
        format = inputFormat && fits(withInputSubtype, channels, sampleRate) ? withInputSubtype : major | fallback;
    } else {
        throw UsageError("cannot tell the output format from '" + outputPath + "'" +
                         (ext.empty() ? std::string() : " (kelvorn does not write ." + ext + ")") +
                         ": end its name in " + extensionNames() + ", or use --format (" + formatNames() + ")");
    }
    // Needed even after the fallback, since a container's default can itself refuse the channels
    // or rate.
    if (!fits(format, channels, sampleRate)) {
        std::string instead;
        for (const auto& f : kNamed)
            if (instead.empty() && fits(f.format, channels, sampleRate)) instead = f.name;
        throw HostError((inputName.empty() ? std::string("the input") : "input '" + inputName + "'") + " has " +
                        std::to_string(channels) + (channels == 1 ? " channel" : " channels") + " at " +
                        std::to_string(sampleRate) + " Hz, which " + describe(format) + " cannot hold" +
                        (instead.empty() ? std::string() : "; --format " + instead + " can"));
    }
    // The description is libsndfile's names, e.g. "WAV (Microsoft), Signed 16 bit PCM".
    return OutputFormat{format, describe(format)};
}

std::string describeFormat(int format) { return describe(format); }
