// SPDX-License-Identifier: ISC
// The kernels keep a bin only where both ends of their error bound give
// the same bits, so the bound must truly hold: the approximations of atan2,
// sin and cos, on every level this processor runs, stay far inside it
// against the standard library, on random and on awkward arguments; and the
// analysis's phase chain keeps only what every phase inside the bound gives.
#include "CpuFeatures.h"
#include "PitchFrameBuffers.h"
#include "PitchKernels.h"
#include "PhaseWrap.h"
#include "PitchSignals.h"
#include "SpectralBins.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const int kMany = pitchtest::kShortStreams ? 20000 : 400000;

std::vector<SimdLevel> levels() {
    std::vector<SimdLevel> result;
    for (SimdLevel level : {SimdLevel::Sse2, SimdLevel::Avx2, SimdLevel::Avx512}) {
        if (simdLevelSupported(level)) result.push_back(level);
    }
    return result;
}

}  // namespace

TEST(PitchApproximations, Atan2StaysFarInsideItsBound) {
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<double> y, x;
    auto add = [&](double a, double b) {
        y.push_back(static_cast<float>(a));  // the kernels see floats widened to double
        x.push_back(static_cast<float>(b));
    };
    for (int i = 0; i < kMany; ++i) add(unit(random), unit(random));
    for (int i = 0; i < kMany / 4; ++i) {
        const double scale = std::ldexp(1.0, static_cast<int>(random() % 200) - 100);
        add(unit(random) * scale, unit(random) * std::ldexp(1.0, static_cast<int>(random() % 200) - 100));
    }
    // near the axes, the diagonals and the table points tan(i/8)
    for (int i = 0; i < kMany / 4; ++i) {
        const double t = (random() % 9) / 8.0 + unit(random) * 1e-6;
        const double r = 1.0 + unit(random);
        const int quadrant = static_cast<int>(random() % 8);
        const double a = r, b = r * t;
        const double sx = quadrant & 1 ? -1 : 1, sy = quadrant & 2 ? -1 : 1;
        if (quadrant & 4) add(sy * a, sx * b);
        else add(sy * b, sx * a);
    }
    for (std::size_t i = 0; i < y.size(); ++i) {
        if (y[i] == 0.0) y[i] = 1e-30;
        if (x[i] == 0.0) x[i] = -1e-30;
    }
    while (y.size() % 8) add(0.5, 0.25);
    for (SimdLevel level : levels()) {
        const PitchKernels kernels = pitchKernelsFor(level);
        std::vector<double> out(y.size());
        kernels.atan2Values(y.data(), x.data(), out.data(), static_cast<std::int32_t>(y.size()));
        double worst = 0.0;
        for (std::size_t i = 0; i < y.size(); ++i) worst = std::max(worst, std::fabs(out[i] - std::atan2(y[i], x[i])));
        EXPECT_LT(worst, kernels.approximationBound / 20) << simdLevelName(level);
    }
}

TEST(PitchApproximations, SinAndCosStayFarInsideTheirBound) {
    std::mt19937_64 random(2);
    std::uniform_real_distribution<double> phase(-3.1416, 3.1416);
    std::vector<double> p;
    for (int i = 0; i < kMany; ++i) p.push_back(static_cast<float>(phase(random)));
    // around the quadrant boundaries and the ends of the range
    const double pi = 3.141592653589793;
    for (int q = -2; q <= 2; ++q) {
        for (int i = -2000; i < 2000; ++i) {
            p.push_back(std::nextafter(static_cast<float>(q * pi / 2 + q * pi / 4 * 0), 0.0f) + i * 1e-7f);
            p.push_back(static_cast<float>((q + 0.5) * pi / 2 + i * 1e-7));
        }
    }
    p.push_back(3.14159274f);
    p.push_back(-3.14159274f);
    p.push_back(1e-30);
    while (p.size() % 8) p.push_back(1.0);
    for (SimdLevel level : levels()) {
        const PitchKernels kernels = pitchKernelsFor(level);
        std::vector<double> s(p.size()), c(p.size());
        kernels.sinCosValues(p.data(), s.data(), c.data(), static_cast<std::int32_t>(p.size()));
        double worst = 0.0;
        for (std::size_t i = 0; i < p.size(); ++i) {
            worst = std::max(worst, std::fabs(s[i] - std::sin(p[i])));
            worst = std::max(worst, std::fabs(c[i] - std::cos(p[i])));
        }
        EXPECT_LT(worst, kernels.approximationBound / 20) << simdLevelName(level);
    }
}

// The analysis computes its phase chain once, from the low end of the
// phase's bound, with multiplications where the exact steps divide, and
// keeps a bin only where its margins prove that every phase inside the
// bound gives the exact steps' bits. Tried here on random bins and on bins
// built to sit next to each decision: a quotient by pi near an integer, a
// frequency near a float rounding point, a phase near one.
TEST(PitchApproximations, PhaseChainKeepsOnlyWhatTheWholeBoundGives) {
    constexpr double kPi = 3.141592653589793;
    constexpr std::int32_t kFrame = 8192;
    const double expected = 2.0 * kPi * (kFrame / 32) / kFrame;
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    auto bin = [&] { return static_cast<double>(random() % (kFrame / 2 + 1)); };
    const double offsets[] = {0.0, 1e-16, -1e-16, 1e-15, -1e-15, 1e-14, -1e-14, 1e-13, -1e-13, 3e-13, -3e-13, 1e-12, -1e-12};
    for (double rate : {44100.0, 8000.0, 768000.0, 1.0}) {
        const double binWidth = rate / kFrame;
        std::vector<double> phaseLow, bins;
        std::vector<float> previous;
        auto add = [&](double phase, float before, double k) {
            if (!(std::fabs(phase) <= kPi)) return;
            phaseLow.push_back(phase);
            previous.push_back(before);
            bins.push_back(k);
        };
        const std::size_t randomCases = kMany / 4;
        for (std::size_t i = 0; i < randomCases; ++i) {
            add(unit(random) * kPi, static_cast<float>(unit(random) * kPi), bin());
        }
        for (int i = 0; i < kMany / 40; ++i) {
            const float before = static_cast<float>(unit(random) * kPi);
            const double k = bin();
            // phase - previous - k * expected = N pi, give or take an offset
            const double base = before + k * expected;
            const double n = std::round(-base / kPi);
            for (double offset : offsets) add(base + n * kPi + offset, before, k);
            // the frequency at the midpoint of two floats
            const float f0 = static_cast<float>(k * binWidth + unit(random) * 10.0 * binWidth);
            const double mid = (static_cast<double>(f0) + std::nextafter(f0, 1e30f)) / 2.0;
            const double d3 = (mid - k * binWidth) / (16.0 / kPi * binWidth);
            const double wrapped = before + k * expected + d3;
            const double even = 2.0 * std::round(-wrapped / (2.0 * kPi));
            for (double offset : offsets) add(wrapped + even * kPi + offset, before, k);
            // the phase at the midpoint of two floats
            const float p0 = static_cast<float>(unit(random) * 3.0);
            const double phaseMid = (static_cast<double>(p0) + std::nextafter(p0, 4.0f)) / 2.0;
            for (double offset : offsets) add(phaseMid + offset, before, k);
        }
        while (phaseLow.size() % 8) add(0.5, 0.25f, 1.0);
        const auto count = static_cast<std::int32_t>(phaseLow.size());
        for (SimdLevel level : levels()) {
            SCOPED_TRACE(std::string(simdLevelName(level)) + " at " + std::to_string(rate) + " Hz");
            const PitchKernels kernels = pitchKernelsFor(level);
            std::vector<float> previousOut(phaseLow.size()), frequencyOut(phaseLow.size());
            std::vector<std::int32_t> decided(phaseLow.size());
            kernels.phaseChainValues(phaseLow.data(), previous.data(), bins.data(), expected, binWidth,
                                     previousOut.data(), frequencyOut.data(), decided.data(), count);
            std::size_t randomDecided = 0, wrong = 0;
            for (std::int32_t i = 0; i < count; ++i) {
                if (!decided[i]) continue;
                if (static_cast<std::size_t>(i) < randomCases) ++randomDecided;
                // the step-by-step arithmetic anywhere inside the bound
                for (double above : {0.0, 1e-13, 2e-13, 2.01e-13}) {
                    const double phase = phaseLow[i] + above;
                    double d = phase - previous[i];
                    d = d - bins[i] * expected;
                    const bool wrappedOk = wrapPhase(d);
                    const float frequency = static_cast<float>((d * 32 / (2 * kPi)) * binWidth + bins[i] * binWidth);
                    if (!wrappedOk || previousOut[i] != static_cast<float>(phase) || frequencyOut[i] != frequency) {
                        if (++wrong <= 5) {
                            ADD_FAILURE() << "phase " << phaseLow[i] << " + " << above << ", previous " << previous[i]
                                          << ", bin " << bins[i];
                        }
                    }
                }
            }
            EXPECT_EQ(wrong, 0u);
            // not so careful that it decides nothing: random bins almost all stay
            EXPECT_GT(randomDecided, randomCases * 999 / 1000);
        }
    }
}

// Bins on an axis (one or both parts a signed zero) take the exact atan2 in
// the kernels instead of the per-bin routine: every level must give that
// routine's bits for each of them, next to ordinary bins, after previous
// phases of every kind.
TEST(PitchApproximations, AnalysisOfBinsOnAnAxisGivesTheExactBits) {
    constexpr std::int32_t n = 8192;
    const float parts[] = {0.0f, -0.0f, 1.0f, -1.0f, 3.5e-3f, -2.75e-5f, 1e-40f, -123.0f};
    const float previous[] = {0.0f, -0.0f, 3.14159274f, -3.14159274f, 1.57079637f, -0.5f, 2.0f, 1e-30f};
    for (SimdLevel level : levels()) {
        const PitchKernels kernels = pitchKernelsFor(level);
        auto lanes = std::make_unique<PitchFrameBuffers>();
        auto bins = std::make_unique<PitchFrameBuffers>();
        for (PitchFrameBuffers* b : {lanes.get(), bins.get()}) {
            b->clear();
            b->tables.prepare(n, kernels.rows);
            for (std::int32_t k = 0; k <= n / 2; ++k) {
                // every pair of parts, with every previous phase, over the bins
                b->spectrumRe[k] = parts[k % 8];
                b->spectrumIm[k] = parts[(k / 8) % 8];
                b->previousPhase[k] = previous[(k / 64) % 8];
            }
        }
        const SpectralWork lanesWork = lanes->work(kernels.rows, 1.4f, 44100.0f);
        const SpectralWork binsWork = bins->work(kernels.rows, 1.4f, 44100.0f);
        EXPECT_TRUE(kernels.analyse(lanesWork));
        for (std::int32_t k = 0; k <= n / 2; ++k) EXPECT_TRUE(analyseBin(binsWork, k, bins->previousPhase[k]));
        const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
        for (std::int32_t k = 0; k <= n / 2; ++k) {
            ASSERT_EQ(bits(lanes->previousPhase[k]), bits(bins->previousPhase[k])) << simdLevelName(level) << " bin " << k;
            ASSERT_EQ(bits(lanes->analysisMagnitude[k]), bits(bins->analysisMagnitude[k]))
                << simdLevelName(level) << " bin " << k;
            ASSERT_EQ(bits(lanes->analysisFrequency[k]), bits(bins->analysisFrequency[k]))
                << simdLevelName(level) << " bin " << k;
        }
    }
}
