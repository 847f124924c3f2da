// SPDX-License-Identifier: ISC
#include "FileRender.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>

#include "ArrayEffect.h"
#include "AudioFileReader.h"
#include "AudioFileWriter.h"
#include "HostError.h"
#include "OutputFile.h"
#include "OutputFormat.h"
#include "SettingValue.h"
#include "TailRule.h"

namespace {

constexpr std::size_t kBlock = 512;  // the command's default block

// The command's writer touches process-wide state as it starts and commits
// a file (the crash guard's slot for the temporary file, the OGG checksum
// table built on first use), written for a command with one render at a
// time: renders on several threads take turns there.
std::mutex& writerTurns() {
    // A function-local static is constructed once, even if the first calls race, so every render
    // shares this one mutex.
    static std::mutex turns;
    return turns;
}

// Compares device and inode, so the input reached by another path or through a hard link is still
// caught. It fires only when both stats succeed and the output is a regular file; otherwise the
// render goes on.
void refuseToOverwriteInput(const std::string& input, const std::string& output) {
    struct stat in {}, out {};
    if (stat(input.c_str(), &in) == 0 && stat(output.c_str(), &out) == 0 && S_ISREG(out.st_mode) &&
        in.st_dev == out.st_dev && in.st_ino == out.st_ino)
        throw HostError("output '" + output + "' is the input file; kelvorn never overwrites its input");
}

// Every setting is converted first, so a refused one throws before the program or any parameter
// changes. The program is then set before the values, so the settings land on top of it.
void applySettings(KelvornCore& core, const FileRenderOptions& options, double rate) {
    std::vector<std::pair<int, float>> values;  // all checked before anything changes
    for (const FileSetting& s : options.settings)
        values.emplace_back(s.index, s.isText ? settingFromText(s.index, s.text, rate) : settingFromNumber(s.index, s.number));
    if (options.program) core.setProgram(*options.program);
    for (const auto& [index, value] : values) core.setParameter(index, value);
}

// One block through the core, interleaved stereo out with the gain applied.
class StereoBlock {
public:
    // The decibels become a factor once, e.g. -6 dB gives about 0.501. in and out hold one block
    // of interleaved stereo; planar holds four rows of kBlock: left and right input, then left and
    // right output.
    explicit StereoBlock(double gainDb)
        : gainDb(gainDb), gain(static_cast<float>(std::pow(10.0, gainDb / 20.0))), in(2 * kBlock), planar(4 * kBlock),
          out(2 * kBlock) {}

    float* interleavedInput() { return in.data(); }
    float* interleavedOutput() { return out.data(); }

    // The first n frames of the interleaved input (1 or 2 channels) through the core.
    void process(KelvornCore& core, std::size_t n, int inChannels) {
        float* left = planar.data();
        float* right = left + kBlock;
        for (std::size_t i = 0; i < n; ++i) {
            left[i] = in[i * inChannels];
            right[i] = in[i * inChannels + (inChannels == 2 ? 1 : 0)];
        }
        run(core, n);
    }
    void processSilence(KelvornCore& core, std::size_t n) {
        // Only the two input rows are zeroed; the core overwrites the output rows.
        std::fill(planar.begin(), planar.begin() + 2 * kBlock, 0.0f);
        run(core, n);
    }

private:
    // The gain is applied after interleaving. It is skipped at exactly 0 dB, so unscaled output is
    // left untouched.
    void run(KelvornCore& core, std::size_t n) {
        float* left = planar.data();
        float* outLeft = left + 2 * kBlock;
        float* outRight = outLeft + kBlock;
        core.process(left, left + kBlock, outLeft, outRight, static_cast<std::int32_t>(n));
        for (std::size_t i = 0; i < n; ++i) {
            out[2 * i] = outLeft[i];
            out[2 * i + 1] = outRight[i];
        }
        if (gainDb != 0.0)
            for (std::size_t i = 0; i < 2 * n; ++i) out[i] *= gain;
    }

    double gainDb;
    float gain;
    std::vector<float> in, planar, out;
};

// The gain that brings the measured peak to the level asked for, leaving
// integer outputs two steps of room for rounding and dither (the command's
// rule in host/RenderJob.cpp).
double normalizingGain(double normDb, float peak, const OutputFormat& format) {
    if (!(peak > 0.0f) || !std::isfinite(peak)) return 0.0;  // silence or non-finite samples: left as they are
    // For example, -1 dB asks for a level of about 0.891. With a peak of 0.5 the result is
    // 20·log10(1.782), about +5.0 dB.
    double level = std::pow(10.0, normDb / 20.0);
    // Formats with no PCM bit depth report 0 and are not capped. At 16 bits the cap is 1 - 2^-14,
    // about 0.99994, so it only matters for targets near 0 dB.
    if (const int bits = format.pcmBits()) level = std::min(level, 1.0 - std::ldexp(2.0, 1 - bits));
    return 20.0 * std::log10(level / peak);
}

FileRenderResult renderOnce(const std::string& input, const std::string& output, const FileRenderOptions& options,
                            std::optional<float> measuredPeak);

}  // namespace

// Without normDb there is a single render. With it, a measuring pass writes float WAV into
// /dev/null, so no file is kept and no integer format is involved; its peak then sets the second
// pass's gain.
FileRenderResult renderAudioFile(const std::string& input, const std::string& output, const FileRenderOptions& options) {
    if (!options.normDb) return renderOnce(input, output, options, std::nullopt);
    FileRenderOptions measure = options;
    measure.normDb.reset();
    measure.format = "wavfloat";
    const float peak = renderOnce(input, "/dev/null", measure, std::nullopt).peak;
    return renderOnce(input, output, options, peak);
}

namespace {

FileRenderResult renderOnce(const std::string& input, const std::string& output, const FileRenderOptions& options,
                            std::optional<float> measuredPeak) {
    // "-" is refused for either side before any file is opened.
    if (input == "-" || output == "-") throw HostError("render() reads and writes files; standard input and output are the command's");
    const OutputTarget target = resolveOutputTarget(output);
    AudioFileReader source(input);
    // Runs after the reader has opened the input, so the input exists when it is compared.
    refuseToOverwriteInput(input, output);
    const int rate = source.sampleRate();
    const int inChannels = source.channels();
    // The output is always asked for in two channels, since the effect writes stereo even from
    // mono input.
    const OutputFormat format = chooseOutputFormat(options.format, source.fileFormat(), output, target.stream, 2, rate, input);

    ArrayEffect effect;
    KelvornCore& core = effect.core();
    core.setSampleRate(static_cast<float>(rate));
    applySettings(core, options, rate);
    // The writer's construction and its commit each take this turn; the writes in between run in
    // parallel with other renders.
    std::unique_lock<std::mutex> turn(writerTurns());
    std::optional<AudioFileWriter> file;
    file.emplace(target, format, 2, rate, source.tags(), options.dither);
    turn.unlock();
    AudioFileWriter& writer = *file;
    // Built after the settings are applied, because quietWindow reads the delays they set.
    TailDetector tail = options.tailSeconds ? fixedTail(*options.tailSeconds, rate) : tailUntilQuiet(core, rate);
    StereoBlock block(measuredPeak ? normalizingGain(*options.normDb, *measuredPeak, format) : options.gainDb);

    // Clears anything left in the effect before the first block, so output depends only on the
    // settings and the input.
    core.reset();
    std::int64_t inputFrames = 0;
    for (;;) {
        const std::size_t n = source.read(block.interleavedInput(), kBlock);
        if (n == 0) break;
        block.process(core, n, inChannels);
        writer.write(block.interleavedOutput(), n);
        inputFrames += static_cast<std::int64_t>(n);
        // A short block is taken as the end of the input, so there is no further read.
        if (n < kBlock) break;
    }
    // Thrown before commit, so no output file is put into place for an empty input.
    if (inputFrames == 0) throw HostError("input '" + input + "' holds no audio");
    const TailDetector::Sink write = [&](const float* x, std::size_t n) { writer.write(x, n); };
    while (!tail.done()) {
        // The last tail block is shortened to what remains, e.g. 100 frames left gives a block of
        // 100.
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(kBlock, tail.remaining()));
        block.processSilence(core, n);
        tail.accept(block.interleavedOutput(), 2, n, write);
    }
    FileRenderResult result;
    result.channels = 2;
    result.sampleRate = rate;
    result.frames = writer.framesWritten();
    result.tailFrames = tail.kept();
    result.peak = writer.peak();
    result.clippedSamples = writer.clippedSamples();
    // Committing and closing the writer touch the shared state too, so the turn is retaken for
    // them.
    turn.lock();
    writer.commit();
    file.reset();
    turn.unlock();
    result.format = format.description;
    result.warnings = source.warnings();
    // Added after the reader's warnings, so it always comes last.
    if (tail.capHit()) result.warnings.push_back("the tail was cut at the 30 s cap (faded out over the last 10 ms)");
    return result;
}

}  // namespace
