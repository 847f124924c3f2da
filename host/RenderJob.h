// SPDX-License-Identifier: ISC
// `kelvorn render`: streams an input (file, standard input or the demo
// signal) through the plug-in in blocks, rings out the tail, and writes the
// output through a temporary file. Any thread: processing runs on the thread
// that calls renderFile, and jobs on different threads share nothing.
#pragma once

#include "AudioFileReader.h"
#include "JsonOutput.h"
#include "KelvornConstants.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

class HostedPlugin;

struct RenderOptions {
    std::optional<std::string> input;  // none: the built-in demo signal; "-": standard input
    std::string output;                // "-": standard output
    std::string folder;                // made, if missing, before the output is written into it
    std::optional<RawInput> raw;       // the inputs are raw samples (-t raw)
    std::optional<std::string> program;
    std::optional<std::string> preset;  // an .fxp or .fxb file
    std::vector<std::string> settings;  // NAME=VALUE
    int blockSize = 512;
    std::optional<double> tailSeconds;  // none: until quiet
    std::optional<std::string> format;
    bool quiet = false;           // no progress bar
    bool dither = true;           // TPDF dither on outputs of fewer than 24 bits
    double gainDb = 0.0;          // applied to the plug-in's output (--gain)
    // --norm: the peak level asked for, and the peak a first render found;
    // integer outputs keep a step of room for rounding and dither.
    std::optional<double> normDb;
    float measuredPeak = 0.0f;
    bool null = false;            // render and report, write nothing (--null)
    bool verbose = false;         // say what is chosen on stderr (-v)
    std::ostream* said = nullptr;  // where -v's lines go instead of stderr
    bool replaceExisting = true;  // false: an existing output is an error (folder mode without --overwrite)
    bool replaceOtherKind = false;  // an existing preset file may be replaced (--overwrite)
};

// The largest block this host passes: one delay-line length of Kelvorn.
inline constexpr int kMaxBlockSize = kelvorn::kCapacity;
// The quiet that ends Kelvorn's tail lasts as long as its delay line holds
// at 44.1 kHz, at every rate, or as long as its two delays add up to.
inline constexpr double kKelvornQuietSeconds = 3.0;
inline constexpr double kTailCapSeconds = 30.0;
inline constexpr double kTailFadeSeconds = 0.010;
// For other plug-ins, whose delay lines this host cannot know.
inline constexpr double kForeignQuietSeconds = 2.0;

struct RenderResult {
    std::string summary;                // one line for the user
    std::vector<std::string> warnings;  // one line each, for stderr
    bool toStdout = false;              // the audio went to standard output
    // For --json.
    std::string output, input, format;
    int channels = 0, sampleRate = 0;
    std::int64_t frames = 0, tailFrames = 0;
    double peakDbfs = 0.0;  // -inf for silence
    float peak = 0.0f;      // linear
    double overFullScaleDb = 0.0;  // 0 when not over
    bool clipped = false;   // over full scale in a format that clips
    std::int64_t clippedSamples = 0;  // samples clipped at full scale (linear PCM)
    bool tailCapHit = false;
    double levelAtCutDbfs = 0.0;
    Json json() const;
};

// Throws HostError on any failure; the output then does not exist (or keeps
// its previous contents).
RenderResult renderFile(HostedPlugin& plugin, const RenderOptions& options);
