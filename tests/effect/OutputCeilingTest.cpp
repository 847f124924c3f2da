// SPDX-License-Identifier: ISC
// The ceiling: below its knee every value keeps its bits; above it values
// bend towards the ceiling, in order, and nothing gets past it.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

#include "OutputCeiling.h"

using kelvorn::kCeiling;
using kelvorn::kCeilingKnee;
using kelvorn::underCeiling;

namespace {

std::uint64_t bitsOf(double x) { return std::bit_cast<std::uint64_t>(x); }

TEST(OutputCeiling, BelowTheKneeEveryValueKeepsItsBits) {
    for (const double x : {0.0, -0.0, 1e-300, 0.5, -1.0, 7.999999, kCeilingKnee, -kCeilingKnee})
        EXPECT_EQ(bitsOf(underCeiling(x)), bitsOf(x)) << x;
}

TEST(OutputCeiling, AboveTheKneeValuesBendInOrderAndStayUnderTheCeiling) {
    const double inf = std::numeric_limits<double>::infinity();
    double previous = kCeilingKnee;
    for (const double x : {8.000001, 9.0, 12.0, 16.0, 100.0, 3e38, 1e300}) {
        const double y = underCeiling(x);
        EXPECT_GE(y, previous) << x;
        EXPECT_LE(y, kCeiling) << x;
        EXPECT_LE(y, x) << x;
        EXPECT_EQ(underCeiling(-x), -y) << x;
        previous = y;
    }
    EXPECT_GT(underCeiling(12.0), underCeiling(9.0));
    EXPECT_LT(underCeiling(100.0), kCeiling);
    // the curve starts with the slope of the straight line below it
    EXPECT_NEAR(underCeiling(kCeilingKnee + 1e-6) - kCeilingKnee, 1e-6, 1e-12);
    EXPECT_EQ(underCeiling(inf), kCeiling);
    EXPECT_EQ(underCeiling(-inf), -kCeiling);
    EXPECT_EQ(bitsOf(underCeiling(std::numeric_limits<double>::quiet_NaN())), bitsOf(0.0));
}

}  // namespace
