// SPDX-License-Identifier: ISC
#include "RenderJob.h"

#include "KelvornParameters.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>

#include "AudioFileReader.h"
#include "AudioFileWriter.h"
#include "CrashGuard.h"
#include "DemoSignal.h"
#include "HostError.h"
#include "HostedPlugin.h"
#include "OutputFolder.h"
#include "OutputFormat.h"
#include "PluginBuffers.h"
#include "PluginSettings.h"
#include "ProgressBar.h"
#include "TailDetector.h"

namespace {

// The output must never replace the input, whatever names lead to it
// (links, "./a.wav" and "a.wav"): compare the files themselves.
void refuseToOverwriteInput(const std::string& input, const std::string& output) {
    struct stat in {}, out {};
    if (input == "-" || output == "-") return;
    if (stat(input.c_str(), &in) == 0 && stat(output.c_str(), &out) == 0 && S_ISREG(out.st_mode) &&
        in.st_dev == out.st_dev && in.st_ino == out.st_ino)
        throw HostError("output '" + output + "' is the input file; kelvorn never overwrites its input");
}

// How long the output must stay quiet before the tail ends: the same time
// at every rate, or, for Kelvorn, longer when its delays add up to more (a
// reflection can follow that long after the last).
std::int64_t quietWindow(HostedPlugin& plugin, int rate) {
    if (!isKnownKelvorn(plugin)) return std::llround(kForeignQuietSeconds * rate);
    std::int64_t delays = 0;
    for (int i = 0; i < plugin.numParams(); ++i)
        delays += std::max<std::int32_t>(0, kelvornDelaySamples(i, plugin.getParameter(i)));
    return std::max<std::int64_t>(std::llround(kKelvornQuietSeconds * rate), delays + 1);
}

TailDetector makeTail(HostedPlugin& plugin, const RenderOptions& options, int rate) {
    const std::int64_t fade = std::max<std::int64_t>(1, std::llround(kTailFadeSeconds * rate));
    if (options.tailSeconds) return TailDetector::fixedLength(std::llround(*options.tailSeconds * rate), fade);
    return TailDetector::untilQuiet(quietWindow(plugin, rate), std::llround(kTailCapSeconds * rate), fade);
}

std::string seconds(std::int64_t frames, int rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(frames) / rate);
    return text;
}

double dbfs(double linear) { return linear > 0.0 ? 20.0 * std::log10(linear) : -INFINITY; }

std::string formatted(const char* format, double a, double b = 0.0) {
    char text[256];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// The gain that brings the measured peak to the level asked for, leaving
// integer outputs two steps of room for rounding and dither.
double normalizingGain(const RenderOptions& options, const OutputFormat& format) {
    const float peak = options.measuredPeak;
    if (!(peak > 0.0f) || !std::isfinite(peak)) return 0.0;  // silence or non-finite samples: left as they are
    double level = std::pow(10.0, *options.normDb / 20.0);
    if (const int bits = format.pcmBits()) level = std::min(level, 1.0 - std::ldexp(2.0, 1 - bits));
    return 20.0 * std::log10(level / peak);
}

// -v: one line each for the plug-in, input, output and tail, on stderr.
void sayWhatIsChosen(HostedPlugin& plugin, const SignalSource& source, const OutputTarget& target,
                     const OutputFormat& format, const RenderOptions& options) {
    const int rate = source.sampleRate();
    const int bits = format.pcmBits();
    std::string samples = bits == 0 ? "samples as they are"
                          : !SampleQuantizer::dithersByDefault(bits) || !options.dither
                              ? "rounded to the nearest value"
                              : "rounded with TPDF dither";
    std::ostream& said = options.said ? *options.said : std::cerr;
    said << "kelvorn: plug-in: " << plugin.identity().effectName << " (program " << plugin.currentProgram() << " \""
              << plugin.programName(plugin.currentProgram()) << "\")\n"
              << "kelvorn: input: " << source.description() << " ("
              << (source.fileFormat() ? describeFormat(source.fileFormat()) : std::string("generated")) << ", "
              << source.channels() << " ch, " << rate << " Hz"
              << (source.frames() > 0 ? ", " + seconds(source.frames(), rate) : std::string())
              << ")\n"
              << "kelvorn: output: " << target.name << " (" << format.description << ", " << samples
              << (options.gainDb != 0.0 ? formatted(", gain %+.2f dB", options.gainDb) : std::string()) << ")\n"
              << "kelvorn: tail: "
              << (options.tailSeconds ? formatted("%.2f s, faded out over its last 10 ms", *options.tailSeconds)
                                      : formatted("until %.1f s below -90 dBFS, at most %.0f s",
                                                  static_cast<double>(quietWindow(plugin, rate)) / rate, kTailCapSeconds))
              << "\n";
}

// The input (a file or the demo signal), once it is clear that the output
// replaces nothing it should not.
std::unique_ptr<SignalSource> openSource(const RenderOptions& options, const OutputTarget& target,
                                         const std::string& outputName) {
    std::unique_ptr<SignalSource> source;
    if (options.input) {
        source = std::make_unique<AudioFileReader>(*options.input, options.raw);
        refuseToOverwriteInput(*options.input, outputName);
    } else {
        // One file name alone names the output of the demo signal; if that
        // file exists, it is more likely an input whose output was forgotten
        // than something to replace.
        if (target.exists)
            throw HostError("'" + options.output + "' exists; with one file name kelvorn renders the demo signal into it " +
                            "and replaces no existing file (to render a file: kelvorn render IN OUT)");
        source = std::make_unique<DemoSignal>();
    }
    if (target.exists && !options.replaceExisting)
        throw HostError("output '" + options.output + "' exists; --overwrite replaces it");
    return source;
}

// Every channel that does not pass one to one is said once.
void addChannelWarnings(std::vector<std::string>& warnings, int numInputs, int numOutputs, int inChannels) {
    if (numInputs == 1 && inChannels == 2)
        warnings.push_back("the plug-in has 1 audio input: the input's two channels are mixed into it");
    if (numOutputs > 2)
        warnings.push_back("the plug-in has " + std::to_string(numOutputs) + " audio outputs: " +
                           (numOutputs == 3 ? "output 3 is" : "outputs 3 to " + std::to_string(numOutputs) + " are") +
                           " dropped (kelvorn writes the first two)");
}

// The whole input through the plug-in into the writer, block by block.
// Returns the input's length in frames; throws HostError for an empty input.
std::int64_t renderInput(HostedPlugin& plugin, SignalSource& source, PluginBuffers& buffers, AudioFileWriter& writer,
                         ProgressBar& progress, std::size_t block) {
    std::int64_t inputFrames = 0;
    for (;;) {
        const std::size_t n = source.read(buffers.interleavedInput(), block);
        if (n == 0) break;
        buffers.routeInput(n);
        buffers.process(plugin, n);
        writer.write(buffers.interleavedOutput(), n);
        inputFrames += static_cast<std::int64_t>(n);
        progress.update(inputFrames, 0);
        if (n < block) break;
    }
    if (inputFrames == 0) throw HostError("input '" + source.description() + "' holds no audio");
    return inputFrames;
}

// Silence through the plug-in for as long as the tail detector wants it.
void renderTail(HostedPlugin& plugin, PluginBuffers& buffers, TailDetector& tail, AudioFileWriter& writer,
                ProgressBar& progress, std::int64_t inputFrames, std::size_t block, int outChannels) {
    const TailDetector::Sink write = [&](const float* x, std::size_t n) { writer.write(x, n); };
    buffers.silenceInputs();
    while (!tail.done()) {
        const auto frames =
            static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(block), tail.remaining()));
        buffers.process(plugin, frames);
        tail.accept(buffers.interleavedOutput(), outChannels, frames, write);
        progress.update(inputFrames, tail.rendered());
    }
}

// What was rendered, and the summary line that says it.
void describeRender(RenderResult& result, const SignalSource& source, const OutputTarget& target,
                    const OutputFormat& format, const AudioFileWriter& writer, const TailDetector& tail,
                    int outChannels, bool null) {
    const int rate = source.sampleRate();
    result.toStdout = target.toStdout();
    result.output = target.name;
    result.input = source.description();
    result.format = format.description;
    result.channels = outChannels;
    result.sampleRate = rate;
    result.frames = writer.framesWritten();
    result.tailFrames = tail.kept();
    result.tailCapHit = tail.capHit();
    result.levelAtCutDbfs = dbfs(tail.levelAtCut());
    const std::string shape = std::to_string(outChannels) + (outChannels == 1 ? " channel, " : " channels, ") +
                              std::to_string(rate) + " Hz, " + seconds(writer.framesWritten(), rate) + " including a " +
                              seconds(tail.kept(), rate) + " tail";
    result.summary = null ? "rendered " + source.description() + " (" + shape + "), peak " +
                                formatted("%.2f dBFS", dbfs(writer.peak())) + "; nothing written (--null)"
                          : "wrote " + target.name + " (" + format.description + ", " + shape + ") from " +
                                source.description();
}

// A tail cut at the cap: said, with what may be missing.
void addTailWarning(RenderResult& result, HostedPlugin& plugin, const TailDetector& tail, const RenderOptions& options,
                    int rate) {
    // Delays longer than the cap (at low rates) leave it no chance to see the
    // quiet through; the output had gone quiet, but a reflection may follow.
    const std::int64_t window = quietWindow(plugin, rate);
    if (tail.quietAtCap() && !options.tailSeconds && window > std::llround(kTailCapSeconds * rate))
        result.warnings.push_back(formatted("the tail was cut at the %.0f s cap, quiet, before the plug-in's delays "
                                            "(%.1f s) had passed: a reflection may be missing; --tail SECONDS sets its length",
                                            kTailCapSeconds, static_cast<double>(window) / rate));
    else if (tail.capHit())
        result.warnings.push_back(
            std::isfinite(tail.levelAtCut())
                ? formatted("the tail was cut at the %.0f s cap while still at %.1f dBFS (faded out over the last 10 ms); "
                            "--tail SECONDS sets its length",
                            kTailCapSeconds, dbfs(tail.levelAtCut()))
                : formatted("the tail was cut at the %.0f s cap while the plug-in produced non-finite samples", kTailCapSeconds));
}

// The output's peak, and the samples clipped or that a decoder will clip.
void addLevels(RenderResult& result, const OutputFormat& format, const AudioFileWriter& writer) {
    const float peak = writer.peak();
    result.peak = peak;
    result.peakDbfs = dbfs(peak);
    result.overFullScaleDb = peak > 1.0f ? dbfs(peak) : 0.0;
    result.clippedSamples = writer.clippedSamples();
    const std::string count = std::to_string(result.clippedSamples) +
                              (result.clippedSamples == 1 ? " sample was clipped" : " samples were clipped");
    if (format.clipsWhenDecoded() && peak > 1.0f) {
        result.clipped = true;
        const double over = dbfs(peak);
        if (!std::isfinite(peak))
            result.warnings.push_back(format.isInteger() ? "the plug-in produced non-finite samples; " + count
                                                         : "the plug-in produced non-finite samples; decoders will clip them");
        else if (format.isInteger())
            result.warnings.push_back(formatted("the output went %.1f dB over full scale (peak %+.1f dBFS); ", over, over) +
                                      count + "; --format wavfloat keeps the peaks");
        else
            result.warnings.push_back(formatted("the output went %.1f dB over full scale (peak %+.1f dBFS); it will clip "
                                                "when the OGG file is decoded; --format wavfloat keeps the peaks", over, over));
    } else if (result.clippedSamples > 0) {
        // At full scale itself, or pushed over it by the dither.
        result.clipped = true;
        result.warnings.push_back(count + " at full scale");
    }
}

}  // namespace

Json RenderResult::json() const {
    return {{"output", output},
            {"input", input},
            {"format", format},
            {"channels", channels},
            {"sample_rate", sampleRate},
            {"frames", frames},
            {"seconds", jsonNumber(static_cast<double>(frames) / sampleRate)},
            {"tail_frames", tailFrames},
            {"tail_seconds", jsonNumber(static_cast<double>(tailFrames) / sampleRate)},
            {"tail_cap_hit", tailCapHit},
            {"level_at_cut_dbfs", tailCapHit ? jsonNumber(levelAtCutDbfs, "%.2f") : Json()},
            // null for silence and for non-finite samples; the next field tells them apart
            {"peak_dbfs", jsonNumber(peakDbfs, "%.2f")},
            {"non_finite_samples", !std::isfinite(peak)},
            {"over_full_scale_db", jsonNumber(overFullScaleDb, "%.2f")},
            {"clipped", clipped},
            {"clipped_samples", clippedSamples}};
}

RenderResult renderFile(HostedPlugin& plugin, const RenderOptions& options) {
    const AEffect& record = plugin.record();
    const int numInputs = record.numInputs;
    const int numOutputs = record.numOutputs;
    if (numInputs < 1)
        throw HostError("the plug-in has no audio input (an instrument or generator?); kelvorn renders audio through "
                        "effects");

    const std::string outputName = options.null ? "/dev/null" : options.output;
    OutputTarget target = resolveOutputTarget(outputName);
    if (options.null) {
        target.name = "nothing (--null)";
        target.discarded = true;  // a stop leaves nothing behind that anyone reads
    }
    const std::unique_ptr<SignalSource> source = openSource(options, target, outputName);
    const int rate = source->sampleRate();
    const int inChannels = source->channels();
    const int outChannels = std::min(numOutputs, 2);
    const OutputFormat format =
        chooseOutputFormat(options.format, source->fileFormat(), outputName, target.stream, outChannels, rate,
                           options.input ? source->description() : "");

    RenderResult result;
    result.warnings = applySettings(plugin, options.program, options.preset, options.settings, rate);
    addChannelWarnings(result.warnings, numInputs, numOutputs, inChannels);

    const std::size_t block = static_cast<std::size_t>(options.blockSize);
    const double gainDb = options.normDb ? normalizingGain(options, format) : options.gainDb;
    PluginBuffers buffers(numInputs, numOutputs, inChannels, outChannels, block, gainDb);
    if (options.verbose) {
        RenderOptions said = options;
        said.gainDb = gainDb;
        sayWhatIsChosen(plugin, *source, target, format, said);
    }
    if (!options.folder.empty()) makeOutputFolder(options.folder);
    AudioFileWriter writer(target, format, outChannels, rate, source->tags(), options.dither,
                           options.replaceOtherKind);
    TailDetector tail = makeTail(plugin, options, rate);
    ProgressBar progress(source->frames(), rate, !options.quiet);

    plugin.start(static_cast<float>(rate), options.blockSize);
    const std::int64_t inputFrames = renderInput(plugin, *source, buffers, writer, progress, block);
    renderTail(plugin, buffers, tail, writer, progress, inputFrames, block, outChannels);
    plugin.stop();
    writer.commit();

    for (const auto& w : source->warnings()) result.warnings.push_back(w);
    describeRender(result, *source, target, format, writer, tail, outChannels, options.null);
    addTailWarning(result, plugin, tail, options, rate);
    addLevels(result, format, writer);
    return result;
}
