// SPDX-License-Identifier: ISC
// Rendering end to end through the kelvorn command, against the fake gain
// module (deterministic: output = 4 x Gain x input, Gain 0.5 by default).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include "KelvornRun.h"

namespace {

// The sample rate of most inputs; tests that need another rate give it themselves.
constexpr int kRate = 44100;

}  // namespace

TEST(Render, FloatOutputKeepsPeaksAboveFullScaleWithoutWarning) {
    ScratchDir dir;
    const auto in = testTone(5000, 2, 0.8f);
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, in);
    // --tail 0 keeps the output exactly as long as the input, so the 5000 frames can be compared
    // one to one.
    const auto run = runKelvorn({"render", dir / "in.wav", dir / "out.wav", "--plugin", fakeModule("Gain"), "--tail", "0"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("wrote " + (dir / "out.wav")), std::string::npos) << run.out;
    const auto out = readAudio(dir / "out.wav");
    EXPECT_EQ(out.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_EQ(out.frames(), 5000);
    for (long i = 0; i < 5000; ++i)
        for (int c = 0; c < 2; ++c) ASSERT_FLOAT_EQ(out.at(i, c), 2.0f * in[i * 2 + c]) << i;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.wav", "out.wav"}));  // no temporary left
}

TEST(Render, IntegerOutputIsClippedNotWrappedWithOneWarningInDecibels) {
    ScratchDir dir;
    // 16-bit PCM input; the output is expected to take the same format.
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate, testTone(5000, 2, 0.8f));
    const auto run = runKelvorn({"render", dir / "in.wav", dir / "out.wav", "--plugin", fakeModule("Gain"), "--tail", "0"});
    ASSERT_EQ(run.status, 0) << run.err;
    // 0.8 doubled is 1.6: 4.1 dB over full scale.
    EXPECT_EQ(run.errLines(), 1);
    // 20 × log10(1.6) ≈ 4.08 dB, printed to one decimal as 4.1.
    EXPECT_NE(run.err.find("warning: the output went 4.1 dB over full scale"), std::string::npos) << run.err;
    const auto out = readAudio(dir / "out.wav");
    EXPECT_EQ(out.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);  // the input's format
    // Both extremes start at 0, so only samples beyond 0 can move them.
    float lowest = 0, highest = 0;
    for (float s : out.samples) lowest = std::min(lowest, s), highest = std::max(highest, s);
    EXPECT_NEAR(highest, 1.0f, 1e-4f);  // wrap-around would show large negative values here
    EXPECT_NEAR(lowest, -1.0f, 1e-4f);
}

TEST(Render, MonoInputFeedsBothInputsAndGivesStereo) {
    ScratchDir dir;
    const auto in = testTone(3000, 1, 0.25f);
    // Mono 24-bit FLAC at 48 kHz. The output keeps the container, sample format and rate, but has
    // two channels.
    writeAudio(dir / "in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1, 48000, in);
    const auto run = runKelvorn({"render", dir / "in.flac", dir / "out.flac", "--plugin", fakeModule("Gain"), "--tail", "0"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto out = readAudio(dir / "out.flac");
    EXPECT_EQ(out.info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    EXPECT_EQ(out.info.samplerate, 48000);
    ASSERT_EQ(out.info.channels, 2);
    for (long i = 0; i < 3000; ++i) {
        // NEAR rather than exact equality, because the written samples are rounded to 24-bit
        // values.
        ASSERT_NEAR(out.at(i, 0), 2.0f * in[i], 1e-6f);
        ASSERT_NEAR(out.at(i, 1), 2.0f * in[i], 1e-6f);
    }
}

TEST(Render, ParametersAndProgramsByNameAndNumber) {
    ScratchDir dir;
    const auto in = testTone(1000, 2, 0.25f);
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, in);
    // Each case's options and the expected overall multiplier, 4 × Gain; for example, Gain=0.25
    // gives 1.0.
    struct Case {
        std::vector<std::string> options;
        float gain;
    } cases[] = {
        {{}, 2.0f},
        {{"--set", "Gain=0.25"}, 1.0f},
        {{"--set", "gain=0.125"}, 0.5f},  // names match regardless of case when nothing matches exactly
        {{"--program", "Unity"}, 1.0f},
        {{"--program", "1"}, 1.0f},
        {{"--program", "Unity", "--set", "Gain=0.75"}, 3.0f},  // --set applies after the program
        {{"--set", "Gain=0", "--set", "Gain=1"}, 4.0f},       // repeated: the last one wins
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"render", dir / "in.wav", dir / "out.wav", "--plugin", fakeModule("Gain"), "--tail", "0"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto run = runKelvorn(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto out = readAudio(dir / "out.wav");
        // Frame 100 on the left channel is interleaved index 200 of the input.
        EXPECT_FLOAT_EQ(out.at(100, 0), c.gain * in[200]) << c.options.size();
    }
}

TEST(Render, BlockSizeDoesNotChangeTheResult) {
    ScratchDir dir;
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, testTone(10007, 2, 0.3f));
    std::vector<float> first;
    // Block sizes from a single frame up to one larger than the whole 10007 + 4410 frames, which
    // then fit in one block.
    for (const char* block : {"1", "7", "512", "132300"}) {
        const auto run = runKelvorn({"render", dir / "in.wav", dir / "out.wav", "--plugin", fakeModule("Gain"),
                                     "--tail", "0.1", "--block", block});
        ASSERT_EQ(run.status, 0) << run.err;
        const auto out = readAudio(dir / "out.wav");
        // A tail of 0.1 s at 44100 Hz adds 4410 frames.
        EXPECT_EQ(out.frames(), 10007 + 4410) << block;
        if (first.empty()) first = out.samples;
        // Every block size must give samples exactly equal to those from the first.
        EXPECT_EQ(out.samples, first) << block;
    }
}

// Once, every render ended with the whole quiet window (2 s for other
// plug-ins, 132300 frames for Kelvorn) of silence.
TEST(Render, DefaultTailEndsAtTheLastSoundingFrameNeverBeforeTheInputsEnd) {
    ScratchDir dir;
    std::vector<float> in = testTone(1000, 2, 0.5f);
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, in);
    // The gain has no memory: its output is quiet as soon as the input ends.
    auto run = runKelvorn({"render", dir / "in.wav", dir / "out.wav", "--plugin", fakeModule("Gain")});
    ASSERT_EQ(run.status, 0) << run.err;
    // With no --tail, a memoryless module's output is exactly as long as its input.
    EXPECT_EQ(readAudio(dir / "out.wav").frames(), 1000);
    // The echo returns the input 1000 frames late: its last frame ends the output.
    run = runKelvorn({"render", dir / "in.wav", dir / "out.wav", "--plugin", fakeModule("Echo")});
    ASSERT_EQ(run.status, 0) << run.err;
    auto out = readAudio(dir / "out.wav");
    // The echo returns the input 1000 frames late, so the last input frame, 999, reappears at
    // frame 1999.
    ASSERT_EQ(out.frames(), 2000);
    EXPECT_FLOAT_EQ(out.at(1999, 1), 2.0f * in[2 * 999 + 1]);
    // The 1000 extra frames are 1000 / 44100 ≈ 0.0227 s, reported to two decimals as 0.02.
    EXPECT_NE(run.out.find("including a 0.02 s tail"), std::string::npos) << run.out;
    // A quiet input's end is kept all the same.
    std::fill(in.begin() + 1000, in.end(), 0.0f);
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, in);
    run = runKelvorn({"render", dir / "in.wav", dir / "out.wav", "--plugin", fakeModule("Gain")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readAudio(dir / "out.wav").frames(), 1000);
}

// The same for Kelvorn: the default program's one reflection, 33075 frames
// after an impulse, is the end (it used to be followed by 132300 quiet frames).
TEST(Render, KelvornsTailEndsWithItsLastReflection) {
    ScratchDir dir;
    std::vector<float> in(2 * 1000, 0.0f);
    in[2 * 100] = 0.5f;
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, in);
    const auto run = runKelvorn({"render", dir / "in.wav", dir / "out.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto out = readAudio(dir / "out.wav");
    // The output must reach past the reflection at frame 100 + 33075 and end within 2000 frames
    // after it.
    ASSERT_GT(out.frames(), 100 + 33075);
    EXPECT_LT(out.frames(), 100 + 33075 + 2000);
    const long last = out.frames() - 1;
    // 3.1623e-5 is 10^(−90/20), that is −90 dBFS; the last frame must be at least that loud on one
    // channel.
    EXPECT_TRUE(std::fabs(out.at(last, 0)) >= 3.1623e-5f || std::fabs(out.at(last, 1)) >= 3.1623e-5f);
}

// Once, the 30 s cap cut silently, with a click.
TEST(Render, TheTailCapWarnsWithTheLevelAndFadesOut) {
    ScratchDir dir;
    // A low rate keeps the capped output small: 1000 + 30 × 8000 = 241000 frames.
    const int rate = 8000;
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, rate, testTone(1000, 2, 0.1f));
    const auto run = runKelvorn({"render", dir / "in.wav", dir / "out.wav", "--plugin", fakeModule("Drone")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.errLines(), 1) << run.err;
    EXPECT_NE(run.err.find("kelvorn: warning: the tail was cut at the 30 s cap while still at -12.0 dBFS (faded out over "
                           "the last 10 ms); --tail SECONDS sets its length"),
              std::string::npos)
        << run.err;
    const auto out = readAudio(dir / "out.wav");
    ASSERT_EQ(out.frames(), 1000 + 30 * rate);
    EXPECT_EQ(out.at(out.frames() - 1, 0), 0.0f);  // faded to silence: no click
    float before = 0, inFade = 0;
    // At 8 kHz, before covers 20 to 10 ms before the end, just ahead of the 80-frame (10 ms) fade;
    // inFade covers the last 40 frames (5 ms), inside the fade.
    for (long i = out.frames() - 160; i < out.frames() - 80; ++i) before = std::max(before, std::fabs(out.at(i, 0)));
    for (long i = out.frames() - 40; i < out.frames(); ++i) inFade = std::max(inFade, std::fabs(out.at(i, 0)));
    EXPECT_GT(before, 0.2f);
    // By its second half the fade must have at least halved the level.
    EXPECT_LT(inFade, 0.5f * before);
}

// --tail SECONDS cut a sounding tail with a click where the cap fades.
TEST(Render, AFixedTailEndsWithTheCapsFade) {
    ScratchDir dir;
    const int rate = 8000;
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, rate, testTone(1000, 2, 0.1f));
    // A fixed 2 s tail gives 1000 + 16000 frames, with no warning but with the same 10 ms fade.
    const auto run = runKelvorn({"render", dir / "in.wav", dir / "out.wav", "--plugin", fakeModule("Drone"), "--tail", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto out = readAudio(dir / "out.wav");
    ASSERT_EQ(out.frames(), 1000 + 2 * rate);
    EXPECT_EQ(out.at(out.frames() - 1, 0), 0.0f);
    float before = 0, inFade = 0;
    for (long i = out.frames() - 160; i < out.frames() - 80; ++i) before = std::max(before, std::fabs(out.at(i, 0)));
    for (long i = out.frames() - 40; i < out.frames(); ++i) inFade = std::max(inFade, std::fabs(out.at(i, 0)));
    EXPECT_GT(before, 0.2f);
    EXPECT_LT(inFade, 0.5f * before);
}

TEST(Render, OutputFormatFromOptionOrFileName) {
    ScratchDir dir;
    // A 16-bit mono input at 22050 Hz; each case must keep the rate and the 2000 frames.
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, testTone(2000, 1, 0.1f));
    struct Case {
        std::string out;
        std::vector<std::string> options;
        int format;
    } cases[] = {
        {"a.wav", {}, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"b.flac", {}, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},  // container from the name, samples as the input
        {"c.aiff", {}, SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
        {"d.ogg", {}, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {"e.out", {"--format", "wav16"}, SF_FORMAT_WAV | SF_FORMAT_PCM_16},  // an unknown name takes any --format
        {"f.wav", {"--format", "wavfloat"}, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {"g.wav", {"--format", "wav24"}, SF_FORMAT_WAV | SF_FORMAT_PCM_24},
        {"h.flac", {"--format", "flac24"}, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {"i.aif", {"--format", "aifffloat"}, SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"render", dir / "in.wav", dir / c.out, "--plugin", fakeModule("Gain"), "--tail", "0"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto run = runKelvorn(args);
        ASSERT_EQ(run.status, 0) << c.out << ": " << run.err;
        const auto out = readAudio(dir / c.out);
        EXPECT_EQ(out.info.format, c.format) << c.out;
        EXPECT_EQ(out.info.samplerate, 22050) << c.out;
        EXPECT_EQ(out.frames(), 2000) << c.out;
    }
}

TEST(Render, DemoSignalWithoutInputFile) {
    ScratchDir dir;
    // With only one path given, it is taken as the output and the built-in demo signal is the
    // input.
    const auto run = runKelvorn({"render", dir / "demo.wav", "--plugin", fakeModule("Gain"), "--tail", "0", "--program", "Unity"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("built-in demo signal"), std::string::npos);
    const auto out = readAudio(dir / "demo.wav");
    EXPECT_EQ(out.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(out.info.samplerate, 44100);
    // The demo is 3 s at 44.1 kHz, written as float WAV.
    EXPECT_EQ(out.frames(), 3 * 44100);
    float peak = 0;
    for (float s : out.samples) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.3f);
    EXPECT_LE(peak, 1.0f);
}

TEST(Render, AFailedRenderLeavesAnExistingOutputAndNoTemporaryFile) {
    ScratchDir dir;
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, testTone(1000, 2, 0.5f));
    // Existing contents that a failed render must leave untouched.
    std::ofstream(dir / "out.wav") << "previous contents";
    // Each run is made to fail: with the Crash module, and with the Gain module by setting a
    // parameter named Nothing.
    for (const std::string& module : {fakeModule("Crash"), fakeModule("Gain")}) {
        const auto run = runKelvorn({"render", dir / "in.wav", dir / "out.wav", "--plugin", module, "--set", "Gain=0.5",
                                     "--set", module == fakeModule("Gain") ? "Nothing=1" : "Gain=1"});
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.errLines(), 1) << run.err;
        std::ifstream f(dir / "out.wav");
        std::string contents;
        // Only the first line is read back; it must still be the old text.
        std::getline(f, contents);
        EXPECT_EQ(contents, "previous contents");
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.wav", "out.wav"}));
    }
}

TEST(Render, NeverOverwritesTheInputWhateverTheNameLeadingToIt) {
    ScratchDir dir;
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, testTone(1000, 2, 0.5f));
    // A hard link and a symbolic link reach the same input under other names.
    ASSERT_EQ(link((dir / "in.wav").c_str(), (dir / "hardlink.wav").c_str()), 0);
    ASSERT_EQ(symlink((dir / "in.wav").c_str(), (dir / "symlink.wav").c_str()), 0);
    const auto before = readAudio(dir / "in.wav").samples;
    // Four ways of naming the input: its own path, a path with "./", the hard link and the
    // symbolic link. Each must be refused with status 1.
    for (const std::string& out : {dir / "in.wav", dir.path + "/./in.wav", dir / "hardlink.wav", dir / "symlink.wav"}) {
        const auto run = runKelvorn({"render", dir / "in.wav", out, "--plugin", fakeModule("Gain")});
        EXPECT_EQ(run.status, 1) << out;
        EXPECT_NE(run.err.find("is the input file"), std::string::npos) << run.err;
    }
    // After all four refusals the input's samples are unchanged.
    EXPECT_EQ(readAudio(dir / "in.wav").samples, before);
}

// A long file is streamed: memory stays the same as for a short one. Read
// whole, five minutes of stereo floats alone would take over 100 MB.
TEST(Render, MemoryStaysFlatForALongFile) {
    ScratchDir dir;
    long peakKb[2] = {};
    const long seconds[2] = {10, 300};
    for (int k = 0; k < 2; ++k) {
        const std::string in = dir / ("in" + std::to_string(k) + ".wav");
        SF_INFO info{};
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        info.channels = 2;
        info.samplerate = kRate;
        // Writes the input one second at a time with libsndfile, so the test itself never holds
        // the whole five minutes in memory.
        SNDFILE* f = sf_open(in.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr);
        std::vector<float> block(2 * kRate, 0.25f);
        // Each call writes kRate frames, one second, from the same block of samples at 0.25.
        for (long s = 0; s < seconds[k]; ++s) sf_writef_float(f, block.data(), kRate);
        sf_close(f);
        const auto run = runKelvorn({"render", in, dir / "out.wav", "--tail", "0"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(readAudio(dir / "out.wav").frames(), seconds[k] * kRate);
        peakKb[k] = run.maxRssKb;
    }
    // 300 s may use at most 8 MiB more than 10 s, while the 290 extra seconds of stereo floats
    // would be 290 × 44100 × 2 × 4 ≈ 102 MB.
    EXPECT_LT(peakKb[1] - peakKb[0], 8 * 1024) << peakKb[0] << " KiB vs " << peakKb[1] << " KiB";
}

TEST(Render, TellsThePluginTheFilesRateAndTheBlockSize) {
    ScratchDir dir;
    // 700 silent mono frames at 48 kHz, so the output shows only what the probe module writes.
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, std::vector<float>(700, 0.0f));
    const auto run = runKelvorn({"render", dir / "in.wav", dir / "out.wav", "--plugin", fakeModule("HostProbe"),
                                 "--block", "256", "--tail", "0"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto out = readAudio(dir / "out.wav");
    ASSERT_EQ(out.frames(), 700);
    // The probe writes the sample rate it was given into the left channel.
    EXPECT_EQ(out.at(699, 0), 48000.0f);
    // 2564 = 256 × 10 + 4: the block size and the process level packed into one value.
    EXPECT_EQ(out.at(699, 1), 2564.0f);  // block 256, process level 4: offline rendering
}
