// SPDX-License-Identifier: ISC
// What comes in: plug-ins whose audio inputs and outputs are not two and two
//, and inputs that are broken or empty.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include "KelvornRun.h"

namespace {

// Every file in these tests is written at this rate; the "0.09 s" in a warning below is 4000
// frames divided by it.
constexpr int kRate = 44100;

// Frame i, channel c holds scale·sin(0.01·i + 2·c), interleaved as frames·channels samples, so the
// two channels never carry the same values and a mix of them can be told from either one.
std::vector<float> tone(long frames, int channels, float scale) {
    std::vector<float> s(frames * channels);
    for (long i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) s[i * channels + c] = scale * std::sin(0.01f * i + 2.0f * c);
    return s;
}

}  // namespace

// Once, an instrument rendered 5 s of silence with exit status 0.
TEST(Channels, APluginWithoutAudioInputIsRefused) {
    ScratchDir dir;
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, tone(1000, 2, 0.25f));
    // The Instrument test module has no audio input, so the render must be refused before an
    // output is made.
    const auto run = runKelvorn({"render", dir / "in.wav", dir / "out.wav", "--plugin", fakeModule("Instrument")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errLines(), 1) << run.err;
    EXPECT_NE(run.err.find("kelvorn: error: the plug-in has no audio input (an instrument or generator?)"), std::string::npos)
        << run.err;
    // The refusal leaves only the input behind: no output file, not even an empty one.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.wav"}));
}

// Once, a plug-in with 26 outputs kept two, silently.
TEST(Channels, DroppedOutputsAreSaidOnce) {
    ScratchDir dir;
    const auto in = tone(1000, 2, 0.25f);
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, in);
    // Outputs26 is the test module with 26 audio outputs; only the first two reach the file.
    const auto run = runKelvorn({"render", dir / "in.wav", dir / "out.wav", "--plugin", fakeModule("Outputs26")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "kelvorn: warning: the plug-in has 26 audio outputs: outputs 3 to 26 are dropped (kelvorn writes "
                       "the first two)\n");
    const auto out = readAudio(dir / "out.wav");
    ASSERT_EQ(out.info.channels, 2);
    // Frame 10, channel 1 is interleaved input index 2·10+1 = 21; the factor 2 is what Gain
    // applies here, where no --program is given.
    EXPECT_FLOAT_EQ(out.at(10, 1), 2.0f * in[21]);
}

// Once, a 1-input plug-in dropped the right channel, silently.
TEST(Channels, AStereoInputIsMixedIntoASingleInputAndSaidSo) {
    ScratchDir dir;
    const auto in = tone(1000, 2, 0.25f);
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, in);
    const auto run = runKelvorn({"render", dir / "in.wav", dir / "out.wav", "--plugin", fakeModule("MonoIn")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "kelvorn: warning: the plug-in has 1 audio input: the input's two channels are mixed into it\n");
    const auto out = readAudio(dir / "out.wav");
    for (long i : {10L, 500L}) {
        // For frame 10 the mix is the mean of in[20] and in[21], then doubled by the module, and
        // both output channels must hold that same value.
        EXPECT_FLOAT_EQ(out.at(i, 0), 2.0f * 0.5f * (in[2 * i] + in[2 * i + 1])) << i;
        EXPECT_FLOAT_EQ(out.at(i, 1), out.at(i, 0)) << i;
    }
    // A mono input loses nothing: no warning.
    writeAudio(dir / "mono.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, kRate, tone(1000, 1, 0.25f));
    // A one-channel input fits the one input as it is, so stderr must stay empty.
    const auto mono = runKelvorn({"render", dir / "mono.wav", dir / "out.wav", "--plugin", fakeModule("MonoIn")});
    ASSERT_EQ(mono.status, 0) << mono.err;
    EXPECT_EQ(mono.err, "");
}

// Once, a 0-frame file, and a WAV whose header promises 3 s with no
// data, gave exit status 0.
TEST(Input, AnInputWithoutAudioIsAnError) {
    ScratchDir dir;
    // No samples are passed, so the file holds a header and zero frames.
    writeAudio(dir / "empty.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate, {});
    writeAudio(dir / "full.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate, tone(3 * kRate, 2, 0.25f));
    // The header still declares 3 s of 16-bit stereo, so this is the case of a promise with no
    // data behind it.
    ASSERT_EQ(truncate((dir / "full.wav").c_str(), 44), 0);  // the header alone
    for (std::string in : {"empty.wav", "full.wav"}) {
        const auto run = runKelvorn({"render", dir / in, dir / "out.wav", "--plugin", fakeModule("Gain")});
        EXPECT_EQ(run.status, 1) << in;
        EXPECT_EQ(run.errLines(), 1) << run.err;
        // Both inputs must give the same single error line, naming the input by its full path.
        EXPECT_NE(run.err.find("kelvorn: error: input '" + (dir / in) + "' holds no audio"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // Neither failure may leave an out.wav behind.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"empty.wav", "full.wav"}));
}

// Once, a truncated file rendered as if it were whole, without a word.
TEST(Input, AFileThatEndsBeforeItsHeaderSaysIsAWarningNamingTheFramesRead) {
    ScratchDir dir;
    writeAudio(dir / "cut.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate, tone(3 * kRate, 2, 0.25f));
    // 44 header bytes plus 4000 frames of 16-bit stereo at 4 bytes a frame keeps exactly 4000
    // frames, and 4000 / 44100 ≈ 0.09 s is the figure the warning must print.
    ASSERT_EQ(truncate((dir / "cut.wav").c_str(), 44 + 4000 * 4), 0);
    auto run = runKelvorn({"render", dir / "cut.wav", dir / "out.wav", "--plugin", fakeModule("Gain")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "kelvorn: warning: input '" + (dir / "cut.wav") +
                           "' ends before its header says; read 4000 frames (0.09 s)\n");
    // The frames that were read are still rendered and written, and no more.
    EXPECT_EQ(readAudio(dir / "out.wav").frames(), 4000);

    std::vector<float> noise(2 * 3 * kRate);
    // The samples follow a fixed pattern mapped into [-0.5, 0.5), so every run writes the same
    // FLAC file; the check on the frame count below confirms that a cut at 100000 bytes falls
    // before the end.
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<float>((i * 7919) % 1000) / 1000.0f - 0.5f;
    writeAudio(dir / "cut.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, kRate, noise);
    ASSERT_EQ(truncate((dir / "cut.flac").c_str(), 100000), 0);
    run = runKelvorn({"render", dir / "cut.flac", dir / "out.flac", "--plugin", fakeModule("Gain")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.errLines(), 1) << run.err;
    EXPECT_NE(run.err.find("kelvorn: warning: input '" + (dir / "cut.flac") + "' ends before its header says"),
              std::string::npos)
        << run.err;
    const long frames = readAudio(dir / "out.flac").frames();
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 3 * kRate);
    // A cut FLAC stream gives no frame count known in advance, so the count is taken from the
    // output, and the warning must give it together with the header's total of 3·44100 = 132300
    // frames.
    EXPECT_NE(run.err.find("read " + std::to_string(frames) + " of 132300 frames"), std::string::npos) << run.err;
}

// What sox and ffmpeg write into a pipe: a WAV header with an "unknown"
// (huge) data size. That is no promise, so no warning.
TEST(Input, AStreamedWavWithAnUnknownSizeIsReadWithoutAWarning) {
    ScratchDir dir;
    // The header is put together by hand so that its size fields can claim more than the bytes
    // that follow.
    std::string bytes = "RIFF\xff\xff\xff\xffWAVEfmt ";
    const unsigned char fmt[] = {16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0};
    bytes.append(reinterpret_cast<const char*>(fmt), sizeof fmt);
    bytes += "data\xdb\xff\xff\xff";
    for (int i = 0; i < 1000; ++i) bytes += std::string("\xe8\x03\x18\xfc", 4);  // +1000, -1000
    std::ofstream(dir / "stream.wav", std::ios::binary) << bytes;
    RunOptions options;
    // The file becomes the process's standard input, which the input name "-" reads.
    options.stdinPath = dir / "stream.wav";
    // Unity leaves the samples as they are, so the output is the 16-bit input turned into float.
    const auto run = runKelvorn({"render", "-", dir / "out.wav", "--plugin", fakeModule("Gain"), "--program", "Unity"},
                                options);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto out = readAudio(dir / "out.wav");
    // Exactly the 1000 frames present are read, whatever the header's sizes claim.
    ASSERT_EQ(out.frames(), 1000);
    // The last frame's left sample is +1000 in 16 bits, which reads as 1000/32768 in float.
    EXPECT_NEAR(out.at(999, 0), 1000.0f / 32768.0f, 1e-6f);
}

// Samples without a header, described as sox describes them.
TEST(Input, RawSamplesAsTheOptionsDescribeThem) {
    ScratchDir dir;
    const auto tone = testTone(3000, 2, 0.25f);
    // Each case pairs the -e and -b text with the libsndfile subtype that writes the same raw
    // bytes, and with the largest error the round trip may show: 0 for 32-bit float, 1/32768 for
    // 16 bits, 1/8388608 for 24 bits, 1/128 for unsigned 8 bits.
    struct Case {
        const char* encoding;
        const char* bits;
        int subtype;
        float step;  // the encoding's resolution
    } cases[] = {{"float", "32", SF_FORMAT_FLOAT, 0.0f}, {"signed-integer", "16", SF_FORMAT_PCM_16, 1.0f / 32768},
                 {"signed", "24", SF_FORMAT_PCM_24, 1.0f / 8388608}, {"unsigned-integer", "8", SF_FORMAT_PCM_U8, 1.0f / 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding + std::string(" ") + c.bits);
        // Headerless raw at 22050 Hz, so -r, -c, -e and -b must supply all that a header would.
        writeAudio(dir / "in.raw", SF_FORMAT_RAW | c.subtype, 2, 22050, tone);
        RunOptions fromStdin;
        fromStdin.stdinPath = dir / "in.raw";
        // Each encoding is read once by its path and once as "-" from standard input; the same
        // options are passed to both runs.
        for (const std::string& in : {dir / "in.raw", std::string("-")}) {
            // With --tail 0 the output must have as many samples as the input, and float WAV
            // output adds no rounding of its own, so only the input encoding's step limits the
            // error.
            const auto run = runKelvorn({"render", "-t", "raw", "-r", "22050", "-c", "2", "-e", c.encoding, "-b", c.bits, in,
                                         dir / "out.wav", "--plugin", fakeModule("Gain"), "--program", "Unity", "--tail",
                                         "0", "--format", "wavfloat"},
                                        fromStdin);
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
            const auto out = readAudio(dir / "out.wav");
            EXPECT_EQ(out.info.samplerate, 22050);
            ASSERT_EQ(out.samples.size(), tone.size());
            // ASSERT stops at the first sample out of range, so a wrong encoding prints one
            // failure, not thousands.
            for (std::size_t i = 0; i < tone.size(); ++i) ASSERT_NEAR(out.samples[i], tone[i], c.step) << i;
        }
    }
    // Each incomplete or wrong raw description must fail with status 2 and print the given message
    // fragment.
    for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"-r", "22050"}, "-r, -c, -e and -b describe a raw input: give -t raw as well"},
             {{"-t", "wav"}, "-t takes only raw"},
             {{"-t", "raw", "-r", "22050"}, "-t raw needs -r RATE, -c CHANNELS, -e ENCODING and -b BITS"},
             {{"-t", "raw", "-r", "22050", "-c", "3", "-e", "float", "-b", "32"}, "-c wants 1 or 2 channels"},
             {{"-t", "raw", "-r", "22050", "-c", "2", "-e", "float", "-b", "16"}, "is no raw encoding kelvorn reads"}}) {
        // No --plugin is passed; these runs must stop at their options.
        std::vector<std::string> all{"render", dir / "in.raw", dir / "x.wav"};
        all.insert(all.end(), args.begin(), args.end());
        const auto run = runKelvorn(all);
        EXPECT_EQ(run.status, 2) << message;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    }
}
