// SPDX-License-Identifier: ISC
// How float samples become integer ones: rounded to the nearest value with
// a zero-mean error, TPDF dither on words shorter than 24 bits unless
// --no-dither, clipped samples counted, silence kept silent, and the same
// bytes from the same command.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "KelvornRun.h"
#include "SampleQuantizer.h"

namespace {

constexpr int kRate = 44100;

// A tone fading from -6 dBFS to nothing, then digital silence: values of
// every size, down to fractions of the smallest 16-bit step.
std::vector<float> quietFade() {
    constexpr long kFade = 40000, kSilence = 4000;
    std::vector<float> s;
    for (long i = 0; i < kFade; ++i)
        for (int c = 0; c < 2; ++c)
            s.push_back(0.5f * std::pow(1e-6f, static_cast<float>(i) / kFade) * std::sin(0.0123f * i + 1.7f * c));
    s.resize(s.size() + 2 * kSilence, 0.0f);
    return s;
}

struct ErrorStats {
    double mean = 0, rms = 0, max = 0;
};

// The error of `out` against `in` in steps of a `bits`-bit word.
ErrorStats errorInSteps(const std::vector<float>& in, const std::vector<float>& out, int bits) {
    ErrorStats e;
    const double step = std::ldexp(1.0, bits - 1);
    for (std::size_t i = 0; i < in.size(); ++i) {
        const double d = (static_cast<double>(out[i]) - in[i]) * step;
        e.mean += d;
        e.rms += d * d;
        e.max = std::max(e.max, std::fabs(d));
    }
    e.mean /= static_cast<double>(in.size());
    e.rms = std::sqrt(e.rms / static_cast<double>(in.size()));
    return e;
}

struct Case {
    const char* format;
    const char* name;
    int bits;
    bool dithered;  // by default
};

}  // namespace

TEST(Samples, IntegerOutputsRoundToNearestAndDitherShortWordsByDefault) {
    ScratchDir dir;
    const std::vector<float> in = quietFade();
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, in);
    constexpr long kLoud = 20000;  // frames above -66 dBFS
    const long silenceFrom = (40000 + 32) * 2;
    for (const Case& c : {Case{"wav16", "o.wav", 16, true}, Case{"aiff16", "o.aiff", 16, true},
                          Case{"flac16", "o.flac", 16, true}, Case{"wav24", "o.wav", 24, false},
                          Case{"aiff24", "o.aiff", 24, false}, Case{"wav32", "o.wav", 32, false}}) {
        for (const bool noDither : {false, true}) {
            SCOPED_TRACE(std::string(c.format) + (noDither ? " --no-dither" : ""));
            std::vector<std::string> args{"render", dir / "in.wav", dir / c.name, "--plugin", fakeModule("Gain"),
                                          "--program", "Unity", "--tail", "0", "--format", c.format};
            if (noDither) args.push_back("--no-dither");
            const auto run = runKelvorn(args);
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.errLines(), 0) << run.err;
            const std::string bytes = fileBytes(dir / c.name);
            const auto out = readAudio(dir / c.name);
            ASSERT_EQ(out.samples.size(), in.size());
            const ErrorStats all = errorInSteps(in, out.samples, c.bits);
            // Where the tone is many steps high, the error is spread evenly.
            const std::vector<float> loudIn(in.begin(), in.begin() + kLoud * 2);
            const ErrorStats loud =
                errorInSteps(loudIn, std::vector<float>(out.samples.begin(), out.samples.begin() + kLoud * 2), c.bits);
            EXPECT_LT(std::fabs(all.mean), 0.01) << "the error has a bias";
            EXPECT_LT(std::fabs(loud.mean), 0.01) << "the error has a bias";
            if (c.dithered && !noDither) {
                // Rounding (1/12) plus triangular dither (2/12): rms 0.5 step.
                EXPECT_NEAR(loud.rms, 0.5, 0.03);
                EXPECT_LE(all.max, 1.5);
            } else {
                // Rounding alone: rms 1/sqrt(12) step, never more than half a step.
                if (c.bits < 32) {
                    EXPECT_NEAR(loud.rms, 0.2887, 0.02);
                }
                EXPECT_LE(all.max, 0.5);
            }
            // Silence stays silent, dithered or not (the dither pauses within 32 samples).
            for (std::size_t i = silenceFrom; i < out.samples.size(); ++i) ASSERT_EQ(out.samples[i], 0.0f) << i;
            // The same command gives the same bytes.
            ASSERT_EQ(runKelvorn(args).status, 0);
            EXPECT_EQ(fileBytes(dir / c.name), bytes);
        }
    }
}

TEST(Samples, AnIntegerInputPassedThroughUnchangedKeepsItsBits) {
    ScratchDir dir;
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate, testTone(20000, 2, 0.3f));
    const auto run = runKelvorn({"render", dir / "in.wav", dir / "out.wav", "--plugin", fakeModule("Gain"),
                                 "--program", "Unity", "--tail", "0"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readAudio(dir / "out.wav").samples, readAudio(dir / "in.wav").samples);
}

TEST(Samples, ClippedSamplesAreCountedAndSaid) {
    ScratchDir dir;
    // 0.8 doubled by the fake gain: a slow tone above 0.5 for a third of its frames.
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, kRate, testTone(6284, 1, 0.8f));
    const auto run = runKelvorn({"render", dir / "in.wav", dir / "out.wav", "--plugin", fakeModule("Gain"),
                                 "--tail", "0", "--format", "wav24", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    long over = 0;
    for (float s : readAudio(dir / "in.wav").samples) over += std::fabs(2.0f * s) > 1.0f;
    // Two channels out of one: each clipped input sample counts twice.
    EXPECT_EQ(parseJson(run.out)["clipped_samples"], 2 * over) << run.out;
    EXPECT_NE(run.err.find(std::to_string(2 * over) + " samples were clipped"), std::string::npos) << run.err;
}

TEST(SampleQuantizer, ClipsCountsAndTurnsNotANumberIntoZero) {
    SampleQuantizer q(16, 1, false);
    const float in[] = {1.0f, -1.0f, 2.0f, -2.0f, NAN, INFINITY, 0.99997f, 0.25f / 32768, -0.75f / 32768};
    std::int32_t out[std::size(in)];
    q.convert(in, out, std::size(in));
    const std::int32_t expected[] = {32767, -32768, 32767, -32768, 0, 32767, 32767, 0, -1};
    for (std::size_t i = 0; i < std::size(in); ++i) EXPECT_EQ(out[i], expected[i] * 65536) << i;
    EXPECT_EQ(q.clipped(), 4);  // 2, -2, NaN and infinity: full scale itself is not clipping
}
