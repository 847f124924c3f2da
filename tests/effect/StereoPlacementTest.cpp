// SPDX-License-Identifier: ISC
// Spreading one reflection over left and right by its position.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "StereoPlacement.h"

namespace {

TEST(StereoPlacement, NearSideKeepsFullLevelFarSideFallsToSilence) {
    struct Case { float position, left, right; };  // gains of a unit source
    const Case cases[] = {{0.0f, 1.0f, 0.0f},  {0.25f, 1.0f, 0.5f}, {0.5f, 1.0f, 1.0f},
                          {0.75f, 0.5f, 1.0f}, {1.0f, 0.0f, 1.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f}};
    const std::vector<float> source = {1.0f, -2.0f, 0.5f};
    for (const Case c : cases) {
        std::vector<float> left(3), right(3);
        placeStereo(source.data(), left.data(), right.data(), 3, c.position);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(left[i], c.left * source[i]) << c.position;
            EXPECT_EQ(right[i], c.right * source[i]) << c.position;
        }
    }
}

}  // namespace
