// SPDX-License-Identifier: ISC
// The pitch stage's tables hold the same bits in every build: a checksum of
// each is printed and compared with the values the Linux build has always
// had (a Windows build, whose C library rounds some sines and cosines
// differently, must show the same checksums).
#include "TransformTables.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// FNV-1a over the bytes of count values.
template <typename T>
std::uint64_t checksum(const T* values, std::int32_t count) {
    std::uint64_t h = 14695981039346656037ull;
    const auto* bytes = reinterpret_cast<const unsigned char*>(values);
    for (std::size_t i = 0; i < sizeof(T) * static_cast<std::size_t>(count); ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return h;
}

struct TableSum {
    std::string name;
    std::uint64_t expected;
};

}  // namespace

TEST(TransformTables, EveryTableHasTheChecksumOfTheLinuxBuild) {
    auto tables = std::make_unique<TransformTables>();
    constexpr std::int32_t kTwiddles = TransformTables::kMaxFrameSize - 1;
    const TableSum sums[] = {
        {"twiddle re forward", 0x99c57096cc922e8e}, {"twiddle im forward", 0xa42b98c490ca41cc},
        {"twiddle re inverse", 0x99c57096cc922e8e}, {"twiddle im inverse", 0x0b37751cc1ea90cc},
        {"window 32", 0x4ee896513749c66a},          {"window 64", 0x560cb510d31692f5},
        {"window 128", 0x8e3e6fb80681268a},         {"window 256", 0xaa130733ef084f21},
        {"window 512", 0xb5b7a76d897a95f7},         {"window 1024", 0xd19e99b7a74d3d63},
        {"window 2048", 0xfaa608a230253157},        {"window 4096", 0xefc7d5b6bf4060f5},
        {"window 8192", 0x5e9ebac2c6b38879},
    };
    std::uint64_t actual[std::size(sums)];
    actual[0] = checksum(tables->twiddleRe(0), kTwiddles);
    actual[1] = checksum(tables->twiddleIm(0), kTwiddles);
    actual[2] = checksum(tables->twiddleRe(1), kTwiddles);
    actual[3] = checksum(tables->twiddleIm(1), kTwiddles);
    for (std::int32_t n = 32, i = 4; n <= TransformTables::kMaxFrameSize; n *= 2, ++i) {
        tables->prepare(n, 2);
        actual[i] = checksum(tables->window(), n);
    }
    for (std::size_t i = 0; i < std::size(sums); ++i) {
        std::printf("table checksum %-20s %016" PRIx64 "\n", sums[i].name.c_str(), actual[i]);
        EXPECT_EQ(actual[i], sums[i].expected) << sums[i].name;
    }
}

// The transform computes the first butterfly of every stage in float, which
// gives the same bits only for the twiddle (1, +0).
TEST(TransformTables, EveryStageStartsWithTheTwiddleOne) {
    auto tables = std::make_unique<TransformTables>();
    for (int direction = 0; direction < 2; ++direction) {
        for (std::int32_t span = 1; span < TransformTables::kMaxFrameSize; span *= 2) {
            const float re = tables->twiddleRe(direction)[span - 1];
            const float im = tables->twiddleIm(direction)[span - 1];
            EXPECT_EQ(re, 1.0f) << "direction " << direction << ", span " << span;
            EXPECT_TRUE(im == 0.0f && !std::signbit(im)) << "direction " << direction << ", span " << span;
        }
    }
}
