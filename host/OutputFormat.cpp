#include "OutputFormat.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>

#include "HostError.h"

namespace {

struct NamedFormat {
    const char* name;
    int format;
};

constexpr NamedFormat kNamed[] = {
    {"wav16", SF_FORMAT_WAV | SF_FORMAT_PCM_16},    {"wav24", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
    {"wav32", SF_FORMAT_WAV | SF_FORMAT_PCM_32},    {"wavfloat", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
    {"flac16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},  {"flac24", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
    {"aiff16", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},  {"aiff24", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
    {"aifffloat", SF_FORMAT_AIFF | SF_FORMAT_FLOAT}, {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
};

struct Container {
    const char* extension;
    int major;
    int defaultSubtype;  // float where the container has it: reflections exceed full scale
    const char* name;
};

constexpr Container kContainers[] = {
    {"wav", SF_FORMAT_WAV, SF_FORMAT_FLOAT, "WAV"},    {"flac", SF_FORMAT_FLAC, SF_FORMAT_PCM_24, "FLAC"},
    {"aif", SF_FORMAT_AIFF, SF_FORMAT_FLOAT, "AIFF"},  {"aiff", SF_FORMAT_AIFF, SF_FORMAT_FLOAT, "AIFF"},
    {"ogg", SF_FORMAT_OGG, SF_FORMAT_VORBIS, "OGG"},   {"oga", SF_FORMAT_OGG, SF_FORMAT_VORBIS, "OGG"},
};

// Audio formats kelvorn does not write: naming one of these with --format
// of another kind is a contradiction, not just an unusual name.
constexpr const char* kForeignAudio[] = {"mp3", "opus", "m4a", "aac", "mp4", "wma", "au", "snd", "caf", "w64",
                                         "raw", "pcm", "mka", "ape", "wv", "aifc", "mp2", "ac3", "spx", "voc"};

const Container* containerFor(const std::string& ext) {
    for (const auto& c : kContainers)
        if (ext == c.extension) return &c;
    return nullptr;
}

const char* containerName(int major) {
    for (const auto& c : kContainers)
        if (c.major == major) return c.name;
    return "?";
}

bool fits(int format, int channels, int sampleRate) {
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = sampleRate;
    return sf_format_check(&info) != 0;
}

std::string describe(int format) {
    SF_FORMAT_INFO major{}, sub{};
    major.format = format & SF_FORMAT_TYPEMASK;
    sub.format = format & SF_FORMAT_SUBMASK;
    sf_command(nullptr, SFC_GET_FORMAT_INFO, &major, sizeof major);
    sf_command(nullptr, SFC_GET_FORMAT_INFO, &sub, sizeof sub);
    return std::string(major.name ? major.name : "?") + ", " + (sub.name ? sub.name : "?");
}

}  // namespace

bool OutputFormat::isInteger() const {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE:
        case SF_FORMAT_VORBIS: return false;
        default: return true;
    }
}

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

bool OutputFormat::clipsWhenDecoded() const { return isInteger() || (format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS; }

std::string OutputFormat::extension() const {
    switch (format & SF_FORMAT_TYPEMASK) {
        case SF_FORMAT_FLAC: return "flac";
        case SF_FORMAT_AIFF: return "aiff";
        case SF_FORMAT_OGG: return "ogg";
        default: return "wav";
    }
}

std::string formatNames() {
    std::string names;
    for (const auto& f : kNamed) names += (names.empty() ? "" : ", ") + std::string(f.name);
    return names;
}

std::string extensionNames() { return ".wav, .flac, .aif, .aiff, .ogg or .oga"; }

std::string lowerExtension(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    if (dot == (slash == std::string::npos ? 0 : slash + 1)) return "";  // ".hidden" has no extension
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

OutputFormat chooseOutputFormat(const std::optional<std::string>& formatName, int inputFormat,
                                const std::string& outputPath, bool stream, int channels, int sampleRate) {
    const std::string ext = lowerExtension(outputPath);
    const Container* container = containerFor(ext);
    const bool foreign = std::find(std::begin(kForeignAudio), std::end(kForeignAudio), ext) != std::end(kForeignAudio);
    int format = 0;
    if (formatName) {
        for (const auto& f : kNamed)
            if (*formatName == f.name) format = f.format;
        if (!format)
            throw UsageError("unknown output format '" + *formatName + "' (choose one of " + formatNames() + ")");
        const int major = format & SF_FORMAT_TYPEMASK;
        if ((container && container->major != major) || foreign)
            throw UsageError("--format " + *formatName + " writes " + containerName(major) + ", but the output name '" +
                             outputPath + "' asks for " + (container ? container->name : "." + ext) +
                             "; name the output ." + OutputFormat{format, ""}.extension() +
                             " or choose a --format that matches it");
    } else if (container || (stream && ext.empty())) {
        const int major = container ? container->major : SF_FORMAT_WAV;
        const int fallback = container ? container->defaultSubtype : SF_FORMAT_FLOAT;
        const int withInputSubtype = major | (inputFormat & SF_FORMAT_SUBMASK);
        format = inputFormat && fits(withInputSubtype, channels, sampleRate) ? withInputSubtype : major | fallback;
    } else {
        throw UsageError("cannot tell the output format from '" + outputPath + "'" +
                         (ext.empty() ? std::string() : " (kelvorn does not write ." + ext + ")") +
                         ": end its name in " + extensionNames() + ", or use --format (" + formatNames() + ")");
    }
    if (!fits(format, channels, sampleRate))
        throw HostError("output format " + describe(format) + " cannot hold " + std::to_string(channels) +
                        " channels at " + std::to_string(sampleRate) + " Hz");
    return OutputFormat{format, describe(format)};
}
